/*
 * Tests the steps that make a palette for reducing true-colour pictures, separately and chained.
 * Colours are counted into weighted cells, a variance split supplies a starting palette,
 * refinement moves its entries to the mean of the colours they attract, and tuning adjusts them
 * for dithering. OptimisedPalette with its last flag set must give the same result as that chain
 * on the smooth pictures tried here, and the plain octree palette when colours are few. Quality is
 * judged by the PSNR of the dithered picture against the original.
 */
#include "image/palette_refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "image/quantize.h"
#include "image/variance_split.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

TEST(PaletteRefine, CountsColoursInCellsOfFourLevelsWithTheirMeans) {
  Bitmap image(3, 2, PixelFormat::Bits24);
  // Dividing each channel by 4 gives the cell: 4, 8, 12 and 6, 10, 14 both fall into cell 1, 2, 3.
  image.SetPixel(0, 0, Rgb{4, 8, 12});
  image.SetPixel(1, 0, Rgb{6, 10, 14});   // same cell as the first: the mean (5, 9, 13)
  image.SetPixel(2, 1, Rgb{255, 0, 0});
  Bitmap paletted(1, 1, PixelFormat::Bits8);
  paletted.Colors()[0] = Rgb{1, 2, 3};  // joins the three black pixels
  // Pictures are counted together, and the expected list runs from the darkest cell upwards. The
  // three pixels of the first picture left unset are black.
  std::vector<ColourCount> counts = CountColours({&image, &paletted});
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].Rgb, 0x000101u);  // (1, 2, 3) and three blacks: (0.25, 0.5, 0.75) rounded
  EXPECT_EQ(counts[0].Count, 4u);
  EXPECT_EQ(counts[1].Rgb, 0x05090Du);
  EXPECT_EQ(counts[1].Count, 2u);
  EXPECT_EQ(counts[2].Rgb, 0xFF0000u);
  EXPECT_EQ(counts[2].Count, 1u);
}

TEST(PaletteRefine, EntriesMoveToTheWeightedMeanOfTheirColours) {
  // Two entries, four colours: 10 and 20 go to entry 0 (weights 3 and 1), 200 and 250 to 1.
  std::vector<ColourCount> colours = {{0x0A0A0A, 3}, {0x141414, 1}, {0xC8C8C8, 1}, {0xFAFAFA, 1}};
  Palette start = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  Palette refined = RefinePalette(colours, start);
  ASSERT_EQ(refined.size(), 2u);
  EXPECT_EQ(refined[0], (Rgb{13, 13, 13}));    // (3*10 + 20) / 4 = 12.5, rounded up
  // Weights 1 and 1: (200 + 250) / 2 = 225.
  EXPECT_EQ(refined[1], (Rgb{225, 225, 225}));
}

TEST(PaletteRefine, UnreachedEntriesAndEmptyInputsStayAsTheyAre) {
  Palette start = {Rgb{0, 0, 0}, Rgb{9, 9, 9}, Rgb{255, 255, 255}};
  EXPECT_EQ(RefinePalette({}, start), start);
  // The one colour is nearest to entry 0, which moves onto it. The other two attract nothing, so
  // there is no mean to move to and they must keep their values.
  Palette refined = RefinePalette({{0x000001, 5}}, start);
  EXPECT_EQ(refined[1], (Rgb{9, 9, 9}));
  EXPECT_EQ(refined[2], (Rgb{255, 255, 255}));
  EXPECT_EQ(refined[0], (Rgb{0, 0, 1}));
}

TEST(PaletteRefine, RefinedPalettesReduceSmoothPicturesCloserThanTheOctree) {
  for (int size : {64, 256}) {
    Bitmap picture = test::PlasmaPicture(size, 7);
    const double octree = test::Psnr(picture, ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, false)));
    const double refined = test::Psnr(picture, ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, true)));
    // Asks for half a decibel more, so a chance tie doesn't pass.
    EXPECT_GT(refined, octree + 0.5) << size;
  }
}

TEST(PaletteRefine, VarianceSplitsSeparateDistantColoursAndPadWithBlack) {
  Bitmap image(4, 4, PixelFormat::Bits24);
  const Rgb colours[] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 200}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image.SetPixel(x, y, colours[(x + y) % 4]);
  Palette palette = VarianceSplitPalette({&image}, 8);
  ASSERT_EQ(palette.size(), 8u);
  // The four colours may come in any order, but must fill the first four places; reaching the end
  // of that range means one was not found.
  for (const Rgb& c : colours) EXPECT_NE(std::find(palette.begin(), palette.begin() + 4, c), palette.begin() + 4);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(palette[i], Rgb{});
  EXPECT_THROW(VarianceSplitPalette({}, 8), ImageError);
  EXPECT_THROW(VarianceSplitPalette({&image}, 0), ImageError);
}

// Two colours, black and one other, fit easily into 256 entries, so refinement has nothing to gain
// and the flag must make no difference.
TEST(PaletteRefine, FewColoursKeepTheOctreePaletteExactly) {
  Bitmap image(4, 4, PixelFormat::Bits24);
  image.SetPixel(1, 1, Rgb{200, 10, 10});
  EXPECT_EQ(OptimisedPalette({&image}, 256, true), OptimisedPalette({&image}, 256, false));
}

TEST(PaletteRefine, TuningForDitheringGainsOnSmoothPictures) {
  // Pictures where the samples show the gain (on others the palette is kept as it was).
  for (auto [size, seed] : {std::pair{128, 2u}, std::pair{256, 1u}}) {
    const Bitmap picture = test::PlasmaPicture(size, seed);
    // Builds the chain by hand, to compare OptimisedPalette with it and to have the untuned
    // palette for the last check.
    const Palette refined = RefinePalette(CountColours({&picture}), VarianceSplitPalette({&picture}, 256));
    const Palette tuned = TuneForDithering({&picture}, refined);
    ASSERT_EQ(tuned.size(), refined.size());
    EXPECT_EQ(OptimisedPalette({&picture}, 256, true), tuned);
    std::optional<PaletteSearch> search;
    // This overload also hands back the search for the final palette, which must belong to the
    // tuned entries and not to an earlier stage.
    EXPECT_EQ(OptimisedPalette({&picture}, 256, true, search), tuned);
    ASSERT_TRUE(search.has_value());
    EXPECT_TRUE(search->Serves(tuned));
    EXPECT_GT(test::Psnr(picture, ReduceFloydSteinberg(picture, tuned)),
              test::Psnr(picture, ReduceFloydSteinberg(picture, refined)) + 0.1)
        << size << ", seed " << seed;
  }
}

TEST(PaletteRefine, TuningKeepsAPaletteItCannotImprove) {
  // Bands of the palette's own colours reduce exactly: nothing can have less error.
  const Palette palette = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 200}, {0, 0, 0}};
  Bitmap bands(64, 64, PixelFormat::Bits24);
  // x / 16 runs from 0 to 3, so the fifth entry, black, is unused and still has to survive.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) bands.SetPixel(x, y, palette[static_cast<size_t>(x / 16)]);
  EXPECT_EQ(TuneForDithering({&bands}, palette), palette);
  std::optional<PaletteSearch> search;
  EXPECT_EQ(TuneForDithering({&bands}, palette, search), palette);
  ASSERT_TRUE(search.has_value());
  EXPECT_TRUE(search->Serves(palette));
  // The search is still filled from the call before, so this also shows that an old one is
  // cleared.
  EXPECT_EQ(TuneForDithering({}, palette, search), palette);
  EXPECT_FALSE(search.has_value());  // nothing was dithered
  const Bitmap empty;
  // Empty bitmaps and null pointers in the list are passed over.
  EXPECT_EQ(TuneForDithering({&empty, nullptr}, palette), palette);
}

}  // namespace
}  // namespace korvane
