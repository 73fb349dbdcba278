// korvane-cli render over the demo project: the picture it writes, its options and its
// refusals. It draws through EGL without any display server (under Xvfb the suite runs once
// more through Qt's context on X); a machine offering neither skips the drawing cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "support/render_cli.h"

namespace korvane {
namespace {

using test::DemoHome;
using test::kNoWine;

// Runs the command as a separate step through test::RunCli and judges it by its exit code, its
// error text and the picture read back from disk. A DemoHome supplies the project and the output
// paths, and the environment list passed to RunCli steers what the renderer can draw with. The
// drawing tests skip before they look at the exit code, because a run with no OpenGL ends with 1,
// the same code as a refused skin or preset. A wrong command line ends with 2 instead. Pixel
// checks lean on the background being exactly 192,192,192, while drawn colours are compared
// through Near with a tolerance.
bool IsSilver(Rgb c) {
  return c.R == 192 && c.G == 192 && c.B == 192;
}

TEST(RenderCli, WritesThePreviewAsPng) {
  DemoHome home;
  const std::string out = home.Out("shot.png");
  auto r = test::RunCli(home.Args({"-o", out}), kNoWine);
  SKIP_WITHOUT_RENDER(r);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("shot.png"), std::string::npos);
  const Bitmap picture = ReadImageFile(out);
  EXPECT_EQ(picture.Width(), 480);
  EXPECT_EQ(picture.Height(), 640);
  // Ten pixels in from the right and bottom edges of a 480x640 picture, where the figure must not
  // reach.
  EXPECT_TRUE(IsSilver(picture.Pixel(470, 630)));
  int model = 0;
  // Walks 240 rows down the middle column and counts those that are not background, so a small
  // shift of the pose does not fail the test but an empty picture does.
  for (int y = 200; y < 440; ++y) model += IsSilver(picture.Pixel(240, y)) ? 0 : 1;
  EXPECT_GT(model, 100) << "the figure stands in the middle of the picture";
  EXPECT_FALSE(IsSilver(picture.Pixel(32, 32))) << "the talk portrait sits in the corner";

  // Another skin, team, preset and size.
  const std::string other = home.Out("other.png");
  // The team and preset are given by display name here; the size replaces the 480x640 that the
  // first run got without asking.
  auto s = test::RunCli(home.Args({"--skin", "stel", "--team", "red", "--preset", "Head", "--size",
                                   "200x300", "-o", other}),
                        kNoWine);
  ASSERT_EQ(s.Code, 0) << s.Err;
  const Bitmap close = ReadImageFile(other);
  EXPECT_EQ(close.Width(), 200);
  EXPECT_EQ(close.Height(), 300);
  EXPECT_FALSE(IsSilver(close.Pixel(100, 150))) << "the head preset fills the middle";
}

TEST(RenderCli, RefusalsLeaveTheOldPictureAlone) {
  DemoHome home;
  const std::string out = home.Out("kept.png");
  // The text is no picture, so whatever a failing run wrote over it would show in the comparison
  // below.
  test::WriteFileText(out, "old");
  // Each message is looked for as a substring. The preset one stops after "(presets: ", which
  // leaves the list of names itself unchecked.
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{"--skin", "none"},
       "no skin \"none\" in the project (skins: Desert Ranger (dsrt), Steel Guard (stel))"},
      {{"--skin", "dsrt", "--team", "blue"}, "no team \"blue\" in the skin (teams: < Default >)"},
      {{"--face", "Grim"}, "no face \"Grim\""},
      {{"--preset", "9"}, "no camera preset \"9\" (presets: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.Args;
    args.push_back("-o");
    args.push_back(out);
    auto r = test::RunCli(home.Args(args), kNoWine);
    // Must stand before the code check: with nothing to draw with the run also ends with 1, and
    // the message check would then fail for the wrong reason.
    SKIP_WITHOUT_RENDER(r);
    EXPECT_EQ(r.Code, 1) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(test::ReadFileText(out), "old");
  }
}

// Allows 24 either way on each channel, bounds included: for a wanted red of 168, values from 144
// to 192 pass and 193 does not.
bool Near(Rgb c, Rgb wanted) {
  return std::abs(c.R - wanted.R) <= 24 && std::abs(c.G - wanted.G) <= 24 &&
         std::abs(c.B - wanted.B) <= 24;
}

// No display server at all: EGL draws the demo's figure with its skin's colours where they
// belong.
TEST(RenderCli, DrawsWithoutAnyDisplayServer) {
  DemoHome home;
  // Asks for EGL by name, so that the run cannot pass by drawing through Qt's context;
  // CommandLineChecks asks for qt to get the opposite.
  const std::vector<std::string> noDisplay = {
      "WINEPREFIX=/nonexistent",
      "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "KORVANE_RENDER_GL=egl"};
  const std::string out = home.Out("headless.png");
  auto r = test::RunCli(home.Args({"-o", out}), noDisplay);
  SKIP_WITHOUT_RENDER(r);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const Bitmap picture = ReadImageFile(out);
  // The points below are absolute positions in a 480x640 picture, so another size has to end the
  // test here.
  ASSERT_EQ(picture.Width(), 480);
  ASSERT_EQ(picture.Height(), 640);
  const struct {
    int X, Y;
    Rgb Colour;
    const char* Where;
  } points[] = {
      {470, 630, {192, 192, 192}, "background"}, {240, 160, {30, 26, 26}, "hair"},
      {240, 190, {168, 118, 86}, "face"},        {240, 250, {155, 127, 77}, "chest"},
      {185, 240, {102, 116, 56}, "shoulder"},    {225, 470, {88, 56, 32}, "boot"},
      {30, 30, {142, 92, 60}, "talk portrait"},
  };
  for (const auto& p : points) {
    const Rgb c = picture.Pixel(p.X, p.Y);
    // A miss does not stop the loop, so one run reports all the points that are off. The casts
    // make the channels print as numbers even if their type is a character type.
    EXPECT_TRUE(Near(c, p.Colour)) << p.Where << " at " << p.X << "," << p.Y << " is " << int(c.R)
                                   << "," << int(c.G) << "," << int(c.B);
  }
}

TEST(RenderCli, CommandLineChecks) {
  DemoHome home;
  const std::vector<std::string> noDisplay = {"WINEPREFIX=/nonexistent",
                                              "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  // Nothing to draw with: told, and nothing written.
  auto r =
      test::RunCli(home.Args({"-o", home.Out("x.png")}),
                   {"WINEPREFIX=/nonexistent",
                    "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "KORVANE_RENDER_GL=qt"});
  // Looked at first because a build without the command also ends with 2, the code the usage cases
  // expect. The skip leaves the test, so those cases are not run either.
  if (r.Code == 2 && r.Err.find("unknown command") != std::string::npos)
    GTEST_SKIP() << "korvane-cli has no render command in this build";
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("korvane-cli render: no OpenGL to draw with: EGL not tried, and no X "
                       "server (DISPLAY) to fall back to"),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(std::filesystem::exists(home.Out("x.png")));
  // These argument lists are complete, starting with the command's own name. The pixel limit case
  // multiplies out as 360 x 1024 x 1024 = 377487360; the limit of 67108864 equals 64 steps at that
  // size. A turntable of 1 lies just below its range.
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } usage[] = {
      {{"render"}, "render needs a project file (.kvr)"},
      {{"render", home.demo.Project}, "render needs -o OUT.png"},
      {{"render", home.demo.Project, "-o", "a.png", "--size", "0x10"}, "--size takes WIDTHxHEIGHT"},
      {{"render", home.demo.Project, "-o", "a.png", "--size", "wide"}, "--size takes WIDTHxHEIGHT"},
      {{"render", home.demo.Project, "-o", "a.png", "--bogus"}, "unknown option \"--bogus\""},
      {{"render", home.demo.Project, "-o"}, "-o needs a value"},
      {{"render", home.demo.Project, "-o", "a.gif", "--turntable", "1"},
       "--turntable takes a number from 2 to 360 (\"1\" given)"},
      {{"render", home.demo.Project, "-o", "a.jpg", "--turntable", "12"},
       "--turntable writes a .gif or an animated .png (\"a.jpg\" given)"},
      {{"render", home.demo.Project, "-o", "a.gif", "--turntable", "360", "--size", "1024x1024"},
       "--turntable 360 at 1024x1024 holds 377487360 pixels; at most 67108864 (steps x width x "
       "height)"},
      {{"render", home.demo.Project, "-o", "a.png", "--frame", "-1"},
       "--frame takes a number from 0"},
      {{"render", home.demo.Project, "-o", "a.png", "--all-skins", "--skin", "dsrt"},
       "--all-skins and --skin do not go together"},
      {{"render", home.demo.Project, "--jobs", "list.txt"},
       "--jobs takes the projects and outputs from its lines"},
  };
  for (const auto& c : usage) {
    auto u = test::RunCli(c.Args, noDisplay);
    // Code 2 tells a command line that was refused from a run that failed, which ends with 1.
    EXPECT_EQ(u.Code, 2) << c.Message;
    EXPECT_NE(u.Err.find(c.Message), std::string::npos) << u.Err;
  }
}

}  // namespace
}  // namespace korvane
