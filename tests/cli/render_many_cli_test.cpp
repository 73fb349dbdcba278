// korvane-cli render drawing many pictures in one run: every skin, team and face of a project
// (one file each, named after them), and a job list read line by line as thumbnails are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "support/render_cli.h"

namespace korvane {
namespace {

using test::DemoHome;
using test::kNoWine;

// Gets several pictures out of one run and compares the standard output, split by Lines, with an
// exact and ordered list of paths or tab-separated records. The pictures named there are then
// opened, since a right name does not prove a right picture: RedPixels tells the red team's
// picture from the others. Outputs go to a TempDir of their own, apart from the demo's home.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Keeps a last line that has no newline, while a closing newline adds no empty line: "a\nb"
  // gives two lines, "a\n" gives one.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Red clearly above green and blue: the red team's body.
bool IsRed(Rgb c) {
  // The comparisons are strict: 130,60,60 passes, but 130,65,60 does not, as 130 is not above 2 x
  // 65. Greys fail whatever their brightness.
  return c.R > 120 && c.R > c.G * 2 && c.R > c.B * 2;
}

int RedPixels(const Bitmap& picture) {
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) count += IsRed(picture.Pixel(x, y));
  return count;
}

TEST(RenderCliMany, OnePicturePerSkinTeamAndFace) {
  DemoHome home;
  // The files are listed in the order they must be printed. In the second case that is the order
  // of the --skin options, and a skin is found by its code as well as by its description.
  const struct {
    std::vector<std::string> Options;
    std::vector<std::string> Files;
  } cases[] = {
      {{"--all-skins"},
       {"t-dsrt-default-default.png", "t-stel-default-default.png", "t-stel-red-default.png"}},
      {{"--skin", "stel", "--skin", "Desert Ranger"},
       {"t-stel-default-default.png", "t-stel-red-default.png", "t-dsrt-default-default.png"}},
      // Skins without the team asked for have no picture.
      {{"--all-skins", "--team", "red"}, {"t-stel-red-default.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options.front() + " " + c.Files.front());
    // A new folder for each case, because t-stel-red-default.png is expected in all of them and an
    // earlier copy would hide a missing one.
    test::TempDir out;
    std::vector<std::string> args = c.Options;
    args.insert(args.end(), {"--size", "96x128", "-o", out.File("t.png")});
    auto r = test::RunCli(home.Args(args), kNoWine);
    SKIP_WITHOUT_RENDER(r);
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> expected;
    for (const std::string& f : c.Files) expected.push_back(out.File(f));
    EXPECT_EQ(Lines(r.Out), expected);
    for (const std::string& f : expected) {
      const Bitmap picture = ReadImageFile(f);
      EXPECT_EQ(picture.Width(), 96);
      EXPECT_EQ(picture.Height(), 128);
      // Out of 96 x 128 = 12288 pixels; the gap between 20 and 200 leaves room for a few stray
      // reddish pixels in the other pictures.
      if (f.ends_with("-red-default.png"))
        EXPECT_GT(RedPixels(picture), 200) << f;
      else
        EXPECT_LT(RedPixels(picture), 20) << f;
    }
  }
}

TEST(RenderCliMany, AJobListDrawsEveryLineAndTellsEachResult) {
  DemoHome home;
  test::TempDir out;
  const std::string project = home.demo.Project;
  const std::string list = out.File("jobs.txt");
  // Seven lines: a comment, a quoted output with a space in it and a CRLF ending, an unknown skin,
  // an empty line, an indented line, an option not allowed inside a list, and an open quote.
  test::WriteFileText(list,
                      "# thumbnails of one project\n"
                      "\"" +
                          project + "\" --size 64x80 -o \"" + out.File("one shot.png") +
                          "\"\r\n"
                          "\"" +
                          project + "\" --skin nope -o " + out.File("never.png") +
                          "\n"
                          "\n"
                          "   \"" +
                          project + "\" --all-skins --size 64x80 -o " + out.File("t.png") +
                          "\n"
                          "\"" +
                          project +
                          "\" --jobs x -o a.png\n"
                          "\"unclosed\n");
  auto r = test::RunCli({"render", "--jobs", list, "--home", home.demo.ProgramFolder}, kNoWine);
  SKIP_WITHOUT_RENDER(r);
  EXPECT_EQ(r.Code, 1) << "two lines failed";
  const std::vector<std::string> expected = {
      "ok\t2\t" + out.File("one shot.png"),
      "error\t3\tno skin \"nope\" in the project (skins: Desert Ranger (dsrt), Steel Guard "
      "(stel))",
      "ok\t5\t" + out.File("t-dsrt-default-default.png"),
      "ok\t5\t" + out.File("t-stel-default-default.png"),
      "ok\t5\t" + out.File("t-stel-red-default.png"),
      "error\t6\tunknown option \"--jobs\" for render",
      "error\t7\ta quote is not closed",
  };
  EXPECT_EQ(Lines(r.Out), expected) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(out.File("never.png")));
  EXPECT_EQ(ReadImageFile(out.File("one shot.png")).Width(), 64);
  // The project was read once for all its lines.
  size_t loads = 0;
  // Stepping one past each hit lets the search find the next one instead of the same one again.
  for (size_t at = 0; (at = r.Err.find("Loading project", at)) != std::string::npos; ++at) ++loads;
  EXPECT_EQ(loads, 1u) << r.Err;
}

}  // namespace
}  // namespace korvane
