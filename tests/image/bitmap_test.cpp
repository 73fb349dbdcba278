/*
 * Checks how bitmaps store their pixels, how they change format and how colours are matched to a
 * palette. The storage tests compare raw bytes with values worked out by hand; the conversion
 * tests then read results back through Index, Pixel and Colors. BruteNearest is the reference for
 * the search: PaletteSearch and MapToPalette must give the same index as its full scan, ties
 * included. Random colours come from generators with fixed seeds, so a failure can be repeated.
 */
#include "image/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "image/palette_search.h"

namespace korvane {
namespace {

// The strict comparison keeps the first of equally near entries, which is the tie rule the fast
// search must match. Entries from 256 on are ignored, and an empty palette gives 0. The largest
// squared distance, 3 * 255 * 255 = 195075, fits easily in an int.
int BruteNearest(const Palette& palette, int r, int g, int b) {
  int best = 0, bestDist = std::numeric_limits<int>::max();
  for (int i = 0; i < static_cast<int>(palette.size()) && i < 256; ++i) {
    int dr = r - palette[i].R, dg = g - palette[i].G, db = b - palette[i].B;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// Each channel is the low byte of one draw. Braces evaluate left to right, so red, green and blue
// take the draws in a fixed order on every compiler.
Rgb RandomRgb(std::mt19937& rng) {
  return Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
}

TEST(BitmapTest, ConstructionLimits) {
  // Each side may be 0 to 16384, and the area at most 16384 * 4096 = 67108864 pixels. The last
  // case has both sides in range and fails on area alone; at one bit per pixel it shows that the
  // limit counts pixels, not bytes.
  struct Case {
    int W, H;
    PixelFormat F;
    bool Ok;
  } cases[] = {
      {0, 0, PixelFormat::Bits24, true},        {-1, 1, PixelFormat::Bits8, false},
      {1, -1, PixelFormat::Bits8, false},       {16384, 1, PixelFormat::Bits24, true},
      {16385, 1, PixelFormat::Bits1, false},    {1, 16385, PixelFormat::Bits1, false},
      {16384, 4096, PixelFormat::Bits1, true},  // exactly the pixel limit
      {16384, 4097, PixelFormat::Bits1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    if (c.Ok) {
      Bitmap b(c.W, c.H, c.F);
      EXPECT_EQ(b.Width(), c.W);
      EXPECT_EQ(b.Height(), c.H);
    } else {
      EXPECT_THROW(Bitmap(c.W, c.H, c.F), ImageError);
    }
  }
}

TEST(BitmapTest, PalettedBitmapsStartWithABlackPaletteOfTheirDepth) {
  for (PixelFormat f : {PixelFormat::Bits1, PixelFormat::Bits4, PixelFormat::Bits8}) {
    Bitmap b(3, 2, f);
    // One entry for each possible index: 2, 16 and 256.
    EXPECT_EQ(b.Colors().size(), size_t{1} << b.BitsPerPixel());
    for (Rgb c : b.Colors()) EXPECT_EQ(c, Rgb{});
  }
  EXPECT_TRUE(Bitmap(3, 2, PixelFormat::Bits24).Colors().empty());
}

TEST(BitmapTest, RowsArePackedToWholeBytes) {
  // The stride is the width in bits rounded up to bytes: 9 pixels at 1 bit take 2 bytes, 3 at 4
  // bits take 12 bits and so 2 bytes. There is no padding to four bytes, as 5 pixels at 8 bits
  // show.
  struct Case {
    int Width;
    PixelFormat F;
    size_t Stride;
  } cases[] = {
      {1, PixelFormat::Bits1, 1}, {8, PixelFormat::Bits1, 1},   {9, PixelFormat::Bits1, 2},
      {1, PixelFormat::Bits4, 1}, {3, PixelFormat::Bits4, 2},   {4, PixelFormat::Bits4, 2},
      {5, PixelFormat::Bits8, 5}, {5, PixelFormat::Bits24, 15}, {1, PixelFormat::Bits24, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " at " + std::to_string(static_cast<int>(c.F)));
    Bitmap b(c.Width, 3, c.F);
    EXPECT_EQ(b.Stride(), c.Stride);
    EXPECT_EQ(b.Pixels().size(), 3 * c.Stride);
    // Rows lie top to bottom without gaps, so row 2 starts two strides after row 0.
    EXPECT_EQ(b.ScanLine(2) - b.ScanLine(0), static_cast<std::ptrdiff_t>(2 * c.Stride));
  }
}

TEST(BitmapTest, IndexPackingPutsTheLeftmostPixelInTheHighBits) {
  Bitmap one(10, 1, PixelFormat::Bits1);
  one.SetIndex(0, 0, 1);
  one.SetIndex(7, 0, 1);
  one.SetIndex(9, 0, 3);  // only the low bit counts
  // Pixel 0 is bit 7 and pixel 7 is bit 0, giving 0x81. Pixel 9 is the second bit from the top of
  // the next byte, giving 0x40.
  EXPECT_EQ(one.ScanLine(0)[0], 0x81);
  EXPECT_EQ(one.ScanLine(0)[1], 0x40);
  // Clearing a pixel must leave the others in its byte alone: 0x81 becomes 0x01.
  one.SetIndex(0, 0, 0);
  EXPECT_EQ(one.ScanLine(0)[0], 0x01);
  EXPECT_EQ(one.Index(7, 0), 1);
  EXPECT_EQ(one.Index(8, 0), 0);
  EXPECT_EQ(one.Index(9, 0), 1);

  Bitmap four(3, 1, PixelFormat::Bits4);
  four.SetIndex(0, 0, 0xA);
  four.SetIndex(1, 0, 0x5);
  four.SetIndex(2, 0, 0x1F);  // only the low nibble counts
  EXPECT_EQ(four.ScanLine(0)[0], 0xA5);
  // 0x1F is cut to 0xF and goes in the high nibble; the unused low nibble stays zero.
  EXPECT_EQ(four.ScanLine(0)[1], 0xF0);
  four.SetIndex(0, 0, 0x3);
  EXPECT_EQ(four.ScanLine(0)[0], 0x35);
  EXPECT_EQ(four.Index(0, 0), 0x3);
  EXPECT_EQ(four.Index(1, 0), 0x5);
  EXPECT_EQ(four.Index(2, 0), 0xF);
}

TEST(BitmapTest, TwentyFourBitPixelsAreStoredBlueGreenRed) {
  Bitmap b(2, 1, PixelFormat::Bits24);
  b.SetPixel(1, 0, Rgb{10, 20, 30});
  const uint8_t* p = b.ScanLine(0);
  // Pixel 1 starts at byte 3, after the three bytes of pixel 0.
  EXPECT_EQ(p[3], 30);
  EXPECT_EQ(p[4], 20);
  EXPECT_EQ(p[5], 10);
  EXPECT_EQ(b.Pixel(1, 0), (Rgb{10, 20, 30}));
  // Index access is refused on 24-bit bitmaps, and SetPixel on paletted ones.
  EXPECT_THROW(b.Index(0, 0), ImageError);
  EXPECT_THROW(Bitmap(1, 1, PixelFormat::Bits8).SetPixel(0, 0, Rgb{}), ImageError);
}

TEST(BitmapTest, ConvertedTo24ReadsThroughThePaletteAndMissingEntriesAreBlack) {
  Bitmap b(3, 1, PixelFormat::Bits8);
  b.Colors() = {Rgb{1, 2, 3}, Rgb{200, 100, 50}};
  b.SetIndex(0, 0, 1);
  b.SetIndex(1, 0, 0);
  b.SetIndex(2, 0, 7);  // beyond the palette
  Bitmap c = b.ConvertedTo24();
  EXPECT_EQ(c.Format(), PixelFormat::Bits24);
  EXPECT_EQ(c.Pixel(0, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(c.Pixel(1, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(c.Pixel(2, 0), Rgb{});
  EXPECT_EQ(c.ConvertedTo24(), c);
}

TEST(BitmapTest, SetFormatRoundTripsThroughTwentyFourBits) {
  // 8 bits with its own palette -> 24 -> 8 again lands on the halftone palette; a picture of
  // halftone colours survives that exactly.
  const Palette& halftone = HalftonePalette256();
  Bitmap b(16, 16, PixelFormat::Bits8);
  b.Colors() = halftone;
  // The 16x16 picture holds every index once, at column i % 16 and row i / 16.
  for (int i = 0; i < 256; ++i) b.SetIndex(i % 16, i / 16, static_cast<uint8_t>(i));
  Bitmap wide = b;
  wide.SetFormat(PixelFormat::Bits24);
  EXPECT_EQ(wide.Format(), PixelFormat::Bits24);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(wide.Pixel(i % 16, i / 16), halftone[i]);
  Bitmap back = wide;
  back.SetFormat(PixelFormat::Bits8);
  EXPECT_EQ(back.Colors(), halftone);
  // Colours are compared, not indices, so the check holds even where a palette repeats a colour.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(back.Pixel(i % 16, i / 16), halftone[i]);
}

TEST(BitmapTest, SetFormatToFourBitsUsesTheVgaPalette) {
  const Palette& vga = VgaPalette16();
  Bitmap b(16, 2, PixelFormat::Bits24);
  for (int i = 0; i < 16; ++i) {
    b.SetPixel(i, 0, vga[i]);
    // Slightly off colours land on the nearest VGA entry.
    Rgb off = vga[i];
    // The shift goes towards the middle so it cannot wrap: 255 becomes 246 and 0 becomes 9.
    off.R = static_cast<uint8_t>(off.R > 128 ? off.R - 9 : off.R + 9);
    b.SetPixel(i, 1, off);
  }
  b.SetFormat(PixelFormat::Bits4);
  EXPECT_EQ(b.Format(), PixelFormat::Bits4);
  EXPECT_EQ(b.Colors(), vga);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(b.Index(i, 0), i);
    EXPECT_EQ(b.Index(i, 1), i);
  }
}

TEST(BitmapTest, SetFormatFromFourToEightBitsKeepsTheOwnPalette) {
  Bitmap b(4, 1, PixelFormat::Bits4);
  for (int i = 0; i < 16; ++i) b.Colors()[i] = Rgb{static_cast<uint8_t>(i * 16), 7, 9};
  // Indices 0, 5, 10 and 15. Red is the index times 16, so pixel x has red x * 80. Widening must
  // keep these indices and colours, not match them to another palette.
  for (int x = 0; x < 4; ++x) b.SetIndex(x, 0, static_cast<uint8_t>(x * 5));
  b.SetFormat(PixelFormat::Bits8);
  EXPECT_EQ(b.Format(), PixelFormat::Bits8);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(b.Index(x, 0), x * 5);
    EXPECT_EQ(b.Pixel(x, 0), (Rgb{static_cast<uint8_t>(x * 80), 7, 9}));
  }
}

TEST(BitmapTest, SetFormatToOneBitSplitsDarkFromLight) {
  Bitmap b(2, 1, PixelFormat::Bits24);
  // Both colours lie well to one side of mid-grey, so the result does not hang on an exact
  // threshold.
  b.SetPixel(0, 0, Rgb{40, 50, 60});
  b.SetPixel(1, 0, Rgb{200, 190, 180});
  b.SetFormat(PixelFormat::Bits1);
  EXPECT_EQ(b.Index(0, 0), 0);
  EXPECT_EQ(b.Index(1, 0), 1);
  EXPECT_EQ(b.Colors(), (Palette{Rgb{0, 0, 0}, Rgb{255, 255, 255}}));
}

TEST(PaletteSearchTest, AgreesWithAFullScanIncludingTies) {
  std::mt19937 rng(1234);
  Palette spread;
  for (int i = 0; i < 256; ++i) spread.push_back(RandomRgb(rng));
  Palette clustered;  // many entries in one corner, some duplicates: long candidate lists
  for (int i = 0; i < 200; ++i)
    clustered.push_back(Rgb{static_cast<uint8_t>(rng() % 12), static_cast<uint8_t>(rng() % 12),
                            static_cast<uint8_t>(rng() % 12)});
  clustered.push_back(Rgb{255, 255, 255});
  // A late copy of entry 3, which must never win over it.
  clustered.push_back(clustered[3]);
  Palette grid;  // exact ties between neighbours everywhere
  // 8 * 8 * 4 = 256 entries, exactly the limit. A red of 17 is midway between 0 and 34; the
  // multiples of 17 tried at the end hit such ties.
  for (int r = 0; r < 256; r += 34)
    for (int g = 0; g < 256; g += 34)
      for (int b = 0; b < 256; b += 85)
        grid.push_back(
            Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  Palette single = {Rgb{9, 9, 9}};
  Palette oversized = spread;  // entries beyond 256 are ignored
  // BruteNearest stops at 256 entries too, so a search that used this black one would show up as a
  // mismatch.
  oversized.push_back(Rgb{0, 0, 0});

  for (const Palette* palette : {&spread, &clustered, &grid, &single, &oversized}) {
    PaletteSearch search(*palette);
    // Counted rather than checked one by one, so a broken search gives one failure per palette,
    // not thousands.
    int mismatches = 0;
    for (int r = 0; r < 256; r += 5)
      for (int g = 1; g < 256; g += 7)
        for (int b = 2; b < 256; b += 9) {
          const int want = BruteNearest(*palette, r, g, b);
          int blocks = 0;
          // Cell returns the candidates for this colour and sets blocks to the length of that
          // list; the portable scan below needs both.
          const PaletteSearch::Block* cell = search.Cell(r, g, b, blocks);
          mismatches += search.Nearest(r, g, b) != want;
          // The plain C++ reference the dither kernels are checked against.
          mismatches += PaletteSearch::NearestInCellPortable(cell, blocks, r, g, b) != want;
        }
    // Exact midpoints between grid entries.
    for (int v = 0; v < 256; v += 17)
      mismatches += search.Nearest(v, 255 - v, v / 2) != BruteNearest(*palette, v, 255 - v, v / 2);
    EXPECT_EQ(mismatches, 0) << "palette of " << palette->size();
  }
}

TEST(PaletteSearchTest, DuplicatesAndEquidistantEntriesPickTheLowestIndex) {
  PaletteSearch dup(Palette{Rgb{5, 5, 5}, Rgb{100, 0, 0}, Rgb{100, 0, 0}});
  EXPECT_EQ(dup.Nearest(100, 0, 0), 1);
  PaletteSearch between(Palette{Rgb{200, 0, 0}, Rgb{0, 0, 0}, Rgb{20, 0, 0}});
  EXPECT_EQ(between.Nearest(10, 0, 0), 1);   // 1 and 2 are both 10 away
  EXPECT_EQ(between.Nearest(110, 0, 0), 0);  // 0 and 2 are both 90 away
  // One step below the tie: entry 2 is 89 away and entry 0 is 91.
  EXPECT_EQ(between.Nearest(109, 0, 0), 2);
  EXPECT_THROW(PaletteSearch(Palette{}), ImageError);
}

TEST(MapToPaletteTest, EveryPixelGetsItsNearestEntry) {
  std::mt19937 rng(99);
  Palette palette;
  for (int i = 0; i < 40; ++i) palette.push_back(RandomRgb(rng));
  Bitmap source(37, 23, PixelFormat::Bits24);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) source.SetPixel(x, y, RandomRgb(rng));
  Bitmap out = MapToPalette(source, palette, PixelFormat::Bits8);
  EXPECT_EQ(out.Format(), PixelFormat::Bits8);
  // The palette keeps its 40 entries and is not filled up to 256.
  EXPECT_EQ(out.Colors(), palette);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      Rgb c = source.Pixel(x, y);
      // ASSERT stops at the first wrong pixel instead of reporting up to 851.
      ASSERT_EQ(out.Index(x, y), BruteNearest(palette, c.R, c.G, c.B)) << x << "," << y;
    }
}

TEST(MapToPaletteTest, PalettedSourcesAndNarrowTargetsUseOnlyTheEntriesThatFit) {
  Bitmap source(3, 1, PixelFormat::Bits8);
  source.Colors() = {Rgb{250, 250, 250}, Rgb{10, 10, 10}, Rgb{130, 0, 0}};
  for (int x = 0; x < 3; ++x) source.SetIndex(x, 0, static_cast<uint8_t>(x));
  Palette palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{128, 0, 0}};
  Bitmap four = MapToPalette(source, palette, PixelFormat::Bits4);
  EXPECT_EQ(four.Colors(), palette);
  EXPECT_EQ(four.Index(0, 0), 1);
  EXPECT_EQ(four.Index(1, 0), 0);
  EXPECT_EQ(four.Index(2, 0), 2);
  // One bit holds two entries: the red falls to black.
  Bitmap one = MapToPalette(source, palette, PixelFormat::Bits1);
  EXPECT_EQ(one.Colors().size(), 2u);
  // Red 130 is 16900 from black in squared distance and 145675 from white. The dark red entry,
  // only 2 away, has index 2 and does not fit in one bit.
  EXPECT_EQ(one.Index(2, 0), 0);
  EXPECT_THROW(MapToPalette(source, Palette{}, PixelFormat::Bits8), ImageError);
  EXPECT_THROW(MapToPalette(source, palette, PixelFormat::Bits24), ImageError);
}

}  // namespace
}  // namespace korvane
