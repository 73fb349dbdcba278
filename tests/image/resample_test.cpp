/*
 * Checks the smooth Lanczos scaler and the nearest-pixel one through properties that can be worked
 * out by hand rather than through stored pictures. The Lanczos tests feed in flat, ramp, step and
 * single-dot images and look for a constant, monotone, clamped or symmetric result. The
 * StretchNearest tests follow pixel indices from source to target and check that format and
 * palette come through. Each test builds its own bitmaps, so none depends on another.
 */
#include "image/resample.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

Bitmap Filled(int w, int h, Rgb c) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

std::string Size(int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

TEST(ResampleLanczos3Test, ConstantImagesStayConstantAtAnySize) {
  struct Case {
    int Sw, Sh, Tw, Th;
  } cases[] = {{1, 1, 1, 1},         {1, 1, 5, 3},        {1, 1, 256, 256},
               {128, 128, 256, 256}, {256, 256, 37, 100}, {7, 3, 2, 1},
               {10, 10, 10, 10},     {5, 200, 1, 1},      {300, 2, 301, 9}};
  // Three different channel values, so mixed-up channels show as well as weights that do not add
  // up to one.
  const Rgb colour{201, 7, 128};
  for (const Case& c : cases) {
    SCOPED_TRACE(Size(c.Sw, c.Sh) + " to " + Size(c.Tw, c.Th));
    Bitmap out = ResampleLanczos3(Filled(c.Sw, c.Sh, colour), c.Tw, c.Th);
    ASSERT_EQ(out.Width(), c.Tw);
    ASSERT_EQ(out.Height(), c.Th);
    ASSERT_EQ(out.Format(), PixelFormat::Bits24);
    // Counted so that a broken size gives one message, not up to 65536.
    int wrong = 0;
    for (int y = 0; y < c.Th; ++y)
      for (int x = 0; x < c.Tw; ++x) wrong += out.Pixel(x, y) != colour;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ResampleLanczos3Test, SameSizeIsTheIdentity) {
  std::mt19937 rng(7);
  Bitmap b(19, 11, PixelFormat::Bits24);
  for (uint8_t& v : b.Pixels()) v = static_cast<uint8_t>(rng());
  // At equal sizes every source pixel sits at a whole distance from the target, where the Lanczos
  // kernel is zero except at distance 0, so even noise must come back unchanged.
  EXPECT_EQ(ResampleLanczos3(b, 19, 11), b);
}

TEST(ResampleLanczos3Test, GradientsStayMonotoneAndInRange) {
  // Red rises along x, green along y, blue falls along x.
  Bitmap ramp(128, 128, PixelFormat::Bits24);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ramp.SetPixel(x, y,
                    Rgb{static_cast<uint8_t>(2 * x), static_cast<uint8_t>(2 * y),
                        static_cast<uint8_t>(255 - 2 * x)});
  for (int size : {256, 200, 64, 37}) {
    SCOPED_TRACE(size);
    Bitmap out = ResampleLanczos3(ramp, size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 1; x < size; ++x) {
        ASSERT_GE(out.Pixel(x, y).R, out.Pixel(x - 1, y).R) << x << "," << y;
        ASSERT_LE(out.Pixel(x, y).B, out.Pixel(x - 1, y).B) << x << "," << y;
        // Here x runs down column y, as green rises along the other axis.
        ASSERT_GE(out.Pixel(y, x).G, out.Pixel(y, x - 1).G) << y << "," << x;
      }
    // The ends stay near the ends of the ramp.
    EXPECT_LE(out.Pixel(0, 0).R, 4);
    EXPECT_GE(out.Pixel(size - 1, 0).R, 250);
    EXPECT_LE(out.Pixel(0, 0).G, 4);
    EXPECT_GE(out.Pixel(0, size - 1).G, 250);
  }
}

TEST(ResampleLanczos3Test, OvershootIsClampedToTheByteRange) {
  // A hard step rings; the ringing must clip to 0 and 255, not wrap.
  Bitmap step(8, 1, PixelFormat::Bits24);
  for (int x = 0; x < 8; ++x) step.SetPixel(x, 0, x < 4 ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
  Bitmap out = ResampleLanczos3(step, 64, 1);
  // Each source pixel covers 8 target pixels, so the step lies between 31 and 32. An undershoot
  // that wrapped would show up as a value near 255 on this dark side.
  for (int x = 0; x < 32; ++x) EXPECT_LE(out.Pixel(x, 0).R, 128) << x;
  for (int x = 32; x < 64; ++x) EXPECT_GE(out.Pixel(x, 0).R, 127) << x;
}

TEST(ResampleLanczos3Test, ASingleBrightPixelSpreadsSymmetrically) {
  // All sizes are odd, so source and target both have a middle pixel and the two middles coincide.
  struct Case {
    int Source, Target;
  } cases[] = {{7, 21}, {7, 35}, {9, 3}, {15, 5}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Source) + " to " + std::to_string(c.Target));
    Bitmap dot = Filled(c.Source, c.Source, Rgb{});
    dot.SetPixel(c.Source / 2, c.Source / 2, Rgb{255, 255, 255});
    Bitmap out = ResampleLanczos3(dot, c.Target, c.Target);
    const int n = c.Target, mid = n / 2;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        Rgb p = out.Pixel(x, y);
        ASSERT_EQ(p, out.Pixel(n - 1 - x, y)) << x << "," << y;
        ASSERT_EQ(p, out.Pixel(x, n - 1 - y)) << x << "," << y;
        // Swapping x and y must change nothing, which ties the horizontal and vertical scaling to
        // the same weights.
        ASSERT_EQ(p, out.Pixel(y, x)) << x << "," << y;
        ASSERT_LE(p.R, out.Pixel(mid, mid).R) << x << "," << y;
      }
    EXPECT_GT(out.Pixel(mid, mid).R, 0);
  }
}

TEST(ResampleLanczos3Test, PalettedSourcesGiveTwentyFourBits) {
  for (PixelFormat f : {PixelFormat::Bits1, PixelFormat::Bits4, PixelFormat::Bits8}) {
    Bitmap b(4, 4, f);
    // Index 1 is the highest that a one-bit palette has, so one test body serves all three
    // formats.
    b.Colors()[1] = Rgb{30, 60, 90};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) b.SetIndex(x, y, 1);
    Bitmap out = ResampleLanczos3(b, 6, 3);
    EXPECT_EQ(out.Format(), PixelFormat::Bits24);
    EXPECT_TRUE(out.Colors().empty());
    EXPECT_EQ(out.Pixel(5, 2), (Rgb{30, 60, 90}));
  }
}

TEST(ResampleLanczos3Test, EmptyAndUnworkableSizesAreRefused) {
  Bitmap b = Filled(2, 2, Rgb{});
  EXPECT_THROW(ResampleLanczos3(b, 0, 4), ImageError);
  EXPECT_THROW(ResampleLanczos3(b, 4, -1), ImageError);
  EXPECT_THROW(ResampleLanczos3(Bitmap(), 4, 4), ImageError);
  // Only 80,000 pixels in all, so it is the length of the side that is refused, not the area.
  EXPECT_THROW(ResampleLanczos3(b, 20000, 4), ImageError);
  // A tall strip stretched wide would need a 2^28-pixel intermediate image.
  EXPECT_THROW(ResampleLanczos3(Filled(1, 16384, Rgb{}), 16384, 1), ImageError);
}

TEST(StretchNearestTest, TargetTakesSourceAtXTimesSourceOverTarget) {
  struct Case {
    int Source, Target;
    // Entry i is i * Source / Target rounded down: for 4 to 5 that is 0, 0.8, 1.6, 2.4 and 3.2,
    // giving 0, 0, 1, 2, 3.
    std::vector<int> Picked;
  } cases[] = {
      {4, 2, {0, 2}},
      {4, 3, {0, 1, 2}},
      {4, 5, {0, 0, 1, 2, 3}},
      {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
      {3, 7, {0, 0, 0, 1, 1, 2, 2}},
      {5, 1, {0}},
      {1, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Source) + " to " + std::to_string(c.Target));
    // Columns and rows numbered by their 8-bit index, in both directions at once.
    Bitmap row(c.Source, 1, PixelFormat::Bits8), column(1, c.Source, PixelFormat::Bits8);
    for (int i = 0; i < c.Source; ++i) {
      row.SetIndex(i, 0, static_cast<uint8_t>(i));
      column.SetIndex(0, i, static_cast<uint8_t>(i));
    }
    // The other direction goes from 1 to 2, and the checks read its second row or column, which
    // must be a copy of the first.
    Bitmap wide = StretchNearest(row, c.Target, 2), tall = StretchNearest(column, 2, c.Target);
    for (int i = 0; i < c.Target; ++i) {
      EXPECT_EQ(wide.Index(i, 1), c.Picked[i]) << i;
      EXPECT_EQ(tall.Index(1, i), c.Picked[i]) << i;
    }
  }
}

TEST(StretchNearestTest, KeepsFormatAndPalette) {
  for (PixelFormat f : {PixelFormat::Bits1, PixelFormat::Bits4, PixelFormat::Bits8}) {
    Bitmap b(3, 3, f);
    for (size_t i = 0; i < b.Colors().size(); ++i)
      b.Colors()[i] = Rgb{static_cast<uint8_t>(i), 1, 2};
    // Doubling puts source pixel 2 at targets 4 and 5, while target 3 takes pixel 3 * 3 / 6 = 1,
    // which is still index 0.
    b.SetIndex(2, 2, 1);
    Bitmap out = StretchNearest(b, 6, 6);
    EXPECT_EQ(out.Format(), f);
    EXPECT_EQ(out.Colors(), b.Colors());
    EXPECT_EQ(out.Index(5, 5), 1);
    EXPECT_EQ(out.Index(4, 4), 1);
    EXPECT_EQ(out.Index(3, 3), 0);
  }
  Bitmap rgb(2, 1, PixelFormat::Bits24);
  rgb.SetPixel(1, 0, Rgb{9, 8, 7});
  Bitmap out = StretchNearest(rgb, 4, 1);
  EXPECT_EQ(out.Format(), PixelFormat::Bits24);
  EXPECT_EQ(out.Pixel(1, 0), Rgb{});
  EXPECT_EQ(out.Pixel(2, 0), (Rgb{9, 8, 7}));
  EXPECT_EQ(out.Pixel(3, 0), (Rgb{9, 8, 7}));
  EXPECT_THROW(StretchNearest(Bitmap(), 2, 2), ImageError);
  EXPECT_THROW(StretchNearest(rgb, 0, 2), ImageError);
}

}  // namespace
}  // namespace korvane
