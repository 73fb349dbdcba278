// Texels of a masked section: the transparent ones take the colour of their nearest opaque
// neighbour, so filtering never blends the transparent colour into the edges.
#include <gtest/gtest.h>

#include "app/preview/render_frame.h"

namespace korvane {
namespace {

TEST(TexturePixels, MaskedTexelsTakeTheirNeighboursColour) {
  // Row 0 (the top): magenta (entry 0, transparent), green, magenta, magenta; row 1 all magenta.
  Bitmap picture(4, 2, PixelFormat::Bits8);
  picture.Colors()[0] = {255, 0, 255};
  picture.Colors()[1] = {0, 160, 0};
  picture.SetIndex(1, 0, 1);
  const Rgb magenta{255, 0, 255};
  const std::vector<uint8_t> texels =
      TexturePixels(picture, ImageAlphaMode::FromTransparentColor, magenta, 255);
  ASSERT_EQ(texels.size(), 32u);
  for (size_t i = 0; i < 8; ++i) {
    // No texel keeps the transparent colour; only the green one is opaque.
    EXPECT_EQ(texels[i * 4 + 0], 0) << i;
    EXPECT_EQ(texels[i * 4 + 1], 160) << i;
    EXPECT_EQ(texels[i * 4 + 2], 0) << i;
    EXPECT_EQ(texels[i * 4 + 3], i == 5 ? 255 : 0) << i;  // bottom-up: row 0 is texels 4 to 7
  }

  // Other alpha rules keep every colour as it is; a picture all transparent stays so.
  const std::vector<uint8_t> plain = TexturePixels(picture, ImageAlphaMode::Default, magenta, 255);
  EXPECT_EQ(plain[0], 255);
  EXPECT_EQ(plain[2], 255);
  Bitmap empty(2, 2, PixelFormat::Bits8);
  empty.Colors()[0] = magenta;
  const std::vector<uint8_t> none =
      TexturePixels(empty, ImageAlphaMode::FromTransparentColor, magenta, 255);
  EXPECT_EQ(none[0], 255);
  EXPECT_EQ(none[3], 0);
}

}  // namespace
}  // namespace korvane
