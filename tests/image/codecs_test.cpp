// The own picture readers (BMP, PCX, TGA, PNM) on small files built here byte by byte, so the
// bytes that matter show; hostile headers end in ImageError.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/image_io.h"
#include "image_checks.h"

namespace korvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ExpectImageError;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::Row;
using test::RowColours;

// Little-endian appenders.
void U8(Bytes& b, unsigned v) {
  // The cast keeps the low eight bits, so a larger value is cut to its last byte without an error.
  b.push_back(static_cast<uint8_t>(v));
}
// Low byte first: 0x7C00 is stored as 00 7C. Bits above the sixteenth are dropped, so a wider
// value wraps.
void U16(Bytes& b, unsigned v) {
  U8(b, v & 0xFF);
  U8(b, (v >> 8) & 0xFF);
}
// The low half goes first, and each half is already below 65536 when U16 gets it, so nothing is
// lost.
void U32(Bytes& b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}
// A braced list rejects narrowing: a uint8_t widens to unsigned silently, but an int variable
// needs a cast at the call.
void Append(Bytes& b, std::initializer_list<unsigned> values) {
  for (unsigned v : values) U8(b, v);
}
// Adds the characters alone, without a length or a closing zero; a format that needs a length has
// to write it itself, as BuildTga does.
void Append(Bytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
}

// ---------------------------------------------------------------- BMP

struct BmpShape {
  // Tests fill these shapes with designated initialisers, which must follow the order of
  // declaration, so moving a field breaks the tests that name it. The values are written as given
  // and need not agree with each other; that is how the damaged files are made.
  int32_t Width = 1;
  int32_t Height = 1;  // negative: top-down
  int Bits = 24;
  uint32_t Compression = 0;
  uint32_t HeaderSize = 40;  // 12 (OS/2 core), 40, 124 (masks inside)
  std::vector<Rgb> Palette = {};
  // Written to the header independently of Palette.size(), so a test can claim 256 colours and
  // supply two.
  uint32_t ColorsUsed = 0;
  std::vector<uint32_t> Masks = {};  // after a 40-byte header, or inside a longer one
  // Rows must already carry their padding to a multiple of four bytes, in file order; BuildBmp
  // adds none.
  Bytes Pixels = {};                 // exactly as stored
  int64_t OffBits = -1;              // -1: right after the palette
};

// Builds the info header, masks and palette first, because the file header in front of them stores
// the pixel offset and the total size, which depend on their length. Nothing is validated:
// HeaderSize 13 still gets a 40-byte body that merely claims 13.
Bytes BuildBmp(const BmpShape& s) {
  Bytes h;
  U32(h, s.HeaderSize);
  if (s.HeaderSize == 12) {
    // The core header has 16-bit sizes, so a negative or larger value would lose its upper half
    // here.
    U16(h, s.Width);
    U16(h, s.Height);
    U16(h, 1);
    U16(h, s.Bits);
  } else {
    U32(h, static_cast<uint32_t>(s.Width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF and
    // stays a top-down mark for the reader.
    U32(h, static_cast<uint32_t>(s.Height));
    U16(h, 1);
    U16(h, s.Bits);
    U32(h, s.Compression);
    U32(h, static_cast<uint32_t>(s.Pixels.size()));
    U32(h, 2835);
    U32(h, 2835);
    U32(h, s.ColorsUsed);
    U32(h, 0);
    // The size field itself is already in h, so h.size() compares directly with HeaderSize. For
    // 124 the loop adds 21 words: the masks first, then zeros. With a 40-byte header the masks
    // follow it instead and push the palette back.
    if (s.HeaderSize > 40)
      for (size_t i = 0; h.size() < s.HeaderSize; ++i) U32(h, i < s.Masks.size() ? s.Masks[i] : 0);
    else
      for (uint32_t m : s.Masks) U32(h, m);
  }
  for (Rgb c : s.Palette) {
    Append(h, {c.B, c.G, c.R});
    // Entries are four bytes long after the newer headers and three after the core header; a wrong
    // stride would shift each colour after the first.
    if (s.HeaderSize != 12) U8(h, 0);
  }
  Bytes file = {'B', 'M'};
  // 14 is the length of the file header: two letters and three 32-bit fields. A plain 24-bit
  // picture therefore has its pixels at 14 + 40 = 54.
  uint32_t offBits =
      s.OffBits >= 0 ? static_cast<uint32_t>(s.OffBits) : static_cast<uint32_t>(14 + h.size());
  // Counts the bytes really written, even when OffBits points somewhere else.
  U32(file, static_cast<uint32_t>(14 + h.size() + s.Pixels.size()));
  U32(file, 0);
  U32(file, offBits);
  file.insert(file.end(), h.begin(), h.end());
  file.insert(file.end(), s.Pixels.begin(), s.Pixels.end());
  return file;
}

TEST(BmpReader, PalettedDepthsBecomeEightBitWithTheirPalette) {
  struct Case {
    const char* Name;
    BmpShape Shape;
    std::vector<std::vector<uint8_t>> Rows;  // top to bottom
  };
  // Stored rows fill up to four bytes: three 1-bit pixels take one byte and three pads, three
  // 8-bit pixels take three and one. In the 4-bit case 0x01 0x20 splits into 0, 1, 2 and a spare
  // nibble; it is stored first, so it is the bottom row.
  std::vector<Case> cases = {
      // 1 bit, 3x2, bottom-up: the second stored row is the top one.
      {"1 bit",
       {.Width = 3,
        .Height = 2,
        .Bits = 1,
        .Palette = {kRed, kBlue},
        .Pixels = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
       {{0, 1, 0}, {1, 0, 1}}},
      // 4 bits, 3x2, high nibble first.
      {"4 bits",
       {.Width = 3,
        .Height = 2,
        .Bits = 4,
        .Palette = {kRed, kGreen, kBlue},
        .Pixels = {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0}},
       {{2, 1, 0}, {0, 1, 2}}},
      // 8 bits, top-down, three colours used, rows padded to 4 bytes.
      {"8 bits top-down",
       {.Width = 3,
        .Height = -2,
        .Bits = 8,
        .Palette = {kRed, kGreen, kBlue},
        .ColorsUsed = 3,
        .Pixels = {0, 1, 2, 0, 2, 2, 1, 0}},
       {{0, 1, 2}, {2, 2, 1}}},
      // OS/2 core header: 16-bit sizes, 3-byte palette entries.
      {"OS/2 core 8 bits",
       {.Width = 2,
        .Height = 1,
        .Bits = 8,
        .HeaderSize = 12,
        .Palette = std::vector<Rgb>(256, kGreen),
        .Pixels = {7, 9, 0, 0}},
       {{7, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image = DecodeImage(BuildBmp(c.Shape), ImageFormat::Bmp);
    ASSERT_EQ(image.Format(), PixelFormat::Bits8);
    // Stops the test before c.Rows[y] could be read out of range, and shows that a stored height
    // of -2 comes back as 2.
    ASSERT_EQ(image.Height(), static_cast<int>(c.Rows.size()));
    for (int y = 0; y < image.Height(); ++y) EXPECT_EQ(Row(image, y), c.Rows[y]) << "row " << y;
    // Has to hold before entry 255 is read below, whatever number of colours the file supplied.
    ASSERT_EQ(image.Colors().size(), 256u);  // padded with black
    for (size_t i = 0; i < c.Shape.Palette.size(); ++i)
      EXPECT_EQ(image.Colors()[i], c.Shape.Palette[i]);
    // Just the core case brings 256 colours and so reaches the last entry; the shorter palettes
    // must leave it black.
    EXPECT_EQ(image.Colors()[255], c.Shape.Palette.size() == 256 ? kGreen : kBlack);
  }
}

TEST(BmpReader, DirectColourDepthsBecomeBgr) {
  struct Case {
    const char* Name;
    BmpShape Shape;
    std::vector<Rgb> Pixels;  // one row
  };
  // Channels are stretched to 0..255: in 0x4210 each holds 16 of 31, and 16 * 255 / 31 rounds to
  // 132. The V5 pixel reads as 0x8040000F, low byte first: red 0x80, green 0x40, and blue 15 of
  // 15, which becomes 255.
  std::vector<Case> cases = {
      {"24 bits, padded row",
       {.Width = 1, .Height = 1, .Bits = 24, .Pixels = {0x30, 0x20, 0x10, 0}},
       {{0x10, 0x20, 0x30}}},
      // 5-5-5 without bit fields: 0x7C00 red, 0x03E0 green, 0x001F blue, 0x4210 mid grey.
      {"16 bits 5-5-5",
       {.Width = 4,
        .Height = 1,
        .Bits = 16,
        .Pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42}},
       {kRed, kGreen, kBlue, {132, 132, 132}}},
      {"16 bits 5-6-5 bit fields",
       {.Width = 2,
        .Height = 1,
        .Bits = 16,
        .Compression = 3,
        .Masks = {0xF800, 0x07E0, 0x001F},
        .Pixels = {0xE0, 0x07, 0x00, 0xF8}},
       {kGreen, kRed}},
      {"32 bits, alpha dropped",
       {.Width = 1, .Height = 1, .Bits = 32, .Pixels = {0x33, 0x22, 0x11, 0x80}},
       {{0x11, 0x22, 0x33}}},
      // Bit fields inside a V5 header: red in the top byte, 4-bit blue.
      {"32 bits V5 bit fields",
       {.Width = 1,
        .Height = 1,
        .Bits = 32,
        .Compression = 3,
        .HeaderSize = 124,
        .Masks = {0xFF000000, 0x00FF0000, 0x0000000F},
        .Pixels = {0x0F, 0x00, 0x40, 0x80}},
       {{0x80, 0x40, 0xFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image = DecodeImage(BuildBmp(c.Shape), ImageFormat::Bmp);
    ASSERT_EQ(image.Format(), PixelFormat::Bits24);
    // Row 0 is the whole picture here, as each case is one row high.
    EXPECT_EQ(RowColours(image, 0), c.Pixels);
  }
}

TEST(BmpReader, Rle8RunsAbsoluteRunsDeltaEndOfLineAndEnd) {
  // 4x3, bottom-up. Stored rows from the bottom:
  //   run 3x1, end of line;
  //   absolute 4,5,6 (odd: one pad byte), end of line;
  //   delta +2, run 2x9, end of bitmap.
  BmpShape s{.Width = 4,
             .Height = 3,
             .Bits = 8,
             .Compression = 1,
             .Palette = {kRed, kGreen},
             .Pixels = {3, 1, 0, 0, 0, 3, 4, 5, 6, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1}};
  // Pixels that the stream skips stay 0: the fourth of the two lower rows, and the two that the
  // delta jumps over in the top row. The delta 2, 0 moves right by two and up by none, so the run
  // of 9s lands in columns 2 and 3.
  Bitmap image = DecodeImage(BuildBmp(s), ImageFormat::Bmp);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{0, 0, 9, 9}));
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{4, 5, 6, 0}));
  EXPECT_EQ(Row(image, 2), (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST(BmpReader, Rle4NibbleRunsAndAbsoluteRun) {
  // 5x2: bottom row a run of 5 alternating 1,2; top row absolute 3,4,5 (two bytes, no pad).
  BmpShape s{.Width = 5,
             .Height = 2,
             .Bits = 4,
             .Compression = 2,
             .Palette = {kRed, kGreen, kBlue},
             .Pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}};
  // A run repeats its two nibbles in turn, high one first, so 0x12 over five pixels ends on 1. The
  // absolute run of three takes 0x34 0x50, whose last nibble is unused; two bytes are an even
  // count, hence no pad.
  Bitmap image = DecodeImage(BuildBmp(s), ImageFormat::Bmp);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{3, 4, 5, 0, 0}));
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{1, 2, 1, 2, 1}));
}

TEST(BmpReader, RleThatOverrunsTheBitmapIsClipped) {
  // 2x1: a run of 255, a delta far below the picture, then more runs: nothing is written
  // outside, and the delta ends the picture.
  BmpShape s{.Width = 2,
             .Height = 1,
             .Bits = 8,
             .Compression = 1,
             .Pixels = {255, 7, 0, 2, 200, 200, 255, 8, 0, 1}};
  // The run of 255 has room for two pixels. The later run of 8s must not reach them, so both still
  // read 7.
  Bitmap image = DecodeImage(BuildBmp(s), ImageFormat::Bmp);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{7, 7}));
}

// A texture is refused from its header past the game's 4096 x 4096; the image commands keep
// the general limit.
TEST(ImageLimits, TexturesStopAtTheGamesLimit) {
  // No pixels are supplied, so the size error below can come only from the header, before the
  // pixel data is missed.
  Bytes big = BuildBmp({.Width = 8192, .Height = 8192, .Bits = 8});
  // Caught by hand because the exact text matters, with the size in it; EXPECT_THROW would check
  // just the type.
  try {
    DecodeImage(big, ImageFormat::Bmp, kTextureLimits);
    ADD_FAILURE() << "accepted";
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "BMP picture too large (8192x8192)");
  }
  // The same bytes under the default limits pass the size check and fail later, on the missing
  // pixels.
  EXPECT_THROW(DecodeImage(big, ImageFormat::Bmp), TruncatedImageError);  // within the limit
  // The limit is inclusive: 4096 itself is accepted. A row of 4096 bytes is a multiple of four and
  // needs no padding.
  Bytes edge = BuildBmp({.Width = 4096, .Height = 1, .Bits = 8, .Pixels = Bytes(4096, 3)});
  EXPECT_EQ(DecodeImage(edge, ImageFormat::Bmp, kTextureLimits).Width(), 4096);
}

TEST(BmpReader, HostileAndDamagedFilesGiveClearErrors) {
  struct Case {
    const char* Name;
    Bytes File;
    const char* Message;
  };
  auto bmp = [](BmpShape s) { return BuildBmp(s); };
  // Two 24-bit pixels take six bytes, padded to eight, so two rows make 16. The file is 70 bytes
  // long, and the two cut copies are made from it.
  Bytes valid = bmp({.Width = 2, .Height = 2, .Bits = 24, .Pixels = Bytes(16, 0)});
  // Ends 16 bytes into the 40-byte info header.
  Bytes cutHeader(valid.begin(), valid.begin() + 30);
  // Leaves 11 of the 16 pixel bytes, so the second stored row is incomplete.
  Bytes cutPixels(valid.begin(), valid.end() - 5);
  // Most damage is a claim that the bytes don't back. INT32_MIN is here because its positive value
  // doesn't fit in 32 bits, so a plain negation would overflow. The palette case claims 256
  // entries, 1024 bytes, and has eight. The absolute run promises 200 pixels with two behind it,
  // and the last case stops after an end of line with rows still unfilled. A message like "too
  // large" is just part of the full text.
  std::vector<Case> cases = {
      {"not a bitmap", {'X', 'Y', 0, 0}, "Not a Windows bitmap"},
      {"empty", {}, "Not a Windows bitmap"},
      {"header cut short", cutHeader, "Truncated BMP file"},
      {"pixels cut short", cutPixels, "Truncated BMP file"},
      {"header size 13", bmp({.HeaderSize = 13}), "Unsupported BMP header size 13"},
      {"huge width", bmp({.Width = 100000, .Height = 1, .Pixels = Bytes(4, 0)}),
       "BMP picture too large (100000x1)"},
      {"huge area", bmp({.Width = 16384, .Height = 16384, .Bits = 8}), "too large"},
      {"most negative height", bmp({.Width = 1, .Height = INT32_MIN}), "too large"},
      {"zero width", bmp({.Width = 0, .Height = 1}), "Invalid BMP picture size 0x1"},
      {"JPEG inside", bmp({.Compression = 4}), "Unsupported BMP compression 4"},
      {"2 bits", bmp({.Bits = 2}), "Unsupported BMP bit depth 2"},
      {"RLE8 at 24 bits", bmp({.Compression = 1}),
       "Invalid BMP compression 1 for 24 bits per pixel"},
      {"palette count beyond the file",
       bmp({.Width = 1,
            .Height = 1,
            .Bits = 8,
            .Palette = {kRed, kGreen},
            .ColorsUsed = 256,
            .OffBits = 14 + 40 + 1024}),
       "BMP palette runs past the end of the file"},
      {"pixels beyond the file",
       bmp({.Width = 1, .Height = 1, .Bits = 24, .Pixels = {1, 2, 3, 4}, .OffBits = 5000}),
       "Truncated BMP file"},
      {"RLE absolute run off the end",
       bmp({.Width = 4, .Height = 4, .Bits = 8, .Compression = 1, .Pixels = {0, 200, 1, 2}}),
       "Truncated BMP file"},
      {"RLE without its end",
       bmp({.Width = 4, .Height = 4, .Bits = 8, .Compression = 1, .Pixels = {2, 1, 0, 0}}),
       "Truncated BMP file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectImageError(c.File, ImageFormat::Bmp, c.Message);
  }
}

// ---------------------------------------------------------------- PCX

struct PcxShape {
  // The defaults make a header for one 8-bit pixel with no data behind it, enough for the tests
  // that fail before reading pixels.
  uint8_t Version = 5;
  int Bits = 8;
  int Planes = 1;
  int Width = 1;
  int Height = 1;
  // Unpacked bytes for one plane of one line; a line holds Planes times as many. It is set apart
  // from Width so that a test can make it too short or add padding.
  int BytesPerLine = 2;
  std::vector<Rgb> HeaderPalette = {};  // up to 16
  Bytes Data = {};                      // encoded scan lines
  std::vector<Rgb> EndPalette = {};     // 256 entries after 0x0C, or none
};

// Writes the header fields in file order, pads to 128 bytes, then adds the scan lines as given.
// The caller encodes the runs, and the end palette must come last in the file.
Bytes BuildPcx(const PcxShape& s) {
  Bytes b;
  Append(b, {0x0A, s.Version, 1, static_cast<unsigned>(s.Bits)});
  U16(b, 10);  // xMin, yMin not zero: the size is max - min + 1
  U16(b, 20);
  U16(b, 10 + s.Width - 1);
  U16(b, 20 + s.Height - 1);
  U16(b, 72);
  U16(b, 72);
  // The sixteen slots are written even when fewer colours are given, because the plane count and
  // line length have fixed places after them.
  for (int i = 0; i < 16; ++i) {
    Rgb c = i < static_cast<int>(s.HeaderPalette.size()) ? s.HeaderPalette[i] : Rgb{};
    Append(b, {c.R, c.G, c.B});
  }
  U8(b, 0);
  U8(b, s.Planes);
  U16(b, s.BytesPerLine);
  U16(b, 1);
  // The fields above take 70 bytes; the zeros bring the data to its fixed start at 128.
  b.resize(128, 0);
  b.insert(b.end(), s.Data.begin(), s.Data.end());
  if (!s.EndPalette.empty()) {
    // The marker and 256 three-byte colours form the last 769 bytes.
    U8(b, 0x0C);
    for (Rgb c : s.EndPalette) Append(b, {c.R, c.G, c.B});
  }
  return b;
}

TEST(PcxReader, EightBitWithEndPaletteAndRuns) {
  std::vector<Rgb> palette(256, kBlack);
  palette[5] = kRed;
  palette[0xC7] = kGreen;
  // 3x2, 4 bytes per line. Top row: a run of three 5s, then a literal pad byte. Bottom row: a
  // one-byte run for 0xC7 (too big for a literal), literals 1 and 2, a pad.
  PcxShape s{.Width = 3,
             .Height = 2,
             .BytesPerLine = 4,
             .Data = {0xC3, 5, 0, 0xC1, 0xC7, 1, 2, 0},
             .EndPalette = palette};
  // A byte with its two top bits set is a run count in the low six bits: 0xC3 means three times
  // the next byte. That is why the pixel value 0xC7 needs the pair 0xC1 0xC7. The fourth byte of
  // each line is padding and must not show up in the rows.
  Bitmap image = DecodeImage(BuildPcx(s), ImageFormat::Pcx);
  ASSERT_EQ(image.Format(), PixelFormat::Bits8);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{5, 5, 5}));
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{0xC7, 1, 2}));
  EXPECT_EQ(image.Colors()[5], kRed);
  EXPECT_EQ(image.Colors()[0xC7], kGreen);
}

TEST(PcxReader, TwentyFourBitThreePlanesAndRunsAcrossLines) {
  // 2x2, planes red, green, blue per line. The last byte of the first line and the first of
  // the second come from one run of two 0x60s.
  PcxShape s{.Planes = 3,
             .Width = 2,
             .Height = 2,
             .BytesPerLine = 2,
             .Data = {0x10, 0x20, 0x30, 0x40, 0x50, 0xC2, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65}};
  // A line is three planes of two bytes. The first unpacks to red 10 20, green 30 40, blue 50 60
  // in hex, so its first pixel is 10, 30, 50. A decoder that dropped the rest of a run at the line
  // end would lose the second line's first red.
  Bitmap image = DecodeImage(BuildPcx(s), ImageFormat::Pcx);
  ASSERT_EQ(image.Format(), PixelFormat::Bits24);
  EXPECT_EQ(RowColours(image, 0), (std::vector<Rgb>{{0x10, 0x30, 0x50}, {0x20, 0x40, 0x60}}));
  EXPECT_EQ(RowColours(image, 1), (std::vector<Rgb>{{0x60, 0x62, 0x64}, {0x61, 0x63, 0x65}}));
}

TEST(PcxReader, OldSixteenColourAndMonochromeKinds) {
  std::vector<Rgb> header(16, kBlack);
  header[5] = kRed;
  header[10] = kBlue;
  // 1 bit in 4 planes: pixel 0 has planes 0 and 2 set (index 5), pixel 1 planes 1 and 3 (10).
  Bitmap ega = DecodeImage(BuildPcx({.Bits = 1,
                                     .Planes = 4,
                                     .Width = 2,
                                     .BytesPerLine = 1,
                                     .HeaderPalette = header,
                                     .Data = {0x80, 0x40, 0x80, 0x40}}),
                           ImageFormat::Pcx);
  // Plane 0 gives the lowest bit of the index: 1 + 4 = 5 and 2 + 8 = 10. The leftmost pixel is the
  // top bit, so 0x80 sets pixel 0 and 0x40 pixel 1.
  EXPECT_EQ(Row(ega, 0), (std::vector<uint8_t>{5, 10}));
  EXPECT_EQ(ega.Colors()[5], kRed);
  EXPECT_EQ(ega.Colors()[10], kBlue);
  // 4 bits packed in one plane.
  Bitmap packed = DecodeImage(BuildPcx({.Bits = 4,
                                        .Width = 3,
                                        .BytesPerLine = 2,
                                        .HeaderPalette = header,
                                        .Data = {0x5A, 0x50}}),
                              ImageFormat::Pcx);
  // The high nibble comes first and the fourth nibble is spare. Both bytes are below 0xC0, so they
  // count as literals.
  EXPECT_EQ(Row(packed, 0), (std::vector<uint8_t>{5, 10, 5}));
  // 1 bit in one plane: black and white whatever the header says.
  Bitmap mono = DecodeImage(
      BuildPcx(
          {.Bits = 1, .Width = 3, .BytesPerLine = 2, .HeaderPalette = header, .Data = {0xA0, 0}}),
      ImageFormat::Pcx);
  // 0xA0 starts with the bits 1, 0, 1, and a set bit is white. Entries 0 and 1 of this header
  // palette are both black, so using it would fail here.
  EXPECT_EQ(RowColours(mono, 0), (std::vector<Rgb>{kWhite, kBlack, kWhite}));
}

TEST(PcxReader, HostileAndDamagedFilesGiveClearErrors) {
  Bytes notPcx = BuildPcx({});
  notPcx[0] = 0x0B;
  Bytes inverted = BuildPcx({});
  // Byte 8 is the low half of xMax, which was 10 like xMin; the window now runs from 10 to 0.
  inverted[8] = 0;  // xMax below xMin
  Bytes cutHeader = BuildPcx({});
  // Less than half of the 128-byte header is left.
  cutHeader.resize(60);
  struct Case {
    const char* Name;
    Bytes File;
    const char* Message;
  };
  // Five 8-bit pixels can't fit a two-byte line. In the 4000 x 4000 case the data is one run of
  // 63, the longest two bytes can hold, against 16 million pixels. The last case fills its first
  // line with 0xC4 1 and then has a count without a value.
  std::vector<Case> cases = {
      {"not a PCX file", notPcx, "Not a PCX file"},
      {"header cut short", cutHeader, "Truncated PCX file"},
      {"inverted window", inverted, "Invalid PCX picture size"},
      {"line too short", BuildPcx({.Width = 5, .BytesPerLine = 2, .Data = Bytes(10, 1)}),
       "Invalid PCX line length 2"},
      {"2 bits in 3 planes", BuildPcx({.Bits = 2, .Planes = 3}),
       "Unsupported PCX format: 2 bits per pixel in 3 planes"},
      {"huge", BuildPcx({.Width = 16384, .Height = 16384, .BytesPerLine = 16384}), "too large"},
      {"more pixels than the data could hold",
       BuildPcx({.Width = 4000, .Height = 4000, .BytesPerLine = 4000, .Data = {0xFF, 1}}),
       "Truncated PCX file"},
      {"data cut short",
       BuildPcx({.Width = 4, .Height = 2, .BytesPerLine = 4, .Data = {0xC4, 1, 0xC3}}),
       "Truncated PCX file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectImageError(c.File, ImageFormat::Pcx, c.Message);
  }
}

// ---------------------------------------------------------------- TGA

struct TgaShape {
  // The tests use 1 for colour-mapped, 2 for true colour and 3 for grey; adding 8 gives the
  // run-length form, so 9, 10 and 11.
  uint8_t Type = 2;
  uint8_t MapType = 0;
  // Index of the first stored entry: pixel values count from the start of the full map, not from
  // this entry.
  unsigned MapFirst = 0;
  unsigned MapLength = 0;
  unsigned MapBits = 24;
  int Width = 1;
  int Height = 1;
  unsigned Depth = 24;
  uint8_t Descriptor = 0;  // 0x20 top origin, 0x10 right to left
  std::string Id = {};
  Bytes Map = {};
  Bytes Data = {};
};

// Writes the 18-byte header, then id, colour map and pixels in the order the format fixes. The id
// length has one byte, so an id over 255 characters would be misdescribed. Map and Data go in as
// they are, even when they contradict MapLength or the size.
Bytes BuildTga(const TgaShape& s) {
  Bytes b;
  Append(b, {static_cast<unsigned>(s.Id.size()), s.MapType, s.Type});
  U16(b, s.MapFirst);
  U16(b, s.MapLength);
  U8(b, s.MapBits);
  U16(b, 0);
  U16(b, 0);
  U16(b, s.Width);
  U16(b, s.Height);
  U8(b, s.Depth);
  U8(b, s.Descriptor);
  Append(b, s.Id);
  b.insert(b.end(), s.Map.begin(), s.Map.end());
  b.insert(b.end(), s.Data.begin(), s.Data.end());
  return b;
}

TEST(TgaReader, RleColourMappedPacketsRunAcrossRows) {
  // Colour map of two BGR entries starting at index 1. 3x2 from the bottom: a run packet of
  // four 1s (crossing into the second row), then a raw packet 2, 1.
  TgaShape s{.Type = 9,
             .MapType = 1,
             .MapFirst = 1,
             .MapLength = 2,
             .Width = 3,
             .Height = 2,
             .Depth = 8,
             .Id = "id",
             .Map = {0, 0, 255, 255, 0, 0},
             .Data = {0x83, 1, 0x01, 2, 1}};
  // The top bit of a packet byte marks a run and the low seven bits hold the count less one: 0x83
  // is four pixels, 0x01 two raw ones. The two id bytes must be skipped first, or the map would be
  // read from the wrong place.
  Bitmap image = DecodeImage(BuildTga(s), ImageFormat::Tga);
  ASSERT_EQ(image.Format(), PixelFormat::Bits8);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{1, 2, 1}));
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{1, 1, 1}));
  // Index 0 lies before the first stored entry and stays black. The bytes 0, 0, 255 are blue,
  // green, red, so entry 1 is red.
  EXPECT_EQ(image.Colors()[0], kBlack);
  EXPECT_EQ(image.Colors()[1], kRed);
  EXPECT_EQ(image.Colors()[2], kBlue);
}

TEST(TgaReader, GreyBothOriginsAndCompressions) {
  struct Case {
    const char* Name;
    TgaShape Shape;
  };
  // Every case holds the picture {10, 20} over {30, 40}.
  std::vector<Case> cases = {
      {"raw, top origin",
       {.Type = 3,
        .Width = 2,
        .Height = 2,
        .Depth = 8,
        .Descriptor = 0x20,
        .Data = {10, 20, 30, 40}}},
      {"raw, bottom origin",
       {.Type = 3, .Width = 2, .Height = 2, .Depth = 8, .Data = {30, 40, 10, 20}}},
      {"raw, right to left",
       {.Type = 3,
        .Width = 2,
        .Height = 2,
        .Depth = 8,
        .Descriptor = 0x30,
        .Data = {20, 10, 40, 30}}},
      {"RLE, bottom origin",
       {.Type = 11, .Width = 2, .Height = 2, .Depth = 8, .Data = {0x01, 30, 40, 0x01, 10, 20}}},
      {"grey with alpha",
       {.Type = 3,
        .Width = 2,
        .Height = 2,
        .Depth = 16,
        .Descriptor = 0x28,
        .Data = {10, 255, 20, 0, 30, 9, 40, 9}}},
  };
  // With alpha, a grey pixel takes two bytes and the second is dropped, whatever its value.
  // Descriptor 0x28 is the top origin plus eight alpha bits; 0x30 is top origin and right to left
  // together.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image = DecodeImage(BuildTga(c.Shape), ImageFormat::Tga);
    ASSERT_EQ(image.Format(), PixelFormat::Bits8);
    EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{10, 20}));
    EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{30, 40}));
    // Grey pictures get a palette in which entry i is the grey i, so the pixel value 40 also shows
    // as 40.
    EXPECT_EQ(image.Colors()[40], (Rgb{40, 40, 40}));
  }
}

TEST(TgaReader, TrueColourDepths) {
  struct Case {
    const char* Name;
    TgaShape Shape;
    std::vector<Rgb> Pixels;
  };
  // Pixels are stored blue first, so 1, 2, 3 comes back as {3, 2, 1}. In the RLE case 0x82 repeats
  // one three-byte pixel three times; the count is in pixels, not bytes.
  std::vector<Case> cases = {
      {"24 bits", {.Width = 2, .Depth = 24, .Data = {1, 2, 3, 4, 5, 6}}, {{3, 2, 1}, {6, 5, 4}}},
      {"32 bits, alpha dropped",
       {.Width = 1, .Depth = 32, .Descriptor = 8, .Data = {1, 2, 3, 0}},
       {{3, 2, 1}}},
      // 5-5-5: red 0x7C00, green 0x03E0.
      {"16 bits", {.Width = 2, .Depth = 16, .Data = {0x00, 0x7C, 0xE0, 0x03}}, {kRed, kGreen}},
      {"24 bits RLE",
       {.Type = 10, .Width = 3, .Depth = 24, .Data = {0x82, 0, 0, 255}},
       {kRed, kRed, kRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image = DecodeImage(BuildTga(c.Shape), ImageFormat::Tga);
    ASSERT_EQ(image.Format(), PixelFormat::Bits24);
    EXPECT_EQ(RowColours(image, 0), c.Pixels);
  }
}

TEST(TgaReader, HostileAndDamagedFilesGiveClearErrors) {
  struct Case {
    const char* Name;
    Bytes File;
    const char* Message;
  };
  // The map of 200 entries would need 600 bytes and has three. The huge claim is 67 million pixels
  // against one run of 128, so it must fail as truncated. The raw packet 0x03 promises four
  // pixels, twelve bytes, and four follow.
  std::vector<Case> cases = {
      {"too short", {0, 0, 2}, "Not a Targa file"},
      {"bad map type", BuildTga({.MapType = 7}), "Not a Targa file"},
      {"no picture", BuildTga({.Type = 0}), "holds no picture"},
      {"type 32", BuildTga({.Type = 32}), "Unsupported TGA image type 32"},
      {"16-bit indices", BuildTga({.Type = 1, .MapType = 1, .MapLength = 1, .Depth = 16}),
       "Unsupported TGA colour-map index depth 16"},
      {"colour-mapped without a map", BuildTga({.Type = 1, .Depth = 8, .Data = {0}}),
       "without a colour map"},
      {"colour map beyond the file",
       BuildTga({.Type = 1, .MapType = 1, .MapLength = 200, .Depth = 8, .Map = {1, 2, 3}}),
       "TGA colour map runs past the end of the file"},
      {"zero height", BuildTga({.Width = 4, .Height = 0}), "Invalid TGA picture size 4x0"},
      {"huge RLE claim",
       BuildTga({.Type = 10, .Width = 16384, .Height = 4096, .Data = {0xFF, 1, 2, 3}}),
       "Truncated TGA file"},
      {"raw pixels cut short", BuildTga({.Width = 4, .Height = 1, .Data = {1, 2, 3}}),
       "Truncated TGA file"},
      {"RLE packet cut short",
       BuildTga({.Type = 10, .Width = 4, .Height = 1, .Data = {0x03, 1, 2, 3, 4}}),
       "Truncated TGA file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectImageError(c.File, ImageFormat::Tga, c.Message);
  }
}

// ---------------------------------------------------------------- PNM

Bytes Text(const std::string& s) {
  // A zero byte would end the literal early, so tests append binary samples that may hold zeros
  // separately.
  return Bytes(s.begin(), s.end());
}

TEST(PnmReader, BitMapsPlainAndBinary) {
  // Plain digits need no blanks between them; 1 is black.
  Bitmap plain = DecodeImage(Text("P1\n# comment\n3 2\n1 0 1\n010"), ImageFormat::Pnm);
  Bytes raw = Text("P4 10 1\n");
  // Ten pixels need two bytes, top bit first. The second byte supplies pixels 8 and 9, and its
  // last six bits are padding.
  Append(raw, {0b10000000, 0b01000000});
  Bitmap binary = DecodeImage(raw, ImageFormat::Pnm);
  // The rows keep the stored bits; the palette is what makes 0 white and 1 black, in both forms.
  for (const Bitmap* image : {&plain, &binary}) {
    ASSERT_EQ(image->Format(), PixelFormat::Bits8);
    EXPECT_EQ(image->Colors()[0], kWhite);
    EXPECT_EQ(image->Colors()[1], kBlack);
  }
  EXPECT_EQ(Row(plain, 0), (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(Row(plain, 1), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(Row(binary, 0), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(PnmReader, GreyMapsScaleTheirMaximumValue) {
  // maxval 15: 7 -> 7 * 255 / 15 rounded = 119. 16-bit binary samples are big-endian.
  Bitmap plain = DecodeImage(Text("P2 3 1 15 0 15 7"), ImageFormat::Pnm);
  EXPECT_EQ(Row(plain, 0), (std::vector<uint8_t>{0, 255, 119}));
  Bytes wide = Text("P5\n2 1\n65535\n");
  // 0x8000 is 32768 of 65535, or 127.502 on the 0..255 scale, and rounds up to 128. Read low byte
  // first it would be 128 of 65535 and come out as 0.
  Append(wide, {0xFF, 0xFF, 0x80, 0x00});
  Bitmap binary = DecodeImage(wide, ImageFormat::Pnm);
  EXPECT_EQ(Row(binary, 0), (std::vector<uint8_t>{255, 128}));
  EXPECT_EQ(binary.Colors()[128], (Rgb{128, 128, 128}));
  // Samples above the maximum are taken as the maximum.
  EXPECT_EQ(Row(DecodeImage(Text("P2 1 1 100 250"), ImageFormat::Pnm), 0),
            (std::vector<uint8_t>{255}));
}

TEST(PnmReader, PixelMapsPlainAndBinary) {
  Bitmap plain = DecodeImage(Text("P3\n2 1\n255\n255 0 0  0 0 255\n"), ImageFormat::Pnm);
  EXPECT_EQ(plain.Format(), PixelFormat::Bits24);
  EXPECT_EQ(RowColours(plain, 0), (std::vector<Rgb>{kRed, kBlue}));
  // A comment may stand between header values and runs to the line end. The single newline after
  // 127 closes the header, and the samples start right behind it.
  Bytes raw = Text("P6 #size follows\n1 1 #max\n127\n");
  Append(raw, {127, 0, 64});
  Bitmap binary = DecodeImage(raw, ImageFormat::Pnm);
  // 64 * 255 / 127 is 128.504, rounded to 129.
  EXPECT_EQ(RowColours(binary, 0), (std::vector<Rgb>{{255, 0, 129}}));
}

TEST(PnmReader, HostileAndDamagedFilesGiveClearErrors) {
  struct Case {
    const char* Name;
    Bytes File;
    const char* Message;
  };
  // 65536 is one above the largest maximum value, and 99999999999 doesn't fit in 32 bits. The cut
  // P6 file needs twelve sample bytes and has three. "P5 1 1 255" ends before the blank that must
  // separate the header from the raster.
  std::vector<Case> cases = {
      {"P7", Text("P7 1 1 255\n"), "Not a portable any-map"},
      {"no width", Text("P2 # nothing\n"), "Truncated PNM file"},
      {"letters for a size", Text("P2 x 1 255 0"), "Invalid PNM width"},
      {"maximum value 0", Text("P2 1 1 0 0"), "Invalid PNM maximum value 0"},
      {"maximum value too big", Text("P2 1 1 65536 0"), "Invalid PNM maximum value 65536"},
      {"size overflowing", Text("P2 99999999999 1 255 0"), "PNM width out of range"},
      {"huge", Text("P6 16384 16384 255\n"), "too large"},
      {"binary cut short", Text("P6 2 2 255\nabc"), "Truncated PNM file"},
      {"no blank before the raster", Text("P5 1 1 255"), "Truncated PNM file"},
      {"plain sample not a number", Text("P3 1 1 255 1 2 z"), "Invalid PNM sample"},
      {"plain samples missing", Text("P2 2 2 255 1 2 3"), "Truncated PNM file"},
      {"bad bit", Text("P1 2 1 1 2"), "Invalid PNM bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectImageError(c.File, ImageFormat::Pnm, c.Message);
  }
}

}  // namespace
}  // namespace korvane
