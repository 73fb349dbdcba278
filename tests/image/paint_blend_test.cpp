/*
 * Compares PaintBlend and the two HSV conversions with small results worked out by hand. Checks of
 * a single pixel value go through Blend, which paints one colour over a uniform 2 x 2 bitmap at
 * one weight and returns one pixel. Checks that need differing pixels, one bitmap as both source
 * and target, or unsuitable bitmaps build their own. The conversions are checked by going to HSV
 * and back.
 */
#include "image/paint_blend.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

Bitmap Filled(Rgb c, int w = 2, int h = 2) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

Bitmap Weight(uint8_t w, int width = 2, int height = 2) {
  return Filled(Rgb{0, 0, w}, width, height);
}

// The target starts as {1, 2, 3} so that an unwritten pixel shows. Reading the last pixel means
// both row and column must have advanced.
Rgb Blend(Rgb pixel, uint8_t weight, Rgb colour, int mode) {
  Bitmap src = Filled(pixel);
  Bitmap dst = Filled(Rgb{1, 2, 3});
  PaintBlend(src, Weight(weight), colour, mode, dst);
  return dst.Pixel(1, 1);
}

TEST(PaintBlend, EdgeCasesOfTheRounding) {
  // At weight 127 the single-precision weight is a little above 127/255. White under red thus
  // keeps just under 128 of its green, cut to 127, and darkening 128 leaves just under 1, cut to
  // 0.
  struct Case {
    Rgb pixel;
    uint8_t weight;
    Rgb colour;
    int mode;
    Rgb want;
  } cases[] = {
      {{10, 20, 30}, 255, {255, 0, 0}, kPaintBrush, {255, 0, 0}},
      {{255, 255, 255}, 127, {255, 0, 0}, kPaintBrush, {254, 127, 127}},
      {{10, 20, 30}, 255, {0, 0, 0}, kPaintLighten, {255, 255, 255}},
      {{10, 20, 30}, 255, {0, 0, 0}, kPaintDarken, {0, 0, 0}},
      {{10, 200, 130}, 127, {0, 0, 0}, kPaintLighten, {137, 255, 255}},
      {{200, 127, 128}, 127, {0, 0, 0}, kPaintDarken, {72, 0, 0}},
      {{255, 0, 0}, 255, {0, 0, 255}, kPaintTint, {0, 0, 255}},
      {{90, 90, 90}, 255, {0, 0, 255}, kPaintTint, {90, 90, 90}},
      {{90, 90, 90}, 200, {0, 0, 255}, kPaintSaturation, {90, 90, 90}},
      {{90, 90, 90}, 200, {128, 128, 128}, kPaintSaturation, {90, 90, 90}},
  };
  for (const auto& c : cases) {
    Rgb got = Blend(c.pixel, c.weight, c.colour, c.mode);
    EXPECT_EQ(got, c.want) << "mode " << c.mode << " weight " << int(c.weight) << " got "
                           << int(got.R) << "," << int(got.G) << "," << int(got.B);
  }
}

TEST(PaintBlend, BrightnessAndSaturationCorrections) {
  // Brightness 60: amount 51 towards white, so each channel c becomes trunc(0.8c + 51).
  for (int c : {0, 1, 50, 99, 128, 200, 255}) {
    uint8_t v = static_cast<uint8_t>(c);
    Rgb got = Blend({v, v, v}, 51, {255, 255, 255}, kPaintBrightness);
    int want = static_cast<int>(0.8f * c + 51);
    // Red stands for the three channels, as both the pixel and the colour are grey.
    EXPECT_EQ(got.R, want) << c;
  }
  EXPECT_EQ(Blend({12, 200, 99}, 255, {255, 255, 255}, kPaintBrightness), (Rgb{255, 255, 255}));
  EXPECT_EQ(Blend({12, 200, 99}, 255, {0, 0, 0}, kPaintBrightness), (Rgb{0, 0, 0}));
  // Saturation 0: grey at the pixel's value; 100: full saturation at the same hue and value.
  EXPECT_EQ(Blend({200, 100, 50}, 255, {128, 128, 128}, kPaintSaturation), (Rgb{200, 200, 200}));
  // The hue is 60 * (100 - 50) / (200 - 50) = 20 degrees, a third of the way from red to yellow.
  // At full saturation green is 200 / 3 = 66.67, cut to 66, and blue falls to 0.
  EXPECT_EQ(Blend({200, 100, 50}, 255, {0, 0, 255}, kPaintSaturation), (Rgb{200, 66, 0}));
}

TEST(PaintBlend, WeightZeroCopiesInEveryModeAndPickerWritesNothingElse) {
  Bitmap src(2, 1, PixelFormat::Bits24);
  src.SetPixel(0, 0, {10, 20, 30});
  src.SetPixel(1, 0, {40, 50, 60});
  Bitmap mask(2, 1, PixelFormat::Bits24);
  mask.SetPixel(0, 0, {0, 0, 0});
  mask.SetPixel(1, 0, {0, 0, 255});
  for (int mode : {0, 1, 2, 3, -1, -2, 4, 99}) {
    Bitmap dst = Filled(Rgb{7, 7, 7}, 2, 1);
    PaintBlend(src, mask, {255, 0, 0}, mode, dst);
    EXPECT_EQ(dst.Pixel(0, 0), (Rgb{10, 20, 30})) << mode;
    // For these modes the pixel of weight 255 keeps the target's old 7s although the pixel of
    // weight 0 was copied.
    if (mode == 4 || mode == 99) {
      EXPECT_EQ(dst.Pixel(1, 0), (Rgb{7, 7, 7})) << mode;
    }
  }
}

TEST(PaintBlend, InPlaceAndMismatchedBitmaps) {
  Bitmap img = Filled({255, 255, 255});
  PaintBlend(img, Weight(127), {255, 0, 0}, kPaintBrush, img);
  EXPECT_EQ(img.Pixel(0, 0), (Rgb{254, 127, 127}));
  Bitmap small = Filled({0, 0, 0}, 1, 1);
  EXPECT_THROW(PaintBlend(img, small, {0, 0, 0}, 0, img), ImageError);
  Bitmap eight(2, 2, PixelFormat::Bits8);
  // The sizes match here, so it is the 8-bit source that is refused.
  EXPECT_THROW(PaintBlend(eight, Weight(1), {0, 0, 0}, 0, img), ImageError);
}

TEST(PaintBlend, HexconeConversions) {
  struct Case {
    Rgb rgb;
    // h is in degrees and s runs from 0 to 1, but v stays on the byte scale up to 255.
    float h, s, v;
  } cases[] = {
      {{255, 0, 0}, 0, 1, 255},     {{0, 255, 0}, 120, 1, 255}, {{0, 0, 255}, 240, 1, 255},
      {{255, 0, 255}, 300, 1, 255}, {{0, 0, 0}, 0, 0, 0},       {{128, 128, 128}, 0, 0, 128},
  };
  for (const auto& c : cases) {
    Hsv hsv = RgbToHsv(c.rgb.R, c.rgb.G, c.rgb.B);
    EXPECT_FLOAT_EQ(hsv.H, c.h);
    EXPECT_FLOAT_EQ(hsv.S, c.s);
    EXPECT_FLOAT_EQ(hsv.V, c.v);
    uint8_t r, g, b;
    HsvToRgb(hsv, r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), c.rgb);
  }
  uint8_t r, g, b;
  HsvToRgb(Hsv{360, 1, 255}, r, g, b);  // 360 taken as 0
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace korvane
