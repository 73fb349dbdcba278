// PaintBlend works from tables and fixed-point sums; these compare it, for every source value,
// weight and colour value, with the blend computed directly in single-precision weights and
// double-precision sums as the corrections and the editor define it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "image/paint_blend.h"

namespace korvane {
namespace {

// Clamping comes before the cast because converting a double outside a byte's range to uint8_t is
// undefined. Inside the range the fraction is dropped, not rounded: 127.99 gives 127.
uint8_t Trunc(double v) {
  return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}

struct W {
  float A, OneMinusA;
};

// The quotient is rounded to float first and OneMinusA is taken from that rounded value, so the
// pair can sum to slightly less than 1. At weight 127, mixing 255 with 255 therefore gives 254.
// Weight 255 gives exactly 1 and 0.
W WeightOf(int weight) {
  float a = static_cast<float>(weight / 255.0);
  return {a, static_cast<float>(1.0 - static_cast<double>(a))};
}

uint8_t Mix(int p, int c, W w) {
  return Trunc(static_cast<double>(p) * w.OneMinusA + static_cast<double>(c) * w.A);
}

// Direct per-channel results for the modes that need no colour conversion.
uint8_t Direct(int mode, int p, int c, int weight) {
  if (weight == 0) return static_cast<uint8_t>(p);
  W w = WeightOf(weight);
  switch (mode) {
    case kPaintBrush:
      return Mix(p, c, w);
    // Lightening and darkening ignore c: the weight alone is the amount. A at weight 127 lies a
    // little above 127/255, so 10 lightens to 137 while 200 darkens to 72, not 73.
    case kPaintLighten:
      return Trunc(std::min(p + 255.0 * w.A, 255.0));
    default:
      return Trunc(std::max(p - 255.0 * w.A, 0.0));
  }
}

// Source value x and weight y in every pixel (x, y) of a 256 x 256 image.
struct Grid {
  Bitmap Source{256, 256, PixelFormat::Bits24};
  Bitmap Mask{256, 256, PixelFormat::Bits24};
  Grid() {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        Source.SetPixel(x, y, Rgb{uint8_t(x), uint8_t(x), uint8_t(x)});
        // The weight sits in blue with the other channels 0, so a blend that read red or green
        // would see no weight at all.
        Mask.SetPixel(x, y, Rgb{0, 0, uint8_t(y)});
      }
  }
};

TEST(PaintBlendExact, ChannelModesForEveryValueWeightAndColour) {
  Grid grid;
  Bitmap target(256, 256, PixelFormat::Bits24);
  for (int mode : {kPaintBrush, kPaintLighten, kPaintDarken}) {
    // The third channel wraps modulo 256: c = 100 gives 700, stored as 188.
    for (int c = 0; c < 256; ++c) {
      // Distinct values per channel, so a channel mixed up with another shows.
      const Rgb colour{uint8_t(c), uint8_t(255 - c), uint8_t(c * 7)};
      PaintBlend(grid.Source, grid.Mask, colour, mode, target);
      int wrong = 0;
      // Rows stop once five pixels are wrong, and the counter below limits the messages to five
      // for each mode and colour. A broken formula could otherwise report 65536 failures per
      // image.
      for (int y = 0; y < 256 && wrong < 5; ++y)
        for (int x = 0; x < 256; ++x) {
          const Rgb want{Direct(mode, x, colour.R, y), Direct(mode, x, colour.G, y),
                         Direct(mode, x, colour.B, y)};
          const Rgb got = target.Pixel(x, y);
          if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "mode " << mode << " value " << x << " weight " << y << " colour " << c
                          << ": got " << int(got.R) << "," << int(got.G) << "," << int(got.B)
                          << " want " << int(want.R) << "," << int(want.G) << "," << int(want.B);
        }
    }
  }
}

TEST(PaintBlendExact, ColourConversionModesOverRandomPixels) {
  std::mt19937 random(6);
  Bitmap source(512, 512, PixelFormat::Bits24), mask(512, 512, PixelFormat::Bits24);
  for (uint8_t& byte : source.Pixels()) byte = static_cast<uint8_t>(random());
  // Runs of one weight and single pixels, flat areas and noise.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      if (y % 3 == 0) source.SetPixel(x, y, Rgb{uint8_t(x / 64 * 30), 90, 200});
      // Three rows in four hold 40-pixel runs rising by 21, from 0 in the first run to 252 from x
      // = 480, so untouched pixels are covered too.
      uint8_t weight =
          y % 4 == 1 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(x / 40 * 21);
      mask.SetPixel(x, y, Rgb{0, 0, weight});
    }
  for (int mode : {kPaintTint, kPaintBrightness, kPaintSaturation}) {
    for (Rgb colour : {Rgb{0, 0, 255}, Rgb{128, 128, 128}, Rgb{255, 255, 255}, Rgb{200, 40, 90}}) {
      Bitmap target(512, 512, PixelFormat::Bits24);
      PaintBlend(source, mask, colour, mode, target);
      const Hsv c = RgbToHsv(colour.R, colour.G, colour.B);
      int wrong = 0;
      for (int y = 0; y < 512 && wrong < 5; ++y)
        for (int x = 0; x < 512; ++x) {
          const Rgb p = source.Pixel(x, y);
          // Blue is the first byte of a Bits24 pixel, so this offset reads the weight stored as B
          // above.
          const int weight = mask.ScanLine(y)[3 * x];
          Rgb want = p;
          if (weight > 0) {
            Hsv hsv = RgbToHsv(p.R, p.G, p.B);
            Rgb t = p;
            if (mode == kPaintTint) {
              hsv.H = c.H;
              HsvToRgb(hsv, t.R, t.G, t.B);
            } else if (mode == kPaintBrightness) {
              hsv.S = c.S;
              hsv.V = c.V;
              HsvToRgb(hsv, t.R, t.G, t.B);
            } else if (hsv.S != 0) {
              // Greys do not get here: with S 0 there is no hue to build a colour from, so t stays
              // p.
              hsv.S = c.S;
              HsvToRgb(hsv, t.R, t.G, t.B);
            }
            const W w = WeightOf(weight);
            // t is already in whole bytes, so the expected value is rounded twice. Mixing
            // unrounded channels could differ by one.
            want = {Mix(p.R, t.R, w), Mix(p.G, t.G, w), Mix(p.B, t.B, w)};
          }
          if (target.Pixel(x, y) != want && ++wrong <= 5)
            ADD_FAILURE() << "mode " << mode << " at " << x << "," << y;
        }
    }
  }
}

TEST(PaintBlendExact, InPlaceGivesWhatASeparateTargetGets) {
  Grid grid;
  for (int mode : {kPaintBrush, kPaintTint, kPaintLighten, kPaintDarken, kPaintBrightness}) {
    Bitmap separate(256, 256, PixelFormat::Bits24);
    PaintBlend(grid.Source, grid.Mask, {10, 200, 30}, mode, separate);
    // Taken anew from the grid for each mode, since the blend overwrites its own source.
    Bitmap inPlace = grid.Source;
    PaintBlend(inPlace, grid.Mask, {10, 200, 30}, mode, inPlace);
    EXPECT_TRUE(inPlace == separate) << mode;
  }
}

}  // namespace
}  // namespace korvane
