// korvane-cli model-compile, run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/zip_archive.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::CliResult;
using test::RunCli;
using test::TempDir;
namespace fs = std::filesystem;

// An Unreal 3D pair: one masked triangle on texture 0, one frame of three vertices.
void WriteBoy(const TempDir& dir, const std::string& base) {
  // The data file: a 48-byte header (two words and 44 zero bytes) followed by one 16-byte
  // triangle, 64 bytes in all. A reader finds the triangle by position, so the padding must keep
  // its length.
  ByteWriter d;
  d.WriteWord(1);
  d.WriteWord(3);
  for (int i = 0; i < 44; ++i) d.WriteByte(0);
  // Vertex numbers, which have to stay below the count of 3 given in the header.
  for (uint16_t v : {0, 1, 2}) d.WriteWord(v);
  d.WriteByte(2);  // masked
  d.WriteByte(0);
  // Three texture coordinate pairs: (0, 0), (255, 0) and (0, 255).
  for (uint8_t b : {0, 0, 255, 0, 0, 255}) d.WriteByte(b);
  // The texture number, which turns up as SKIN0 in the compiled model's first section.
  d.WriteByte(0);
  d.WriteByte(0);
  test::WriteFileBytes(dir.Path() / (base + "_d.3d"), d.Bytes());
  ByteWriter a;
  a.WriteWord(1);
  // Bytes per frame: 3 vertices of 4 bytes each. It has to agree with the vertex count in the data
  // file.
  a.WriteWord(12);
  // Each vertex is packed into 32 bits with x in the low 11 and y in the next 11, so 8 is x = 8
  // and 8 << 11 = 16384 is y = 8. The corners differ, so the triangle has an area.
  for (uint32_t v : {0u, 8u, 8u << 11}) a.WriteUInt32(v);
  test::WriteFileBytes(dir.Path() / (base + "_a.3d"), a.Bytes());
}

// Gives each test its own input and home directories with the boy model ready in the first.
// GoogleTest builds a new fixture object per test, so a model compiled by one test never triggers
// the overwrite check in another.
class ModelCli : public ::testing::Test {
 protected:
  // Asks the program's own help whether the command exists. GTEST_SKIP returns from here at once
  // and the test body does not run.
  void SetUp() override {
    CliResult help = RunCli({"--help"});
    if (help.Out.find("model-compile") == std::string::npos)
      GTEST_SKIP() << "korvane-cli does not offer model-compile yet (the dispatcher must call "
                      "RunModelCompile)";
    WriteBoy(dir, "boy");
  }
  TempDir dir;
  // Kept apart from dir so that compiled files never mix with the sources.
  TempDir home;
};

TEST_F(ModelCli, WritesACompressedModelExtension) {
  // Names the _a half of the pair here and the _d half in the next test: either one leads to both
  // files, and the suffix is dropped to get boy.
  CliResult r = RunCli({"model-compile", dir.File("boy_a.3d"), "--home", home.Path().string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string archive = (home.Path() / "CustomModels" / "boy.kvrez").string();
  EXPECT_EQ(r.Out, archive + "\n");
  std::vector<std::string> entries = zip::ListEntries(archive);
  // The order of entries inside the archive is not part of the check, so they are sorted before
  // the comparison.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"boy.kvre", "boy.kvrm", "boyWire1.bmp"}));
  auto kvre = zip::ExtractEntry(archive, "boy.kvre");
  // Must hold before the result is dereferenced on the next line.
  ASSERT_TRUE(kvre);
  std::string text(kvre->begin(), kvre->end());
  EXPECT_NE(text.find("Name=boy\r\nPrefix=boy\r\n3DFile=boy.kvrm\r\n"), std::string::npos) << text;
  // Sections count from 1 and textures from 0, so Section1 is SKIN0. Masked=Yes comes from the
  // triangle type 2 written by WriteBoy.
  EXPECT_NE(text.find("[Section1]\r\nName=SKIN0\r\nFace=Yes\r\nTeam=Yes\r\nMasked=Yes\r\n"),
            std::string::npos);
}

TEST_F(ModelCli, LooseFilesAndTheOverwriteFlag) {
  const std::string models = (home.Path() / "CustomModels").string() + "/";
  std::vector<std::string> args = {
      "model-compile", dir.File("boy_d.3d"), "--home", home.Path().string(),
      "--no-compress", "--description",      "My Boy"};
  CliResult r = RunCli(args);
  ASSERT_EQ(r.Code, 0) << r.Err;
  // With --no-compress the three files are written side by side instead of into an archive, and
  // listed with the .kvre last.
  EXPECT_EQ(r.Out, models + "boyWire1.bmp\n" + models + "boy.kvrm\n" + models + "boy.kvre\n");
  // --description changes the Name inside the file, while the file names keep boy.
  EXPECT_NE(test::ReadFileText(models + "boy.kvre").find("Name=My Boy\r\n"), std::string::npos);

  // A marker text no compile would produce: finding it afterwards proves the file was left alone.
  test::WriteFileText(models + "boy.kvre", "kept");
  r = RunCli(args);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("already exists and was not overwritten (give --yes to replace it)"),
            std::string::npos)
      << r.Err;
  // Nothing was written, so nothing is said to be finished.
  EXPECT_EQ(r.Err.find("Model compilation finished!"), std::string::npos) << r.Err;
  EXPECT_EQ(test::ReadFileText(models + "boy.kvre"), "kept");

  // The arguments are otherwise unchanged, so the different outcome is due to --yes alone.
  args.push_back("--yes");
  r = RunCli(args);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(test::ReadFileText(models + "boy.kvre"), "kept");
}

TEST_F(ModelCli, FailuresAndUsage) {
  test::WriteFileText(dir.Path() / "model.obj", "o");
  // The identifier is complete, but the file breaks off two bytes later, which tests the length
  // check and not the recognition of the format.
  test::WriteFileBytes(dir.Path() / "cut.ms3d",
                       {'M', 'S', '3', 'D', '0', '0', '0', '0', '0', '0', 4, 0});
  const std::string h = home.Path().string();
  // Exit code 1 goes with input that cannot be compiled and 2 with a command line that is wrong in
  // itself. err is a fragment of the message. Frame 3 is out of range because boy has a single
  // frame.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"model-compile", dir.File("model.obj"), "--home", h}, 1, "ERROR: Unknown file format.\n"},
      {{"model-compile", dir.File("cut.ms3d"), "--home", h}, 1, "cut.ms3d: the file ends early"},
      {{"model-compile", dir.File("boy_d.3d"), "--home", h, "--model", "3"},
       1,
       "has no mesh/frame 3"},
      {{"model-compile", dir.File("none_d.3d"), "--home", h}, 1, "no such file"},
      {{"model-compile"}, 2, "usage: korvane-cli model-compile FILE"},
      {{"model-compile", dir.File("boy_d.3d"), "--model", "x"}, 2, "--model must be"},
      {{"model-compile", dir.File("boy_d.3d"), "--frobnicate"},
       2,
       "unknown option \"--frobnicate\""},
  };
  for (const auto& c : cases) {
    // One case consists of the command name alone, so there may be no second argument to show.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no file");
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.Code, c.exitCode) << r.Err;
    EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    // Paths are printed only for files that were written, so a failure leaves standard output
    // empty.
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_FALSE(fs::exists(home.Path() / "CustomModels" / "model.kvrez"));
}

TEST_F(ModelCli, RealSkullModel) {
  KORVANE_REQUIRE_FIXTURES();
  const fs::path models = test::SharedFixtures() / "models";
  CliResult r =
      RunCli({"model-compile", (models / "Skull.ms3d").string(), "--home", home.Path().string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, (home.Path() / "CustomModels" / "Skull.kvrez").string() + "\n");
  // The same name again: the model extension written above is not replaced unasked.
  r = RunCli({"model-compile", (models / "Skull_d.3d").string(), "--home", home.Path().string(),
              "--model", "29"});
  // Skull_d.3d loses its suffix and becomes Skull, the same archive name Skull.ms3d produced,
  // although the sources have different formats.
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("already exists and was not overwritten"), std::string::npos) << r.Err;
  r = RunCli({"model-compile", (models / "Skull_d.3d").string(), "--home", home.Path().string(),
              "--model", "29", "--yes"});
  ASSERT_EQ(r.Code, 0) << r.Err;
}

}  // namespace
}  // namespace korvane
