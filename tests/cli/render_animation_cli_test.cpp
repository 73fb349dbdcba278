// korvane-cli render --sequence/--frame and --turntable over the demo: a moment of an
// animation, and a spinning picture decoded frame by frame (GIF and animated PNG).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "support/animated_png.h"
#include "support/render_cli.h"

namespace korvane {
namespace {

using test::DemoHome;
using test::kNoWine;

bool IsBackground(Rgb c) {
  return c.R == 192 && c.G == 192 && c.B == 192;
}

// The width the figure covers on a row.
int DrawnWidth(const Bitmap& picture, int y) {
  int left = picture.Width(), right = -1;
  for (int x = 0; x < picture.Width(); ++x)
    if (!IsBackground(picture.Pixel(x, y))) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  return right < left ? 0 : right - left + 1;
}

// The canvas after frames 0 to last: each frame's rectangle drawn over what was there.
Bitmap Composite(const test::Animation& a, size_t last) {
  Bitmap canvas(a.Width, a.Height, PixelFormat::Bits24);
  for (size_t i = 0; i <= last; ++i) {
    const test::AnimationFrame& f = a.Frames[i];
    for (int y = 0; y < f.Height; ++y)
      for (int x = 0; x < f.Width; ++x)
        canvas.SetPixel(f.Left + x, f.Top + y, f.Pixels.Pixel(x, y));
  }
  return canvas;
}

TEST(RenderCliAnimation, TurntablesTurnOnceInTheirSteps) {
  const struct {
    const char* Name;
    std::vector<std::string> Extra;
    int DelayMs;
  } cases[] = {
      {"spin.gif", {}, 100},
      {"spin.png", {}, 100},
      // The sequence's rate of 15 frames a second: 66 ms, in hundredths for a GIF.
      {"run.gif", {"--sequence", "Run"}, 70},
      {"run.apng", {"--sequence", "Run"}, 66},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DemoHome home;
    const std::string out = home.Out(c.Name);
    std::vector<std::string> args = {"--turntable", "12", "--size", "160x200", "-o", out};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    auto r = test::RunCli(home.Args(args), kNoWine);
    SKIP_WITHOUT_RENDER(r);
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::vector<uint8_t> bytes = test::ReadFileBytes(out);
    const test::Animation a = std::string(c.Name).ends_with(".gif") ? test::ReadAnimatedGif(bytes)
                                                                    : test::ReadAnimatedPng(bytes);
    EXPECT_EQ(a.Width, 160);
    EXPECT_EQ(a.Height, 200);
    EXPECT_EQ(a.Loops, 0) << "plays for ever";
    ASSERT_EQ(a.Frames.size(), 12u);
    EXPECT_EQ(a.Frames[0].Width, 160);
    EXPECT_EQ(a.Frames[0].Height, 200);
    for (const test::AnimationFrame& f : a.Frames) {
      EXPECT_EQ(f.DelayMs, c.DelayMs);
      EXPECT_GE(f.Left, 0);
      EXPECT_GE(f.Top, 0);
      EXPECT_LE(f.Left + f.Width, 160);
      EXPECT_LE(f.Top + f.Height, 200);
      EXPECT_EQ(f.Pixels.Width(), f.Width);
      EXPECT_EQ(f.Pixels.Height(), f.Height);
    }
    // Facing, side on after a quarter turn, back after half: the shoulders' width shrinks
    // and comes back; the figure stays in the middle throughout.
    const Bitmap front = Composite(a, 0), side = Composite(a, 3), back = Composite(a, 6);
    const int shoulders = 200 * 250 / 640;
    EXPECT_GT(DrawnWidth(front, shoulders), 0);
    EXPECT_LT(DrawnWidth(side, shoulders), DrawnWidth(front, shoulders) * 3 / 5);
    EXPECT_NEAR(DrawnWidth(back, shoulders), DrawnWidth(front, shoulders), 3);
    for (const Bitmap* p : {&front, &side, &back}) EXPECT_FALSE(IsBackground(p->Pixel(80, 100)));
    EXPECT_LT(bytes.size(), 12u * 160 * 200 / 4) << "kept small";
  }
}

TEST(RenderCliAnimation, AMomentOfASequence) {
  DemoHome home;
  const std::vector<std::pair<std::vector<std::string>, std::string>> shots = {
      {{}, "rest.png"},
      {{"--sequence", "Run", "--frame", "0"}, "run0.png"},
      {{"--sequence", "run", "--frame", "6"}, "run6.png"},
      {{"--frame", "24"}, "frame24.png"},
  };
  std::vector<Bitmap> pictures;
  for (const auto& [extra, name] : shots) {
    std::vector<std::string> args = {"--size", "120x160", "-o", home.Out(name)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = test::RunCli(home.Args(args), kNoWine);
    SKIP_WITHOUT_RENDER(r);
    ASSERT_EQ(r.Code, 0) << name << ": " << r.Err;
    pictures.push_back(ReadImageFile(home.Out(name)));
  }
  // Run's frame 6 is the model's frame 24: the same pose whichever way it is asked for.
  EXPECT_EQ(pictures[2], pictures[3]);
  EXPECT_NE(pictures[0], pictures[1]) << "running is not standing";
  EXPECT_NE(pictures[1], pictures[2]) << "two moments of the run";
}

TEST(RenderCliAnimation, RefusesSequencesAndFramesTheModelLacks) {
  DemoHome home;
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{"--sequence", "Dance"},
       "no sequence \"Dance\" in the model (sequences: Breath1, Wave, Run)"},
      {{"--sequence", "Wave", "--frame", "10"},
       "--frame 10 is outside the sequence \"Wave\" (0 to 9)"},
      {{"--frame", "30"}, "--frame 30 is outside the model's frames (0 to 29)"},
  };
  for (const auto& c : cases) {
    const std::string out = home.Out("kept.gif");
    test::WriteFileText(out, "old");
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--turntable", "4", "-o", out});
    auto r = test::RunCli(home.Args(args), kNoWine);
    SKIP_WITHOUT_RENDER(r);
    EXPECT_EQ(r.Code, 1) << c.Message;
    EXPECT_NE(r.Err.find(std::string("korvane-cli render: ") + c.Message), std::string::npos)
        << r.Err;
    EXPECT_EQ(test::ReadFileText(out), "old");
  }
}

}  // namespace
}  // namespace korvane
