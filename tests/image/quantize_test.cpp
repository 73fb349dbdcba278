/*
 * Checks how OctreePalette builds palettes and how ReduceFloydSteinberg maps pictures onto them.
 * Palette checks make a list of distinct colours, lay it out as an image and compare the resulting
 * entries as sets, so the order of the entries does not matter. Dithering checks use tiny images
 * whose indices can be worked out by hand, and larger pictures whose output must match recorded
 * hashes or a single-threaded run. Random input comes from fixed seeds, so a failure can be
 * repeated.
 */
#include "image/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "image/palette_search.h"
#include "image/resample.h"
#include "support/byte_hash.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

using Key = std::tuple<int, int, int>;
// Tuples compare element by element, which gives std::set the ordering it needs to hold colours.
Key KeyOf(Rgb c) {
  return {c.R, c.G, c.B};
}

// An image of the given colours, one pixel each, in rows of 16.
Bitmap OfColours(const Palette& colours) {
  // The height rounds up to whole rows, and the modulo below fills the rest of the last row with
  // colours from the start of the list. Ten colours make one row in which the first six appear
  // twice, so no black filler pixel adds a colour of its own.
  int w = 16, h = static_cast<int>((colours.size() + 15) / 16);
  Bitmap b(w, h, PixelFormat::Bits24);
  for (size_t i = 0; i < w * static_cast<size_t>(h); ++i)
    b.SetPixel(static_cast<int>(i % 16), static_cast<int>(i / 16), colours[i % colours.size()]);
  return b;
}

Palette DistinctColours(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::set<Key> seen;
  Palette out;
  while (static_cast<int>(out.size()) < n) {
    // The calls inside braces run left to right, so a seed gives the same colours with any
    // compiler. Function arguments in parentheses would not promise that order.
    Rgb c{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    if (c == Rgb{} || !seen.insert(KeyOf(c)).second) continue;  // black would hide in padding
    out.push_back(c);
  }
  return out;
}

// Looks only at the first count entries, which lets callers leave out the black padding. Repeated
// entries collapse, so the size of the set is the number of distinct colours.
std::set<Key> KeysOf(const Palette& p, size_t count) {
  std::set<Key> out;
  for (size_t i = 0; i < count && i < p.size(); ++i) out.insert(KeyOf(p[i]));
  return out;
}

Bitmap Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Bitmap b(w, h, PixelFormat::Bits24);
  for (uint8_t& v : b.Pixels()) v = static_cast<uint8_t>(rng());
  return b;
}

TEST(OctreePaletteTest, FewColoursComeBackExactlyAndThePaletteIsPaddedWithBlack) {
  struct Case {
    int Colours, Max;
  } cases[] = {{1, 256}, {10, 256}, {255, 255}, {256, 256}, {100, 255}, {3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Colours) + " of " + std::to_string(c.Max));
    Palette colours = DistinctColours(c.Colours, static_cast<unsigned>(c.Colours));
    Palette p = OctreePalette(OfColours(colours), c.Max);
    ASSERT_EQ(p.size(), static_cast<size_t>(c.Max));
    // The colours may come in any order but must fill the front of the palette. The loop below
    // then requires black in each remaining entry.
    EXPECT_EQ(KeysOf(p, colours.size()), KeysOf(colours, colours.size()));
    for (size_t i = colours.size(); i < p.size(); ++i) EXPECT_EQ(p[i], Rgb{}) << i;
  }
}

TEST(OctreePaletteTest, OneColourTooManyMergesSomething) {
  Palette colours = DistinctColours(256, 5);
  Bitmap image = OfColours(colours);
  Palette all = OctreePalette(image, 256);
  EXPECT_EQ(KeysOf(all, 256), KeysOf(colours, 256));
  Palette fewer = OctreePalette(image, 255);
  ASSERT_EQ(fewer.size(), 255u);
  std::set<Key> kept = KeysOf(fewer, 255);
  std::set<Key> original = KeysOf(colours, 256);
  int fromImage = 0;
  for (const Key& k : kept) fromImage += original.count(k) ? 1 : 0;
  // With 256 colours and 255 places at least two must share an entry, and their mean is not
  // expected to be a colour of the image.
  EXPECT_LT(fromImage, 255);
  EXPECT_GE(fromImage, 200);  // only a few leaves merge into their means
}

TEST(OctreePaletteTest, AMergedLeafTakesTheRoundedMeanOfItsPixels) {
  Bitmap b(4, 1, PixelFormat::Bits24);
  b.SetPixel(0, 0, Rgb{10, 0, 100});
  b.SetPixel(1, 0, Rgb{20, 1, 100});
  b.SetPixel(2, 0, Rgb{20, 0, 101});
  b.SetPixel(3, 0, Rgb{21, 1, 101});
  // Means 17.75, 0.5, 100.5: round to nearest, ties to even.
  Palette p = OctreePalette(b, 1);
  ASSERT_EQ(p.size(), 1u);
  // Red is 71 / 4 = 17.75, green 2 / 4 = 0.5 and blue 402 / 4 = 100.5. Rounding halves up would
  // give 1 and 101 for the last two.
  EXPECT_EQ(p[0], (Rgb{18, 0, 100}));
}

TEST(OctreePaletteTest, PhotoLikeImagesFillThePaletteDeterministically) {
  Bitmap noise = Noise(64, 64, 3);
  for (int max : {255, 256, 16}) {
    Palette p = OctreePalette(noise, max);
    ASSERT_EQ(p.size(), static_cast<size_t>(max));
    // A merge may absorb up to eight leaves at once, so the last one can undershoot a little.
    EXPECT_GE(KeysOf(p, p.size()).size(), static_cast<size_t>(max - 7)) << "distinct entries";
    EXPECT_EQ(OctreePalette(noise, max), p);
  }
}

TEST(OctreePaletteTest, AListFeedsEveryImageToOneTree) {
  Palette a = DistinctColours(40, 1), b = DistinctColours(30, 2);
  Bitmap first = OfColours(a);
  // The second image is paletted: its pixels are read as colours.
  Bitmap second(static_cast<int>(b.size()), 1, PixelFormat::Bits8);
  for (size_t i = 0; i < b.size(); ++i) {
    second.Colors()[i] = b[i];
    second.SetIndex(static_cast<int>(i), 0, static_cast<uint8_t>(i));
  }
  Palette p = OctreePalette({&first, &second}, 256);
  std::set<Key> want = KeysOf(a, a.size());
  for (const Key& k : KeysOf(b, b.size())) want.insert(k);
  // The size of the union is used instead of 40 + 30, since the two lists could share a colour.
  EXPECT_EQ(KeysOf(p, want.size()), want);
  for (size_t i = want.size(); i < p.size(); ++i) EXPECT_EQ(p[i], Rgb{});
}

TEST(OctreePaletteTest, BadArgumentsAreRefused) {
  try {
    // The list is refused when empty, and the exception is caught by hand because its message is
    // checked as well as its type.
    OctreePalette(std::vector<const Bitmap*>{}, 256);
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "Invalid bitmap list");
  }
  EXPECT_THROW(OctreePalette(std::vector<const Bitmap*>{nullptr}, 256), ImageError);
  Bitmap b(1, 1, PixelFormat::Bits24);
  // The size must lie from 1 to 256; these two are the nearest values outside.
  EXPECT_THROW(OctreePalette(b, 0), ImageError);
  EXPECT_THROW(OctreePalette(b, 257), ImageError);
}

TEST(ReduceFloydSteinbergTest, PaletteColoursMapToTheirIndices) {
  Palette palette = DistinctColours(200, 11);
  Bitmap image(20, 10, PixelFormat::Bits24);
  // The palette is laid out backwards so that a pixel's position differs from its index. Each
  // pixel matches an entry exactly, so no error spreads and the indices can be predicted.
  for (int i = 0; i < 200; ++i) image.SetPixel(i % 20, i / 20, palette[199 - i]);
  Bitmap out = ReduceFloydSteinberg(image, palette);
  ASSERT_EQ(out.Format(), PixelFormat::Bits8);
  ASSERT_EQ(out.Colors().size(), 256u);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), out.Colors().begin()));
  for (size_t i = palette.size(); i < 256; ++i) EXPECT_EQ(out.Colors()[i], Rgb{});
  for (int i = 0; i < 200; ++i) EXPECT_EQ(out.Index(i % 20, i / 20), 199 - i);
}

TEST(ReduceFloydSteinbergTest, TiesPickTheLowestIndex) {
  Palette palette = {Rgb{0, 0, 0}, Rgb{50, 60, 70}, Rgb{50, 60, 70}, Rgb{20, 0, 0}};
  Bitmap image(2, 1, PixelFormat::Bits24);
  image.SetPixel(0, 0, Rgb{50, 60, 70});
  image.SetPixel(1, 0, Rgb{0, 0, 0});
  EXPECT_EQ(ReduceFloydSteinberg(image, palette).Index(0, 0), 1);
  // A picture of one pixel receives no error from a neighbour, so the distances to 0 and 20 stay
  // exactly 10 each.
  Bitmap half(1, 1, PixelFormat::Bits24);
  half.SetPixel(0, 0, Rgb{10, 0, 0});  // as far from entry 0 as from entry 3
  EXPECT_EQ(ReduceFloydSteinberg(half, palette).Index(0, 0), 0);
}

TEST(ReduceFloydSteinbergTest, ErrorGoesSevenRightThreeFiveOneBelow) {
  // One pixel of 32 among 128s, against a palette holding 0 and exactly the values its error
  // of 32 makes of each neighbour: the whole error gives 128 + 14 right, + 6 below left, + 10
  // below, + 2 below right. Edge-aware, the right and lower neighbours of the dark pixel border
  // it and take a quarter (+ 3.5 and + 2.5, rounded up), the other two lie in smooth grey and
  // take three quarters (+ 4.5 and + 1.5).
  auto grey = [](int v) { return Rgb{static_cast<uint8_t>(v), 0, 0}; };
  const struct {
    Diffusion How;
    int Right, BelowLeft, Below, BelowRight;
  } cases[] = {{Diffusion::Full, 142, 134, 138, 130}, {Diffusion::EdgeAware, 132, 133, 131, 130}};
  for (const auto& c : cases) {
    Palette palette = {grey(128),         grey(0),       grey(c.Right),
                       grey(c.BelowLeft), grey(c.Below), grey(c.BelowRight)};
    Bitmap image(4, 3, PixelFormat::Bits24);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) image.SetPixel(x, y, grey(128));
    // 32 is nearer to 0 than to 128 or the other entries, so this pixel takes entry 1 and leaves
    // an error of +32 in red.
    image.SetPixel(1, 0, grey(32));
    Bitmap out = ReduceFloydSteinberg(image, palette, 1, c.How);
    // Each of the four neighbours, once corrected, meets an entry made for it and passes nothing
    // on. The remaining pixels therefore stay at 128, entry 0.
    const int want[3][4] = {{0, 1, 2, 0}, {3, 4, 5, 0}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out.Index(x, y), want[y][x]) << x << "," << y << ", " << c.Right;
  }
}

TEST(ReduceFloydSteinbergTest, MidGreyBecomesAnEvenMixOfBlackAndWhite) {
  Bitmap image(32, 32, PixelFormat::Bits24);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.SetPixel(x, y, Rgb{128, 128, 128});
  Bitmap out = ReduceFloydSteinberg(image, Palette{Rgb{0, 0, 0}, Rgb{255, 255, 255}});
  int white = 0;
  // White is entry 1, so adding up the indices counts the white pixels. 1024 * 128 / 255 is 514 in
  // whole numbers, the count that keeps the average brightness at 128.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) white += out.Index(x, y);
  EXPECT_NEAR(white, 1024 * 128 / 255, 8);
}

TEST(ReduceFloydSteinbergTest, PicturesReduceToTheBytesTheyAlwaysDid) {
  // Recorded from the ditherer before it was made faster: any change of its output shows.
  const Bitmap plasma = test::PlasmaPicture(256, 4), skin = test::FlatShadedSkinPicture(128),
               noise = Noise(96, 64, 7);
  Palette clustered;  // long candidate lists, duplicates and ties
  // The three remainders repeat together after 5 * 7 * 3 = 105 steps, so entries 105 to 119
  // duplicate entries 0 to 14. Channels stay at 12 or below, which crowds these colours into one
  // dark corner.
  for (int i = 0; i < 120; ++i)
    clustered.push_back(Rgb{static_cast<uint8_t>(i % 5 * 3), static_cast<uint8_t>(i % 7 * 2),
                            static_cast<uint8_t>(i % 3 * 4)});
  clustered.push_back(Rgb{250, 250, 250});
  const struct {
    const Bitmap& Picture;
    Palette Colours;
    uint64_t Hash;
  } cases[] = {
      {plasma, OctreePalette(plasma, 256), 0x2d01479b05cc1e9dull},
      {plasma, HalftonePalette256(), 0xd249bfdb5e1b6b78ull},
      {skin, OctreePalette(skin, 255), 0xcb59220e31b574beull},
      {skin, VgaPalette16(), 0xe46aa39f4dec5af7ull},
      {noise, OctreePalette(noise, 256), 0x55e6272a18b21a80ull},
      {noise, clustered, 0x32a7d5c46f85616eull},
  };
  for (const auto& c : cases) {
    const Bitmap out = ReduceFloydSteinberg(c.Picture, c.Colours);
    // The hash covers the indices only, not the colour table. The octree palettes and generated
    // pictures are inputs too, so a change in how they are made also alters these values.
    EXPECT_EQ(test::Fnv1a(out.Pixels()), c.Hash)
        << c.Picture.Width() << "x" << c.Picture.Height() << ", " << c.Colours.size() << " colours";
  }
}

TEST(ReduceFloydSteinbergTest, ThreadsShareAPictureWithoutChangingAByte) {
  // Odd sizes: a last group of one row, rows that are not a whole number of chunks.
  const Bitmap plasma = test::PlasmaPicture(512, 8);
  Bitmap picture(509, 487, PixelFormat::Bits24);
  // Rows are copied one at a time because the two bitmaps differ in width; only the left 509
  // pixels of each row are taken.
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(plasma.ScanLine(y), 509 * 3, picture.ScanLine(y));
  Bitmap paletted = picture;
  paletted.SetFormat(PixelFormat::Bits8);
  for (const Bitmap* source : {&picture, &paletted}) {
    const Palette palette = OctreePalette(*source, 256);
    const Bitmap alone = ReduceFloydSteinberg(*source, palette, 1);
    // The result may not depend on the thread count, so 0 and the maximum must also match the run
    // with one thread.
    for (int threads : {0, 2, 3, kMaxDitherThreads}) {
      const Bitmap shared = ReduceFloydSteinberg(*source, palette, threads);
      EXPECT_EQ(shared.Pixels(), alone.Pixels())
          << threads << " threads, " << static_cast<int>(source->Format()) << " bits";
      EXPECT_EQ(shared.Colors(), alone.Colors());
    }
    // Edge-aware diffusion gets its own single-threaded reference, as it spreads the error
    // differently from the default.
    const Bitmap gentle = ReduceFloydSteinberg(*source, palette, 1, Diffusion::EdgeAware);
    EXPECT_EQ(ReduceFloydSteinberg(*source, palette, 3, Diffusion::EdgeAware).Pixels(),
              gentle.Pixels());
  }
}

TEST(ReduceFloydSteinbergTest, ABuiltSearchChangesNoByte) {
  const Bitmap picture = test::PlasmaPicture(512, 3);
  const Palette palette = OctreePalette(picture, 256);
  const Bitmap alone = ReduceFloydSteinberg(picture, palette, 1);
  // Half built by a tally of a corner, as the palette's making leaves it.
  const PaletteSearch built(palette);
  const Bitmap corner = StretchNearest(picture, 128, 128);
  // The tally's result is dropped: the call is made for what it leaves in the search. The runs
  // below then start from that state, some with several threads sharing it.
  TallyFloydSteinberg({&corner}, palette, built);
  for (int threads : {1, 3, kMaxDitherThreads})
    EXPECT_EQ(ReduceFloydSteinberg(picture, palette, threads, built).Pixels(), alone.Pixels())
        << threads << " threads";
  // A search for another palette is not used.
  Palette other = palette;
  // One changed entry is enough to make the search unfit, even though the palette's size is the
  // same.
  other[0] = Rgb{1, 2, 3};
  const PaletteSearch wrong(other);
  EXPECT_FALSE(wrong.Serves(palette));
  // Passing an unfit search is not an error: the output must equal the one made without it, as
  // must the tally's error below.
  EXPECT_EQ(ReduceFloydSteinberg(picture, palette, 2, wrong).Pixels(), alone.Pixels());
  EXPECT_EQ(TallyFloydSteinberg({&corner}, palette, wrong).Error,
            TallyFloydSteinberg({&corner}, palette).Error);
}

TEST(ReduceFloydSteinbergTest, PalettedInputsAndEdgeCases) {
  Bitmap paletted(2, 1, PixelFormat::Bits4);
  paletted.Colors()[3] = Rgb{255, 0, 0};
  paletted.SetIndex(1, 0, 3);
  Palette palette = {Rgb{255, 0, 0}, Rgb{0, 0, 0}};
  Bitmap out = ReduceFloydSteinberg(paletted, palette);
  // The first pixel has index 0 in its own colour table, which is black, and black is entry 1 of
  // the target palette. Indices are thus translated through their colours, not carried over.
  EXPECT_EQ(out.Index(0, 0), 1);
  EXPECT_EQ(out.Index(1, 0), 0);
  // An empty picture gives an empty result, whereas an empty palette is refused because no pixel
  // could be given an index.
  EXPECT_TRUE(ReduceFloydSteinberg(Bitmap(), palette).Empty());
  EXPECT_THROW(ReduceFloydSteinberg(paletted, Palette{}), ImageError);
}

}  // namespace
}  // namespace korvane
