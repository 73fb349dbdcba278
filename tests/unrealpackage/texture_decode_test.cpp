/*
 * Feeds small hand-made pixel data to the texture decoder and compares the resulting pixels, alpha
 * values and errors with numbers worked out by hand. Block-compressed data is put together from an
 * 8-byte colour block, preceded in the 16-byte formats by 8 bytes that hold the alpha. Failures
 * come in separate kinds, which the tests keep apart: impossible dimensions raise ImageError, too
 * few bytes raise ReadError, and a format that cannot be decoded gives an empty picture. The last
 * tests cover palettes and marking transparent pixels by palette entry 0.
 */
#include "unrealpackage/ut_texture_decode.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/byte_reader.h"

namespace korvane {
namespace {

// The format numbers as the decoder takes them. The tests use 9, 200 and 255, which are not in
// this list, as unknown formats.
constexpr uint8_t kP8 = 0, kRgba7 = 1, kRgb16 = 2, kDxt1 = 3, kRgb8 = 4, kRgba8 = 5, kNoData = 6,
                  kDxt5 = 7, kBlock16 = 8;

// One colour block: c0, c1 little-endian, then four rows of 2-bit indices.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, std::vector<uint8_t> rows) {
  // Low byte first: 0xF800 is stored as 00 F8. The rows are appended as given, so callers must
  // pass four of them to get a full block of 8 bytes.
  std::vector<uint8_t> b = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8),
                            static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8)};
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Direct formats multiply the pixel count by 1, 3, 4 or 6 bytes. Block formats take 8 or 16 bytes
// per 4x4 block and at least one block, even for 0x0. A partial block beyond that is not rounded
// up: 6x4 needs 8 bytes, not 16. Formats without decodable data give -1.
TEST(TextureDecode, PixelBytesPerFormat) {
  struct Case {
    uint8_t format;
    int width, height;
    int64_t bytes;
  } cases[] = {
      {kP8, 256, 256, 65536}, {kRgba7, 2, 3, 24}, {kRgb16, 2, 3, 36}, {kRgb8, 2, 3, 18},
      {kRgba8, 2, 3, 24},     {kDxt1, 8, 8, 32},  {kDxt1, 2, 2, 8},   {kDxt1, 1, 1, 8},
      {kDxt1, 0, 0, 8},       {kDxt1, 6, 4, 8},   {kDxt5, 8, 4, 32},  {kBlock16, 4, 16, 64},
      {kNoData, 8, 8, -1},    {9, 8, 8, -1},      {255, 8, 8, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TexturePixelBytes(c.format, c.width, c.height), c.bytes)
        << int(c.format) << " " << c.width << "x" << c.height;
}

// At 6 bytes a pixel this size would need about 2.8e19 bytes, more than a signed 64-bit number
// holds. The result has to stick at the maximum, since a wrapped one could look small enough to
// pass a length check. Decoding refuses such a size with ImageError.
TEST(TextureDecode, PixelBytesSaturateForImpossibleSizes) {
  const int64_t most = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(TexturePixelBytes(kRgb16, 0x7FFFFFFF, 0x7FFFFFFF), most);
  EXPECT_EQ(TexturePixelBytes(kDxt5, 0x7FFFFFFF, 0x7FFFFFFF), most);
  EXPECT_EQ(TexturePixelBytes(kNoData, 0x7FFFFFFF, 0x7FFFFFFF), -1);
  EXPECT_THROW(DecodeTexturePixels(kRgb16, 0x7FFFFFFF, 0x7FFFFFFF, std::vector<uint8_t>(16)),
               ImageError);
}

// Doubling in kRgba7 works on single bytes and wraps: 0x7F becomes 0xFE, but 0x80 becomes 0x00,
// which is why the second pixel has no blue. Both pixels have unequal channels wherever a swapped
// order could hide.
TEST(TextureDecode, DirectColourFormats) {
  // Two pixels per format; the expected colours are red, green, blue.
  struct Case {
    uint8_t format;
    std::vector<uint8_t> data;
    Rgb first, second;
  } cases[] = {
      // First three bytes doubled become blue, green, red; the fourth is dropped.
      {kRgba7,
       {0x10, 0x20, 0x7F, 0x55, 0x80, 0x01, 0x00, 0xFF},
       {0xFE, 0x40, 0x20},
       {0x00, 0x02, 0x00}},
      // The high byte of each word becomes blue, green, red.
      {kRgb16,
       {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0xFF, 0x01, 0xFF, 0x02, 0xFF, 0x03},
       {0xCC, 0xBB, 0xAA},
       {0x03, 0x02, 0x01}},
      {kRgb8, {1, 2, 3, 4, 5, 6}, {3, 2, 1}, {6, 5, 4}},
      {kRgba8, {1, 2, 3, 99, 4, 5, 6, 99}, {3, 2, 1}, {6, 5, 4}},
  };
  for (const auto& c : cases) {
    Bitmap b = DecodeTexturePixels(c.format, 2, 1, c.data);
    ASSERT_EQ(b.Format(), PixelFormat::Bits24) << int(c.format);
    EXPECT_EQ(b.Pixel(0, 0), c.first) << int(c.format);
    EXPECT_EQ(b.Pixel(1, 0), c.second) << int(c.format);
  }
}

TEST(TextureDecode, P8RowsTopDownWithPalette) {
  std::vector<uint8_t> data(256 * 256);
  // The value depends on the row as well as the column, so a picture read upside down would fail.
  // At column 3, row 200 holds 200 + 5 = 205, while row 55, its mirror, holds 55 + 6 = 61.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 256 + i % 7);
  Palette palette(256);
  palette[5] = Rgb{10, 20, 30};
  Bitmap b = DecodeTexturePixels(kP8, 256, 256, data, &palette);
  ASSERT_EQ(b.Format(), PixelFormat::Bits8);
  ASSERT_EQ(b.Colors().size(), 256u);
  EXPECT_EQ(b.Colors()[5], (Rgb{10, 20, 30}));
  for (int x = 0; x < 256; ++x) EXPECT_EQ(b.Index(x, 0), data[x]);  // row 0 = first 256 bytes
  EXPECT_EQ(b.Index(3, 200), data[200 * 256 + 3]);

  // Without a palette the indices are kept and the bitmap still gets 256 entries, all black.
  Bitmap noPalette = DecodeTexturePixels(kP8, 2, 1, std::vector<uint8_t>{5, 6});
  EXPECT_EQ(noPalette.Colors().size(), 256u);
  EXPECT_EQ(noPalette.Pixel(0, 0), Rgb{});  // black default palette
}

// The end colours widen 5:6:5 by repeating their top bits, as graphics hardware does: white
// stays white and each channel reaches 0 and 255, in every block format.
TEST(TextureDecode, EndColoursReachEveryChannelsExtremes) {
  // A 5-bit channel v becomes v * 8 + v / 4 and a 6-bit one v * 4 + v / 16. For 0x8410 red is 16,
  // giving 128 + 4 = 132, and green is 32, giving 128 + 2 = 130.
  struct Case {
    uint16_t color;
    Rgb expected;
  } cases[] = {
      {0xFFFF, {255, 255, 255}}, {0x0000, {0, 0, 0}},       {0xF800, {255, 0, 0}},
      {0x07E0, {0, 255, 0}},     {0x001F, {0, 0, 255}},     {0x07FF, {0, 255, 255}},
      {0xFFE0, {255, 255, 0}},   {0xF81F, {255, 0, 255}},   {0x0821, {8, 4, 8}},
      {0x8410, {132, 130, 132}}, {0x7BEF, {123, 125, 123}},
  };
  for (const auto& c : cases)
    for (uint8_t format : {kDxt1, kDxt5, kBlock16}) {
      std::vector<uint8_t> data;
      // The 16-byte formats have 8 bytes in front of the colour block; DXT1 starts with the
      // colours at once.
      if (format != kDxt1) data.assign(8, 0);
      const auto block = ColorBlock(c.color, c.color, {0, 0, 0, 0});
      data.insert(data.end(), block.begin(), block.end());
      const Bitmap b = DecodeTexturePixels(format, 4, 4, data);
      EXPECT_EQ(b.Pixel(0, 0), c.expected) << std::hex << c.color << " format " << int(format);
      EXPECT_EQ(b.Pixel(3, 3), c.expected) << std::hex << c.color << " format " << int(format);
    }
}

// Four-colour mode puts two colours at the thirds: (2 * 255 + 0) / 3 = 0xAA and 255 / 3 = 0x55.
// Three-colour mode has one halfway colour, 255 / 2 = 0x7F rounded down, and black. Only DXT1
// chooses by comparing c0 with c1; the other two use four colours whatever their order.
TEST(TextureDecode, DxtColourModes) {
  const Rgb red{0xFF, 0, 0}, blue{0, 0, 0xFF};
  // Row 0: indices 0, 1, 2, 3 from the lowest bits up.
  const std::vector<uint8_t> rows = {0b11100100, 0, 0, 0};
  struct Case {
    const char* what;
    uint8_t format;
    uint16_t c0, c1;
    Rgb c2, c3;
  } cases[] = {
      {"c0 > c1: four colours", kDxt1, 0xF800, 0x001F, {0xAA, 0, 0x55}, {0x55, 0, 0xAA}},
      {"c0 < c1: halfway and black", kDxt1, 0x001F, 0xF800, {0x7F, 0, 0x7F}, {0, 0, 0}},
      {"c0 == c1: three-colour mode", kDxt1, 0xF800, 0xF800, {0xFF, 0, 0}, {0, 0, 0}},
      {"format 7 always four colours", kDxt5, 0xF800, 0xF800, {0xFF, 0, 0}, {0xFF, 0, 0}},
      {"format 8 c0 < c1 four colours", kBlock16, 0x001F, 0xF800, {0x55, 0, 0xAA}, {0xAA, 0, 0x55}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data;
    if (c.format != kDxt1) data.assign(8, 0xEE);  // alpha block, skipped
    auto block = ColorBlock(c.c0, c.c1, rows);
    data.insert(data.end(), block.begin(), block.end());
    Bitmap b = DecodeTexturePixels(c.format, 4, 4, data);
    EXPECT_EQ(b.Pixel(0, 0), c.c0 == 0xF800 ? red : blue) << c.what;
    EXPECT_EQ(b.Pixel(1, 0), c.c1 == 0xF800 ? red : blue) << c.what;
    EXPECT_EQ(b.Pixel(2, 0), c.c2) << c.what;
    EXPECT_EQ(b.Pixel(3, 0), c.c3) << c.what;
    EXPECT_EQ(b.Pixel(0, 1), b.Pixel(0, 0)) << c.what;  // index 0 on the other rows
  }
}

// A DXT5 alpha block: end values a0, a1, then sixteen 3-bit indices, pixel 0 lowest.
std::vector<uint8_t> AlphaBlock(uint8_t a0, uint8_t a1, const std::vector<int>& indices) {
  uint64_t bits = 0;
  // Sixteen indices of 3 bits fill 48 bits, the 6 bytes written below from the lowest up. An index
  // can cross a byte border: number 5 takes bits 15 to 17. Values must stay within 0 to 7, or they
  // spill into the next pixel.
  for (size_t i = 0; i < indices.size(); ++i) bits |= static_cast<uint64_t>(indices[i]) << (3 * i);
  std::vector<uint8_t> b = {a0, a1};
  for (int i = 0; i < 6; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}

// With a0 > a1 the steps are sevenths: index 2 is (6 * 210 + 0) / 7 = 180. Otherwise they are
// fifths, index 2 being (4 * 0 + 250) / 5 = 50, and indices 6 and 7 mean 0 and 255. The pixels run
// through the indices forwards and then backwards, so pixel i and pixel 15 - i must agree.
TEST(TextureDecode, Format7AlphaIsInterpolatedAsDxt5) {
  struct Case {
    const char* what;
    uint8_t a0, a1;
    std::vector<uint8_t> values;  // of indices 0..7
  } cases[] = {
      {"a0 > a1: six between", 210, 0, {210, 0, 180, 150, 120, 90, 60, 30}},
      {"a0 <= a1: four between, then 0 and 255", 0, 250, {0, 250, 50, 100, 150, 200, 0, 255}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data =
        AlphaBlock(c.a0, c.a1, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0});
    const auto colours = ColorBlock(0xF800, 0, {0, 0, 0, 0});
    data.insert(data.end(), colours.begin(), colours.end());
    const std::vector<uint8_t> alpha = DecodeTextureAlpha(kDxt5, 4, 4, data);
    ASSERT_EQ(alpha.size(), 16u) << c.what;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(alpha[static_cast<size_t>(i)], c.values[static_cast<size_t>(i)])
          << c.what << " " << i;
      EXPECT_EQ(alpha[static_cast<size_t>(15 - i)], c.values[static_cast<size_t>(i)]) << c.what;
    }
    // The colours are read as before.
    EXPECT_EQ(DecodeTexturePixels(kDxt5, 4, 4, data).Pixel(3, 3), (Rgb{0xFF, 0, 0})) << c.what;
    // A 2x2 level takes the block's top-left corner.
    EXPECT_EQ(DecodeTextureAlpha(kDxt5, 2, 2, data),
              (std::vector<uint8_t>{c.values[0], c.values[1], c.values[4], c.values[5]}))
        << c.what;
    // Other formats carry no alpha the reader knows.
    EXPECT_TRUE(DecodeTextureAlpha(kBlock16, 4, 4, data).empty());
    EXPECT_TRUE(DecodeTextureAlpha(kDxt1, 4, 4, colours).empty());
  }
  // One byte short of the single 16-byte block.
  EXPECT_THROW(DecodeTextureAlpha(kDxt5, 4, 4, std::vector<uint8_t>(15)), ReadError);
}

TEST(TextureDecode, DxtBlockOrderAndSmallLevels) {
  // 8x4: two blocks side by side, left red, right blue; every pixel index 0.
  auto left = ColorBlock(0xF800, 0, {0, 0, 0, 0});
  auto right = ColorBlock(0x001F, 0, {0, 0, 0, 0});
  std::vector<uint8_t> data = left;
  data.insert(data.end(), right.begin(), right.end());
  // Pixel (3,3) is the last of the left block and (4,0) the first of the right one, so the checks
  // fail if blocks are placed wrongly or data is read row by row across the picture.
  Bitmap wide = DecodeTexturePixels(kDxt1, 8, 4, data);
  EXPECT_EQ(wide.Pixel(3, 3), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(wide.Pixel(4, 0), (Rgb{0, 0, 0xFF}));

  // 2x2 is exactly one block; only its top-left 2x2 pixels are used.
  auto block = ColorBlock(0xF800, 0x001F, {0b0100, 0b0001, 0xFF, 0xFF});
  // The lowest two bits belong to the leftmost pixel: 0b0100 gives indices 0, 1 and 0b0001 gives
  // 1, 0, a red and blue checkerboard. The 0xFF rows lie outside the 2x2 picture and must not
  // show.
  Bitmap small = DecodeTexturePixels(kDxt1, 2, 2, block);
  ASSERT_EQ(small.Width(), 2);
  ASSERT_EQ(small.Height(), 2);
  EXPECT_EQ(small.Pixel(0, 0), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(small.Pixel(1, 0), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(small.Pixel(0, 1), (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(small.Pixel(1, 1), (Rgb{0xFF, 0, 0}));
}

// All rows but the last have exactly one byte less than needed, for example 4 * 4 * 6 - 1 = 95 for
// kRgb16. The last has no data at all for a 1x1 level, which still needs a whole block.
TEST(TextureDecode, ShortDataFailsBeforeDecoding) {
  struct Case {
    uint8_t format;
    int width, height;
    size_t have;
  } cases[] = {
      {kP8, 16, 16, 255}, {kRgba7, 4, 4, 63}, {kRgb16, 4, 4, 95}, {kRgb8, 4, 4, 47},
      {kRgba8, 4, 4, 63}, {kDxt1, 8, 8, 31},  {kDxt5, 4, 4, 15},  {kBlock16, 1, 1, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.have);
    try {
      DecodeTexturePixels(c.format, c.width, c.height, data);
      ADD_FAILURE() << "format " << int(c.format) << " decoded from too few bytes";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
  }
  // A hostile size is refused without allocating it.
  EXPECT_THROW(DecodeTexturePixels(kRgb8, 4096, 4096, std::vector<uint8_t>(16)), ReadError);
  // Past the game's 4096 x 4096, refused from the size alone.
  EXPECT_THROW(DecodeTexturePixels(kDxt1, 8192, 8192, std::vector<uint8_t>(16)), ImageError);
  // A negative side, and one side that alone exceeds the limit although the pixel count is small.
  // The data would be too short for the second as well, so ImageError shows that the size is
  // checked before the data.
  EXPECT_THROW(DecodeTexturePixels(kP8, -1, 4, std::vector<uint8_t>(16)), ImageError);
  EXPECT_THROW(DecodeTexturePixels(kDxt1, 100000, 1, std::vector<uint8_t>(16)), ImageError);
}

// An undecodable format is not an error: the result is an empty bitmap, even though no data was
// given.
TEST(TextureDecode, UndecodedFormatsGiveNoPicture) {
  for (uint8_t format : {kNoData, uint8_t{9}, uint8_t{200}})
    EXPECT_TRUE(DecodeTexturePixels(format, 64, 64, {}).Empty()) << int(format);
}

// Entries are four bytes, red, green, blue and a fourth that is dropped. The palette has 256
// entries whatever the input length: short input is filled up with black, and of 300 entries the
// surplus is cut off.
TEST(TextureDecode, BitmapPaletteFromEntries) {
  std::vector<uint8_t> entries = {1, 2, 3, 0xFF, 4, 5, 6, 0x80};
  Palette p = MakeBitmapPalette(entries);
  ASSERT_EQ(p.size(), 256u);
  EXPECT_EQ(p[0], (Rgb{1, 2, 3}));
  EXPECT_EQ(p[1], (Rgb{4, 5, 6}));
  EXPECT_EQ(p[2], Rgb{});  // missing entries are black
  EXPECT_EQ(p[255], Rgb{});

  std::vector<uint8_t> many(300 * 4, 7);
  EXPECT_EQ(MakeBitmapPalette(many).size(), 256u);
}

// The holes are the pixels of entry 0's colour when the project reads the picture again: no
// pixel that shows may have it, black and magenta ones included.
TEST(TextureDecode, PictureWithHolesGivesTheHolesAColourOfTheirOwn) {
  // Black and magenta are likely picks for a hole colour, so each takes a turn as the colour of
  // the odd pixels that show.
  for (const Rgb shown : {Rgb{0, 0, 0}, Rgb{255, 0, 255}}) {
    Bitmap picture(4, 4, PixelFormat::Bits24);
    std::vector<uint8_t> alpha(16, 255);
    for (int i = 0; i < 16; ++i)
      picture.SetPixel(i % 4, i / 4, i % 2 ? shown : Rgb{static_cast<uint8_t>(i * 9), 40, 80});
    // Pixel 5 has the shown colour and pixel 6 one found nowhere else. The other odd pixels still
    // show, so entry 0 may not take over the colour of pixel 5.
    alpha[5] = alpha[6] = 0;
    const Bitmap out = PictureWithHoles(picture, alpha);
    ASSERT_TRUE(out.IsPaletted());
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(out.Index(i % 4, i / 4) == 0, alpha[static_cast<size_t>(i)] == 0) << i;
      if (alpha[static_cast<size_t>(i)] != 0) {
        EXPECT_EQ(out.Pixel(i % 4, i / 4), picture.Pixel(i % 4, i / 4)) << i;
        // Comparing indices is not enough: a second palette entry with the colour of entry 0 would
        // have another index, yet turn into a hole when holes are found by colour.
        EXPECT_NE(out.Pixel(i % 4, i / 4), out.Colors()[0]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace korvane
