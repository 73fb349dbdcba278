// Compressing what a block decodes to gives a block that decodes to the same pixels, for every
// kind of block: both DXT1 modes (three colours with and without transparent texels), DXT5
// colour blocks with their ends either way round, both DXT5 alpha modes, flat blocks and the
// extremes, with ends the pixels use and ends they do not.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "image/block_compress.h"

namespace korvane {
namespace {

enum class Ends { Any, FirstGreater, FirstSmaller, Equal, Extremes };

struct Case {
  std::string Name;
  BlockFormat Format;
  Ends Colour;
  Ends Alpha;                // DXT5 only
  int IndexSpread = 4;       // colour indices drawn from IndexBase .. IndexBase+IndexSpread-1
  bool Transparent = false;  // DXT1: index 3 of three-colour blocks is a transparent texel
  int IndexBase = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

uint16_t EndPair(Ends ends, std::mt19937& rng, uint16_t& second) {
  std::uniform_int_distribution<int> any(0, 0xFFFF);
  uint16_t a = static_cast<uint16_t>(any(rng)), b = static_cast<uint16_t>(any(rng));
  switch (ends) {
    case Ends::FirstGreater:
      if (a == b) ++b;
      if (a < b) std::swap(a, b);
      break;
    case Ends::FirstSmaller:
      if (a == b) ++b;
      if (a > b) std::swap(a, b);
      break;
    case Ends::Equal:
      b = a;
      break;
    case Ends::Extremes:
      a = 0xFFFF, b = 0;
      if (rng() % 2) std::swap(a, b);
      break;
    case Ends::Any:
      break;
  }
  second = b;
  return a;
}

// A random block of the case, as it is stored.
std::vector<uint8_t> RandomBlock(const Case& c, std::mt19937& rng) {
  std::vector<uint8_t> block;
  if (c.Format == BlockFormat::Dxt5) {
    std::uniform_int_distribution<int> value(0, 255);
    int a0 = value(rng), a1 = value(rng);
    if (c.Alpha == Ends::FirstGreater && a0 <= a1) std::swap(a0, a1), a0 += a0 == a1;
    if (c.Alpha == Ends::FirstSmaller && a0 > a1) std::swap(a0, a1);
    if (c.Alpha == Ends::Equal) a1 = a0;
    if (c.Alpha == Ends::Extremes) a0 = 255, a1 = 0;
    block = {static_cast<uint8_t>(std::min(a0, 255)), static_cast<uint8_t>(a1)};
    for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(rng()));
  }
  uint16_t c1;
  const uint16_t c0 = EndPair(c.Colour, rng, c1);
  block.insert(block.end(), {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8),
                             static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8)});
  for (int row = 0; row < 4; ++row) {
    uint8_t bits = 0;
    for (int px = 0; px < 4; ++px)
      bits |= static_cast<uint8_t>((c.IndexBase + rng() % static_cast<unsigned>(c.IndexSpread))
                                   << (2 * px));
    block.push_back(bits);
  }
  return block;
}

// The block's pixels; a transparent DXT1 texel (index 3 of a three-colour block) gets alpha 0.
RgbaPicture Decoded(const std::vector<uint8_t>& block, const Case& c) {
  RgbaPicture p = DecompressBlocks(block, 4, 4, c.Format);
  const uint8_t* colour = block.data() + (c.Format == BlockFormat::Dxt5 ? 8 : 0);
  const bool three = (colour[0] | colour[1] << 8) <= (colour[2] | colour[3] << 8);
  if (c.Format == BlockFormat::Dxt1 && c.Transparent && three)
    for (int i = 0; i < 16; ++i)
      if (((colour[4 + i / 4] >> (2 * (i % 4))) & 3) == 3) p.Pixels[4 * i + 3] = 0;
  return p;
}

class BlockExactFit : public ::testing::TestWithParam<Case> {};

TEST_P(BlockExactFit, DecodedBlocksCompressBackToTheirPixels) {
  const Case& c = GetParam();
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    const std::vector<uint8_t> stored = RandomBlock(c, rng);
    const RgbaPicture pixels = Decoded(stored, c);
    const std::vector<uint8_t> again = CompressBlocks(pixels, c.Format);
    const RgbaPicture back = Decoded(again, c);
    ASSERT_EQ(back.Pixels, pixels.Pixels) << "block " << n;
    // And a second trip writes the very bytes of the first.
    ASSERT_EQ(CompressBlocks(back, c.Format), again) << "block " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BlockExactFit,
    ::testing::Values(Case{"Dxt1FourColours", BlockFormat::Dxt1, Ends::FirstGreater, Ends::Any},
                      Case{"Dxt1OnlyColoursBetweenTheEnds", BlockFormat::Dxt1, Ends::FirstGreater,
                           Ends::Any, 2, false, 2},
                      Case{"Dxt1ThreeColours", BlockFormat::Dxt1, Ends::FirstSmaller, Ends::Any, 3},
                      Case{"Dxt1ThreeColoursAndTransparent", BlockFormat::Dxt1, Ends::FirstSmaller,
                           Ends::Any, 4, true},
                      Case{"Dxt1Flat", BlockFormat::Dxt1, Ends::Equal, Ends::Any, 1},
                      Case{"Dxt1Extremes", BlockFormat::Dxt1, Ends::Extremes, Ends::Any},
                      Case{"Dxt5EndsEitherWay", BlockFormat::Dxt5, Ends::Any, Ends::Any},
                      Case{"Dxt5EightAlphas", BlockFormat::Dxt5, Ends::FirstGreater,
                           Ends::FirstGreater},
                      Case{"Dxt5SixAlphasAndZeroAndFull", BlockFormat::Dxt5, Ends::FirstGreater,
                           Ends::FirstSmaller},
                      Case{"Dxt5FlatAlpha", BlockFormat::Dxt5, Ends::Equal, Ends::Equal, 1},
                      Case{"Dxt5Extremes", BlockFormat::Dxt5, Ends::Extremes, Ends::Extremes}),
    [](const auto& param) { return param.param.Name; });

TEST(BlockExactFitPicture, AWholeDecodedPictureComesBackExactly) {
  // A picture the least-squares fit compressed, decoded, is reproduced block for block.
  RgbaPicture picture{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
  std::mt19937 rng(3);
  for (size_t i = 0; i < picture.Pixels.size(); ++i)
    picture.Pixels[i] = i % 4 == 3 ? (rng() % 3 == 0 ? 0 : 255)
                                   : static_cast<uint8_t>((i / 4 % 64) * 3 + rng() % 40);
  for (BlockFormat format : {BlockFormat::Dxt1, BlockFormat::Dxt5}) {
    const RgbaPicture once = DecompressBlocks(CompressBlocks(picture, format), 64, 64, format);
    const std::vector<uint8_t> blocks = CompressBlocks(once, format);
    EXPECT_EQ(DecompressBlocks(blocks, 64, 64, format).Pixels, once.Pixels);
  }
}

}  // namespace
}  // namespace korvane
