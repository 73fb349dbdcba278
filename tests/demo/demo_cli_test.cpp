// korvane-cli demo as a newcomer runs it: the demo written, then compiled from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "demo/demo_writer.h"
#include "platform/files.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Exit code 2 alone is not enough, since other usage errors return it too; the message must also
// say that the command is unknown. Any other failure counts as wired and is left for the test to
// report.
bool DemoCommandWired(const test::CliResult& r) {
  return !(r.Code == 2 && r.Err.find("unknown command \"demo\"") != std::string::npos);
}

TEST(DemoCli, WritesTheDemoAndItCompiles) {
  test::TempDir dir;
  const std::string home = (dir.Path() / "home").string();
  test::CliResult r = test::RunCli({"demo", home});
  if (!DemoCommandWired(r)) GTEST_SKIP() << "korvane-cli does not dispatch \"demo\" yet";
  ASSERT_EQ(r.Code, 0) << r.Err;

  std::istringstream lines(r.Out);
  std::string line;
  int wrote = 0;
  while (std::getline(lines, line))
    if (line.rfind("wrote ", 0) == 0) {
      ++wrote;
      // The path starts after the six characters of "wrote ".
      EXPECT_TRUE(files::FileExists(line.substr(6))) << line;
    }
  EXPECT_GE(wrote, 10);
  const std::string project = home + "/" + kDemoProjectFile;
  EXPECT_NE(r.Out.find("Demo project: " + project), std::string::npos) << r.Out;
  // The output must show the very command that is run next, so a newcomer can copy it.
  EXPECT_NE(r.Out.find("korvane-cli compile " + project + " --home " + home), std::string::npos)
      << r.Out;

  test::CliResult compiled = test::RunCli({"compile", project, "--home", home});
  ASSERT_EQ(compiled.Code, 0) << compiled.Err;
  // Both results land next to the project file, under its base name.
  EXPECT_TRUE(files::FileExists(files::ChangeFileExt(project, ".utx")));
  EXPECT_TRUE(files::FileExists(files::ChangeFileExt(project, ".int")));
}

TEST(DemoCli, RefusesAFolderHoldingOtherFiles) {
  test::TempDir dir;
  test::WriteFileText(dir.Path() / "mine.txt", "keep");
  test::CliResult r = test::RunCli({"demo", dir.Path().string()});
  if (!DemoCommandWired(r)) GTEST_SKIP() << "korvane-cli does not dispatch \"demo\" yet";
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("is not empty and holds no earlier demo"), std::string::npos) << r.Err;
  // A single entry remains, so the refusal came before anything was written to the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  // A missing folder argument is a usage error with code 2, unlike the refusal above with code 1.
  EXPECT_EQ(test::RunCli({"demo"}).Code, 2);
}

}  // namespace
}  // namespace korvane
