/*
 * Checks how many levels a picture gets and that each is an 8-bit picture with a full 256-colour
 * table, even from a two-colour palette.
 */
#include "compiler/mipmaps.h"

#include <gtest/gtest.h>

#include "support/test_pictures.h"

namespace korvane {
namespace {

TEST(MipMaps, LevelsAndSizes) {
  // The smaller side decides: 128 halves seven times down to 1, giving 8 levels.
  EXPECT_EQ(MipLevelCount(256, 128, false), 8);
  EXPECT_EQ(MipLevelCount(256, 256, false), 9);
  EXPECT_EQ(MipLevelCount(256, 256, true), 1);
  EXPECT_EQ(MipLevelCount(1, 1, false), 1);
  Palette pal = {{0, 0, 0}, {255, 255, 255}};
  auto mips = MakeMipmaps(test::GradientPicture(256, 128), pal, 8);
  ASSERT_EQ(mips.size(), 8u);
  EXPECT_EQ(mips[7].Width(), 2);
  EXPECT_EQ(mips[7].Height(), 1);
  for (const auto& m : mips) {
    EXPECT_EQ(m.Format(), PixelFormat::Bits8);
    EXPECT_EQ(m.Colors().size(), 256u);
  }
}

}  // namespace
}  // namespace korvane
