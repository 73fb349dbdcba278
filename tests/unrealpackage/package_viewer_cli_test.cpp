// korvane-cli package on a package built to show what the package viewer must get right: objects
// named every way, values as stored, damage reported with what was read, odd names kept on
// one line, and the same records as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/package/class_builder.h"
#include "support/package/package_builder.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::CliResult;
using test::PackageBuilder;
using test::PropertyListWriter;
using test::RunCli;

// Builds a property list whose names belong to b. The None entry that closes the list is added
// unless end is false.
std::vector<uint8_t> Props(PackageBuilder& b, const std::function<void(PropertyListWriter&)>& f,
                           bool end = true) {
  PropertyListWriter w(b);
  f(w);
  if (end) w.End();
  return w.Take();
}

// #0 Skins, #1 Farts (groups), #2 Farts.Boom (Sound), #3 Skins.Face (Texture without pixels),
// #4 Twin (Sound), #5 Twin (Class), #6 Cut (list cut inside its second entry), #7 Odd (an
// entry of type 0), #8 a Sound whose name holds a line break and a tab.
class PackageViewerCli : public ::testing::Test {
 protected:
  // The order of the exports is part of the tests: the "#" numbers and the listing depend on it,
  // so a new export belongs at the end. Each AddExport returns the number plus one, which makes
  // boom 3 although it is export #2.
  void SetUp() override {
    PackageBuilder b(69);
    const int32_t package = b.ImportClass("Package", "Core");
    const int32_t sound = b.ImportClass("Sound");
    const int32_t skins = b.AddExport(package, "Skins");
    const int32_t farts = b.AddExport(package, "Farts");
    const int32_t boom = b.AddExport(sound, "Boom", Props(b, [](auto&) {}), farts);
    b.AddExport(
        b.ImportClass("Texture"), "Face",
        Props(b, [&](PropertyListWriter& p) { p.Float("Scale", 0.73f).Object("Other", boom); }),
        skins);
    b.AddExport(sound, "Twin", Props(b, [](auto&) {}));
    // A second Twin, also at the top level, so that only its class or its number tells it from the
    // Sound.
    test::AddScriptClass(b, "Twin", [](PropertyListWriter& p) { p.Int("Level", 3); });
    std::vector<uint8_t> cut =
        Props(b, [](PropertyListWriter& p) { p.Int("Kept", 1).Int("Lost", 2); });
    // The list is 6 + 6 + 1 = 13 bytes and 10 remain: Kept whole, then the name, info byte and
    // half of the four-byte value of Lost.
    cut.resize(cut.size() - 3);  // the "None" and two bytes of Lost's value
    const int32_t decoration = b.ImportClass("Decoration");
    b.AddExport(decoration, "Cut", cut);
    // Made comes after the entry of type 0 and must not appear in the output, as reading stops at
    // Weird.
    b.AddExport(decoration, "Odd", Props(b, [](PropertyListWriter& p) {
                  p.Int("Kept", 1).Raw("Weird", 0, {1, 2, 3}).Int("Made", 4);
                }));
    b.AddExport(sound, "Bad\nName\tX", Props(b, [](auto&) {}));
    // The file name without its extension is the package name in printed paths, as in
    // Probe.Skins.Face.
    path_ = dir_.File("Probe.u");
    b.WriteTo(path_);
  }

  test::TempDir dir_;
  std::string path_;
};

// Five spellings lead to the same export: bare name, path, path with the package, class with path,
// and number. Case does not matter. An object without properties prints nothing and still
// succeeds.
TEST_F(PackageViewerCli, EveryExportCanBeNamed) {
  struct Case {
    std::string Name;
    std::string Out;
  };
  const Case cases[] = {
      {"Face", "Scale\tFloat\t0.73\nOther\tObject\tSound'Probe.Farts.Boom'\n"},
      {"skins.face", "Scale\tFloat\t0.73\nOther\tObject\tSound'Probe.Farts.Boom'\n"},
      {"Probe.Skins.Face", "Scale\tFloat\t0.73\nOther\tObject\tSound'Probe.Farts.Boom'\n"},
      {"Texture'Skins.Face'", "Scale\tFloat\t0.73\nOther\tObject\tSound'Probe.Farts.Boom'\n"},
      {"#3", "Scale\tFloat\t0.73\nOther\tObject\tSound'Probe.Farts.Boom'\n"},
      {"Class'Twin'", "Level\tInt\t3\n"},
      {"class'Probe.Twin'", "Level\tInt\t3\n"},
      {"#5", "Level\tInt\t3\n"},
      {"Sound'Twin'", ""},
      {"Boom", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CliResult r = RunCli({"package", "props", path_, c.Name});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, "");
  }
}

// Both Twins are top-level, so neither can be preferred and the command fails with nothing on
// standard output. The candidates are printed in a form that can be used as the next argument.
TEST_F(PackageViewerCli, AnAmbiguousOrUnknownNameListsWhatItCouldMean) {
  CliResult twin = RunCli({"package", "props", path_, "Twin"});
  EXPECT_EQ(twin.Code, 1);
  EXPECT_EQ(twin.Out, "");
  EXPECT_EQ(twin.Err, "korvane-cli: " + path_ +
                          ": \"Twin\" names 2 exports; name one of them by its class and path or "
                          "by its number:\n  #4\tSound'Probe.Twin'\n  #5\tClass'Probe.Twin'\n");
  // One past the last export, the nearest number that must be refused.
  CliResult far = RunCli({"package", "props", path_, "#9"});
  EXPECT_EQ(far.Code, 1);
  EXPECT_EQ(far.Err, "korvane-cli: " + path_ + " has no export #9 (its exports are #0 to #8)\n");
  // The class in the argument has to match too; the two Twins of other classes are not offered.
  CliResult wrongClass = RunCli({"package", "props", path_, "Texture'Twin'"});
  EXPECT_EQ(wrongClass.Code, 1);
  EXPECT_EQ(wrongClass.Err, "korvane-cli: " + path_ + " has no export named \"Texture'Twin'\"\n");
}

// A bare name is the top-level object, as the engine reads Package.Name; the other exports of
// that name are listed on standard error, and the answer stays exit 0.
TEST(PackageViewerBareName, TheTopLevelObjectWinsAndTheOthersAreListed) {
  test::TempDir dir;
  PackageBuilder b(69);
  const int32_t sound = b.ImportClass("Sound");
  const int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Farts");
  // The group's Canvas comes first in the table, so a search that took the first match would
  // answer InGroup. The differing properties show which object was chosen.
  b.AddExport(sound, "Canvas", Props(b, [](PropertyListWriter& p) { p.Int("InGroup", 1); }), group);
  b.AddExport(sound, "Canvas", Props(b, [](PropertyListWriter& p) { p.Int("Top", 2); }));
  const std::string path = dir.File("Probe.u");
  b.WriteTo(path);
  CliResult r = RunCli({"package", "props", path, "Canvas"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "Top\tInt\t2\n");
  EXPECT_EQ(
      r.Err,
      "korvane-cli: note: \"Canvas\" is the top-level Sound'Probe.Canvas'; 1 other export has that "
      "name (name one by its class and path or by its number):\n  #1\tSound'Probe.Farts.Canvas'\n");
  // A path names one object exactly, so there is no note on standard error.
  CliResult exact = RunCli({"package", "props", path, "Farts.Canvas"});
  EXPECT_EQ(exact.Out, "InGroup\tInt\t1\n");
  EXPECT_EQ(exact.Err, "");
}

// Properties read before the damage go to standard output and the error to standard error, with
// exit code 1. The offset is where the bad entry starts, 6 in both cases, not where the data ran
// out.
TEST_F(PackageViewerCli, DamageKeepsWhatWasReadAndNamesTheOffset) {
  struct Case {
    std::string Name;
    std::string Error;
  };
  const Case cases[] = {
      {"Cut", "Decoration'Probe.Cut': Exception reading property Lost"},
      {"Odd",
       "Decoration'Probe.Odd': Exception reading property Weird: unknown property type "
       "0x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CliResult r = RunCli({"package", "props", path_, c.Name});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "Kept\tInt\t1\n");
    // "Kept" takes six bytes: name, info byte, value.
    EXPECT_EQ(r.Err.rfind("korvane-cli: " + c.Error + " (at byte 6 of its data, file offset ", 0),
              0u)
        << r.Err;
  }
}

TEST_F(PackageViewerCli, ControlCharactersInNamesAreEscaped) {
  CliResult r = RunCli({"package", "exports", path_});
  EXPECT_EQ(r.Code, 0);
  // One line for each of the nine exports; an unescaped line break in the name of #8 would make it
  // ten.
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 9);
  EXPECT_NE(r.Out.find("\n8\tSound\tBad\\nName\\tX\t-\t0x00000000\t"), std::string::npos) << r.Out;
  // The escaping is for output only: an argument is matched against the real characters of the
  // name.
  CliResult props = RunCli({"package", "props", path_, "Bad\nName\tX"});
  EXPECT_EQ(props.Code, 0) << props.Err;
}

// The documents are compared as text, so key order and indentation are part of what is fixed. The
// counts follow from the fixture: the 6 imports are Core, Package, Engine, Sound, Texture and
// Decoration, and adding to SetUp changes them.
TEST_F(PackageViewerCli, JsonDocuments) {
  CliResult info = RunCli({"package", "info", "--json", path_});
  EXPECT_EQ(info.Code, 0);
  EXPECT_EQ(info.Out, "{\n  \"file\": \"" + path_ +
                          "\",\n  \"version\": 69,\n  \"licensee\": 0,\n  \"flags\": 1,\n"
                          "  \"game\": \"Unknown\",\n  \"names\": 25,\n  \"imports\": 6,\n"
                          "  \"exports\": 9\n}\n");
  // Here --json follows the other arguments, while the other calls put it before the path; both
  // places are accepted.
  CliResult face = RunCli({"package", "props", path_, "#3", "--json"});
  EXPECT_EQ(face.Code, 0);
  EXPECT_EQ(face.Out, "{\n  \"file\": \"" + path_ +
                          "\",\n"
                          "  \"object\": {\n"
                          "    \"index\": 3,\n"
                          "    \"class\": \"Texture\",\n"
                          "    \"path\": \"Probe.Skins.Face\"\n"
                          "  },\n"
                          "  \"properties\": [\n"
                          "    {\n"
                          "      \"name\": \"Scale\",\n"
                          "      \"index\": -1,\n"
                          "      \"type\": \"Float\",\n"
                          "      \"value\": 0.73\n"
                          "    },\n"
                          "    {\n"
                          "      \"name\": \"Other\",\n"
                          "      \"index\": -1,\n"
                          "      \"type\": \"Object\",\n"
                          "      \"value\": \"Sound'Probe.Farts.Boom'\"\n"
                          "    }\n"
                          "  ]\n"
                          "}\n");
  // A damaged object still gives a complete document. The error is its last member, with the
  // offset in a field of its own instead of in the message.
  CliResult cut = RunCli({"package", "props", "--json", path_, "Cut"});
  EXPECT_EQ(cut.Code, 1);
  EXPECT_NE(cut.Out.find("  \"error\": {\n    \"message\": \"Exception reading property Lost\",\n"
                         "    \"offset\": 6\n  }\n}\n"),
            std::string::npos)
      << cut.Out;
  CliResult exports = RunCli({"package", "exports", "--json", path_});
  EXPECT_NE(exports.Out.find("\"name\": \"Bad\\nName\\tX\""), std::string::npos) << exports.Out;
  EXPECT_NE(exports.Out.find("      \"index\": 2,\n      \"class\": \"Sound\",\n"
                             "      \"name\": \"Boom\",\n      \"group\": \"Farts\",\n"
                             "      \"flags\": 0,\n"),
            std::string::npos)
      << exports.Out;
}

// A header with every bit set is no save without tables; a right signature before damaged
// tables is a damaged package, not "not a package".
TEST_F(PackageViewerCli, DamagedHeadersSayTheyAreDamaged) {
  // Only the four signature bytes are real. The resize fills the other 60 with 0xFF, so version
  // and flags have every bit set and each 32-bit count or offset reads as -1.
  std::vector<uint8_t> bytes = {0xC1, 0x83, 0x2A, 0x9E};
  bytes.resize(64, 0xFF);
  test::WriteFileBytes(dir_.File("Flags.u"), bytes);
  for (const char* verb : {"info", "exports"}) {
    CliResult r = RunCli({"package", verb, dir_.File("Flags.u")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, "");
    // The cause after the colon is left open; what matters is that the file is called damaged.
    EXPECT_EQ(r.Err.rfind("korvane-cli: " + dir_.File("Flags.u") + ": the package is damaged: ", 0),
              0u)
        << r.Err;
  }
}

}  // namespace
}  // namespace korvane
