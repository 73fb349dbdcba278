#include "image/palette_refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "image/palette_search.h"
#include "image/quantize.h"
#include "image/resample.h"
#include "image/variance_split.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

TEST(PaletteRefine, CountsColoursInCellsOfFourLevelsWithTheirMeans) {
  Bitmap image(3, 2, PixelFormat::Bits24);
  image.SetPixel(0, 0, Rgb{4, 8, 12});
  image.SetPixel(1, 0, Rgb{6, 10, 14});  // same cell as the first: the mean (5, 9, 13)
  image.SetPixel(2, 1, Rgb{255, 0, 0});
  Bitmap paletted(1, 1, PixelFormat::Bits8);
  paletted.Colors()[0] = Rgb{1, 2, 3};  // joins the three black pixels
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
  EXPECT_EQ(refined[0], (Rgb{13, 13, 13}));  // (3*10 + 20) / 4 = 12.5, rounded up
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
    const double octree = test::Psnr(
        picture, ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, false)));
    const double refined =
        test::Psnr(picture, ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, true)));
    EXPECT_GT(refined, octree + 0.5) << size;
  }
}

TEST(PaletteRefine, DistinctColoursAreCountedExactlyUpToTheLimit) {
  Bitmap image(4, 1, PixelFormat::Bits24);
  image.SetPixel(0, 0, Rgb{4, 8, 12});
  image.SetPixel(1, 0, Rgb{4, 8, 13});  // one level apart: two colours, unlike cells
  image.SetPixel(2, 0, Rgb{4, 8, 13});
  Bitmap paletted(2, 1, PixelFormat::Bits8);
  paletted.Colors()[1] = Rgb{4, 8, 12};
  paletted.SetIndex(1, 0, 1);
  const std::vector<ColourCount> counts = DistinctColours({&image, &paletted}, 4);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].Rgb, 0x000000u);
  EXPECT_EQ(counts[0].Count, 2u);  // the last pixel of the first row and the paletted one
  EXPECT_EQ(counts[1].Rgb, 0x04080Cu);
  EXPECT_EQ(counts[1].Count, 2u);
  EXPECT_EQ(counts[2].Rgb, 0x04080Du);
  EXPECT_EQ(counts[2].Count, 2u);
  EXPECT_TRUE(DistinctColours({&image, &paletted}, 2).empty());
  EXPECT_EQ(DistinctColours({&image, &paletted}, 3).size(), 3u);
}

TEST(PaletteRefine, UnusedEntriesGoToTheColoursServedWorst) {
  // Entry 2 duplicates entry 0 and entry 3 is black padding no colour is nearest to.
  const std::vector<ColourCount> colours = {
      {0x101010, 50}, {0xF0F0F0, 50}, {0x800000, 3}, {0x008000, 1}, {0x121212, 9}};
  const Palette start = {Rgb{16, 16, 16}, Rgb{240, 240, 240}, Rgb{16, 16, 16}, Rgb{}};
  const Palette filled = FillUnusedEntries(colours, start);
  EXPECT_EQ(filled[0], start[0]);
  EXPECT_EQ(filled[1], start[1]);
  EXPECT_EQ(filled[2], (Rgb{128, 0, 0}));  // three pixels far away cost most
  EXPECT_EQ(filled[3], (Rgb{0, 128, 0}));
  // Nothing left to serve better: the free entries stay.
  const std::vector<ColourCount> two = {{0x101010, 5}, {0xF0F0F0, 5}};
  EXPECT_EQ(FillUnusedEntries(two, start), start);
  EXPECT_EQ(FillUnusedEntries({}, start), start);
}

TEST(PaletteRefine, RefinedPalettesAreNeverWorseThanTheOctreeAndUseEveryEntry) {
  // Flat-shaded art resampled (a few thousand colours, where the splits stop short of 256
  // boxes), smooth pictures, noise; dithered as each palette would be.
  const Bitmap skin = test::FlatShadedSkinPicture(128);
  const Bitmap resampled = ResampleLanczos3(skin, 200, 200);
  const Bitmap plasma = test::PlasmaPicture(128, 5);
  Bitmap noise(64, 64, PixelFormat::Bits24);
  for (size_t i = 0; i < noise.Pixels().size(); ++i)
    noise.Pixels()[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  const Bitmap* const pictures[] = {&resampled, &plasma, &noise, &skin};
  for (const Bitmap* picture : pictures) {
    for (Diffusion how : {Diffusion::Full, Diffusion::EdgeAware}) {
      const Palette octree = OptimisedPalette({picture}, 256, false);
      const Palette refined = OptimisedPalette({picture}, 256, true, how);
      const double plain = test::Psnr(*picture, ReduceFloydSteinberg(*picture, octree, 1, how));
      const double better = test::Psnr(*picture, ReduceFloydSteinberg(*picture, refined, 1, how));
      EXPECT_GE(better, plain) << picture->Width() << ", diffusion " << static_cast<int>(how);
      const std::vector<ColourCount> colours = DistinctColours({picture}, kMaxExactColours);
      if (colours.size() > 256) {
        // Every entry is the nearest of some colour.
        std::vector<bool> used(256, false);
        PaletteSearch search(refined);
        for (const ColourCount& c : colours)
          used[static_cast<size_t>(
              search.Nearest(c.Rgb >> 16, (c.Rgb >> 8) & 0xFF, c.Rgb & 0xFF))] = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), true), 256) << picture->Width();
      }
    }
  }
  // One palette for several pictures (a skin's, or a whole project's) is judged on all of them.
  const std::vector<const Bitmap*> group = {&resampled, &plasma};
  for (Diffusion how : {Diffusion::Full, Diffusion::EdgeAware}) {
    const Palette octree = OptimisedPalette(group, 256, false);
    const Palette refined = OptimisedPalette(group, 256, true, how);
    double plain = 0, better = 0;
    for (const Bitmap* picture : group) {
      plain += test::Psnr(*picture, ReduceFloydSteinberg(*picture, octree, 1, how));
      better += test::Psnr(*picture, ReduceFloydSteinberg(*picture, refined, 1, how));
    }
    EXPECT_GT(better, plain + 1) << "diffusion " << static_cast<int>(how);
  }
  // The resampled art gains far more than noise could: its flat colours are kept.
  const double octree = test::Psnr(
      resampled, ReduceFloydSteinberg(resampled, OptimisedPalette({&resampled}, 256, false)));
  EXPECT_GT(test::Psnr(resampled,
                       ReduceFloydSteinberg(resampled, OptimisedPalette({&resampled}, 256, true))),
            octree + 2);
}

TEST(PaletteRefine, VarianceSplitsSeparateDistantColoursAndPadWithBlack) {
  Bitmap image(4, 4, PixelFormat::Bits24);
  const Rgb colours[] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 200}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image.SetPixel(x, y, colours[(x + y) % 4]);
  Palette palette = VarianceSplitPalette({&image}, 8);
  ASSERT_EQ(palette.size(), 8u);
  for (const Rgb& c : colours)
    EXPECT_NE(std::find(palette.begin(), palette.begin() + 4, c), palette.begin() + 4);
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
    const Palette refined =
        RefinePalette(CountColours({&picture}), VarianceSplitPalette({&picture}, 256));
    const Palette tuned = TuneForDithering({&picture}, refined);
    ASSERT_EQ(tuned.size(), refined.size());
    EXPECT_GT(test::Psnr(picture, ReduceFloydSteinberg(picture, tuned)),
              test::Psnr(picture, ReduceFloydSteinberg(picture, refined)) + 0.1)
        << size << ", seed " << seed;
    // The optimised palette comes with the search its last dithering built.
    for (Diffusion how : {Diffusion::Full, Diffusion::EdgeAware}) {
      std::optional<PaletteSearch> search;
      const Palette optimised = OptimisedPalette({&picture}, 256, true, search, how);
      EXPECT_EQ(OptimisedPalette({&picture}, 256, true, how), optimised);
      ASSERT_TRUE(search.has_value());
      EXPECT_TRUE(search->Serves(optimised));
    }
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
