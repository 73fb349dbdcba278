/*
 * Pins the block decoder to hand-written DXT1 and DXT5 bytes, then sends small pictures through
 * CompressBlocks and DecompressBlocks and compares them with the source. The decoder is checked
 * first because the later tests read the compressor's output through it.
 */
#include "image/block_compress.h"

#include <gtest/gtest.h>

#include "support/test_pictures.h"

namespace korvane {
namespace {

TEST(BlockCompress, DecodesColourAndAlphaBlocksAsHardwareDoes) {
  // Red and blue end points; row 0 picks colours 0,1,2,3; c0 > c1 gives four colours.
  const std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  // End points are stored low byte first: 0xF800 is pure red and 0x001F pure blue. Indices are
  // read from the lowest two bits up.
  RgbaPicture p = DecompressBlocks(dxt1, 4, 4, BlockFormat::Dxt1);
  auto px = [&p](int x, int y) {
    const uint8_t* q = p.Pixels.data() + (static_cast<size_t>(y) * p.Width + x) * 4;
    return std::vector<int>{q[0], q[1], q[2], q[3]};
  };
  EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(px(1, 0), (std::vector<int>{0, 0, 255, 255}));
  // Two thirds red and one third blue: 2 * 255 / 3 = 170 and 255 / 3 = 85.
  EXPECT_EQ(px(2, 0), (std::vector<int>{170, 0, 85, 255}));
  EXPECT_EQ(px(3, 0), (std::vector<int>{85, 0, 170, 255}));
  EXPECT_EQ(px(3, 3), (std::vector<int>{255, 0, 0, 255}));
  // Alpha 255 and 0 as the two end points (eight-step mode): index 1 everywhere is 0.
  const std::vector<uint8_t> dxt5 = {255,  0,    0x49, 0x92, 0x24,       0x49, 0x92, 0x24,
                                     0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0,    0,    0};
  RgbaPicture a = DecompressBlocks(dxt5, 4, 4, BlockFormat::Dxt5);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.Pixels[static_cast<size_t>(i) * 4 + 3], 0) << i;
  // 8x4 pixels need two blocks, 16 bytes, but only 8 are given.
  EXPECT_THROW(DecompressBlocks(dxt1, 8, 4, BlockFormat::Dxt1), ImageError);
}

TEST(BlockCompress, FlatAreasAndPunchThroughAlphaSurviveExactly) {
  Bitmap image(8, 8, PixelFormat::Bits24);
  std::vector<bool> transparent(64, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The colours meet at a block edge, so each block is flat, and pure red and green are exact
      // in 5-6-5 bits.
      image.SetPixel(x, y, x < 4 ? Rgb{255, 0, 0} : Rgb{0, 255, 0});
      transparent[static_cast<size_t>(y) * 8 + x] = (x + y) % 3 == 0;
    }
  const RgbaPicture rgba = ToRgba(image, transparent);
  RgbaPicture opaque =
      DecompressBlocks(CompressBlocks(ToRgba(image), BlockFormat::Dxt1), 8, 8, BlockFormat::Dxt1);
  EXPECT_EQ(test::Psnr(image, ToBitmap(opaque)), 99.0);
  RgbaPicture masked =
      DecompressBlocks(CompressBlocks(rgba, BlockFormat::Dxt5), 8, 8, BlockFormat::Dxt5);
  for (size_t i = 0; i < 64; ++i)
    EXPECT_EQ(masked.Pixels[i * 4 + 3], transparent[i] ? 0 : 255) << i;
}

TEST(BlockCompress, PicturesNotAMultipleOfFourRepeatTheirEdge) {
  Bitmap image(6, 2, PixelFormat::Bits24);
  for (int x = 0; x < 6; ++x)
    image.SetPixel(x, 0, Rgb{0, 0, 255}), image.SetPixel(x, 1, Rgb{0, 0, 255});
  const std::vector<uint8_t> blocks = CompressBlocks(ToRgba(image), BlockFormat::Dxt1);
  // 6x2 is rounded up to 8x4, two blocks of 8 bytes; decoding at 6x2 drops the filler again.
  EXPECT_EQ(blocks.size(), 2u * 8u);
  EXPECT_EQ(test::Psnr(image, ToBitmap(DecompressBlocks(blocks, 6, 2, BlockFormat::Dxt1))), 99.0);
}

}  // namespace
}  // namespace korvane
