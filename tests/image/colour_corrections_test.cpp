/*
 * Checks brightness and saturation on a 4x4 gradient, where 50 must change nothing and the ends of
 * the scale give white, black or grey; each correction works in place, so it gets its own copy.
 */
#include "image/colour_corrections.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_pictures.h"

namespace korvane {
namespace {

TEST(PostProcessing, AmountsAndCorrections) {
  EXPECT_EQ(AdjustAmount(50), 0);
  EXPECT_EQ(AdjustAmount(100), 255);
  EXPECT_EQ(AdjustAmount(0), 255);
  EXPECT_EQ(AdjustAmount(60), 51);
  EXPECT_EQ(AdjustAmount(49), 5);

  Bitmap img = test::GradientPicture(4, 4, 7);
  Bitmap white = img;
  AdjustBrightness(white, 100);
  Bitmap black = img;
  AdjustBrightness(black, 0);
  Bitmap grey = img;
  AdjustSaturation(grey, 0);
  Bitmap same = img;
  AdjustBrightness(same, 50);
  AdjustSaturation(same, 50);
  EXPECT_EQ(same, img);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(white.Pixel(x, y), (Rgb{255, 255, 255}));
      EXPECT_EQ(black.Pixel(x, y), (Rgb{0, 0, 0}));
      Rgb c = img.Pixel(x, y), g = grey.Pixel(x, y);
      uint8_t v = std::max({c.R, c.G, c.B});
      EXPECT_EQ(g, (Rgb{v, v, v}));
    }
  Bitmap sixty = img;
  AdjustBrightness(sixty, 60);
  Rgb c = img.Pixel(3, 2);
  // 60 gives the amount 51, leaving 204 / 255 = 0.8 of the channel: 100 becomes 131.
  EXPECT_EQ(sixty.Pixel(3, 2).R, static_cast<uint8_t>(0.8 * c.R + 51));
}

}  // namespace
}  // namespace korvane
