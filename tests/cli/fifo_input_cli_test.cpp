// Every command given a FIFO where it reads outside input refuses it at once: none waits for
// a writer that never comes. Each run has a time limit, so a regression fails instead of
// hanging the suite.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// The command under `timeout`: exit status 124 means it was still waiting after 10 s.
test::CliResult RunWithin10s(const std::vector<std::string>& args) {
  test::TempDir capture;
  std::string command = "timeout -k 5 10 " + test::ShellQuote(KORVANE_CLI_PATH);
  for (const std::string& a : args) command += " " + test::ShellQuote(a);
  command += " >" + test::ShellQuote(capture.File("out")) + " 2>" +
             test::ShellQuote(capture.File("err")) + " </dev/null";
  const int status = std::system(command.c_str());
  test::CliResult r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = test::ReadFileText(capture.File("out"));
  r.Err = test::ReadFileText(capture.File("err"));
  return r;
}

TEST(FifoInput, EveryCommandRefusesAFifoAtOnce) {
  test::TempDir dir;
  for (const char* name :
       {"p.utx", "p.u", "p.kvr", "p.png", "p.int", "p.3ds", "p.p3d", "p.ms3d", "p_d.3d", "p_a.3d"})
    ASSERT_EQ(::mkfifo(dir.File(name).c_str(), 0600), 0) << name;
  const std::string utx = dir.File("p.utx"), kvr = dir.File("p.kvr"), png = dir.File("p.png");
  const std::vector<std::vector<std::string>> commands = {
      {"image", "info", png},
      {"image", "convert", png, dir.File("out.png")},
      {"image", "reduce", png, dir.File("out.png")},
      {"compile", kvr, "--yes", "--home", dir.File("home")},
      {"project", "info", kvr, "--home", dir.File("home")},
      {"render", kvr, "-o", dir.File("out.png")},
      {"model-compile", dir.File("p.int"), "--home", dir.File("home")},
      {"model-compile", dir.File("p.u"), "--home", dir.File("home")},
      {"model-compile", dir.File("p.3ds"), "--home", dir.File("home")},
      {"model-compile", dir.File("p.p3d"), "--home", dir.File("home")},
      {"model-compile", dir.File("p.ms3d"), "--home", dir.File("home")},
      {"model-compile", dir.File("p_d.3d"), "--home", dir.File("home")},
      {"open-package", utx, "-o", dir.File("opened"), "--home", dir.File("home")},
      {"package", "info", utx},
      {"package", "names", utx},
      {"package", "imports", utx},
      {"package", "exports", "--json", utx},
      {"package", "props", utx, "X"},
      {"package", "mesh", utx, "X"},
      {"package", "textures", utx, dir.File("out")},
      {"package", "textures", "--hires", utx, dir.File("out")},
  };
  for (const auto& args : commands) {
    std::string line;
    for (const auto& a : args) line += " " + a;
    const test::CliResult r = RunWithin10s(args);
    // A build without the Qt renderer (KORVANE_GUI=OFF) has no render command.
    if (args[0] == "render" && r.Code == 2 && r.Err.find("unknown command") != std::string::npos)
      continue;
    EXPECT_EQ(r.Code, 1) << line << "\n" << r.Err;
    EXPECT_NE(r.Err.find("not a regular file"), std::string::npos) << line << "\n" << r.Err;
  }
}

}  // namespace
}  // namespace korvane
