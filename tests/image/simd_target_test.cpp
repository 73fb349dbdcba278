/*
 * Checks that each supported SIMD target dithers to the same bytes as the portable code. For each
 * picture, palette and diffusion mode, a first run with the portable target forced gives the
 * reference pixels and tally, and the loop over targets then compares its own runs with them. The
 * forced target is shared state outside the test, so it is held only within a ForcedTarget scope.
 * Random palettes and noise use fixed seeds, so a failure can be repeated.
 */
#include "image/simd_target.h"

#include <gtest/gtest.h>

#include <random>

#include "image/palette_search.h"
#include "image/quantize.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

Palette RandomPalette(int n, unsigned seed) {
  std::mt19937 rng(seed);
  Palette out;
  for (int i = 0; i < n; ++i)
    out.push_back(
        Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
  return out;
}

// Entries packed close together, many of them twice, and one far away: long candidate lists
// and ties everywhere.
Palette ClusteredPalette() {
  Palette out;
  // The remainders by 5, 7 and 3 repeat together after 105 steps, so entry 105 equals entry 0
  // (100, 90, 110) and 95 of the 200 colours occur twice.
  for (int i = 0; i < 200; ++i)
    out.push_back(Rgb{static_cast<uint8_t>(100 + i % 5 * 3), static_cast<uint8_t>(90 + i % 7 * 2),
                      static_cast<uint8_t>(110 + i % 3 * 4)});
  out.push_back(Rgb{250, 250, 250});
  return out;
}

// Scopes must not be nested: the destructor clears the override and does not bring back an outer
// one.
struct ForcedTarget {
  explicit ForcedTarget(SimdTarget t) { ForceSimdTarget(t); }
  ~ForcedTarget() { ForceSimdTarget(std::nullopt); }
};

TEST(SimdTargetTest, EveryTargetDithersTheSameBytes) {
  const std::vector<SimdTarget> targets = SupportedSimdTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.front(), SimdTarget::Portable);
  EXPECT_EQ(ActiveSimdTarget(), targets.back());
  const Bitmap plasma = test::PlasmaPicture(192, 6), skin = test::FlatShadedSkinPicture(128);
  Bitmap paletted = plasma;
  paletted.SetFormat(PixelFormat::Bits8);
  Bitmap noise(67, 45, PixelFormat::Bits24);
  std::mt19937 rng(3);
  for (uint8_t& v : noise.Pixels()) v = static_cast<uint8_t>(rng());
  const struct {
    const Bitmap& Picture;
    Palette Colours;
  } cases[] = {
      {plasma, OctreePalette(plasma, 256)}, {paletted, RandomPalette(256, 4)},
      {skin, OctreePalette(skin, 255)},     {skin, VgaPalette16()},
      {noise, ClusteredPalette()},          {noise, HalftonePalette256()},
  };
  for (const auto& c : cases)
    for (Diffusion diffusion : {Diffusion::Full, Diffusion::EdgeAware}) {
      Bitmap reference;
      DitherTally tally;
      {
        ForcedTarget portable(SimdTarget::Portable);
        reference = ReduceFloydSteinberg(c.Picture, c.Colours, 1, diffusion);
        tally = TallyFloydSteinberg({&c.Picture}, c.Colours, diffusion);
      }
      for (SimdTarget target : targets) {
        ForcedTarget forced(target);
        // The third argument is 3 here but 1 in the reference run, so the pixels must not depend
        // on it either.
        EXPECT_EQ(ReduceFloydSteinberg(c.Picture, c.Colours, 3, diffusion).Pixels(),
                  reference.Pixels())
            << SimdTargetName(target) << ", " << c.Picture.Width() << "x" << c.Picture.Height()
            << ", " << c.Colours.size() << " colours";
        const DitherTally again = TallyFloydSteinberg({&c.Picture}, c.Colours, diffusion);
        EXPECT_EQ(again.Error, tally.Error) << SimdTargetName(target);
        ASSERT_EQ(again.Entries.size(), tally.Entries.size());
        for (size_t i = 0; i < tally.Entries.size(); ++i)
          EXPECT_EQ(again.Entries[i].Count, tally.Entries[i].Count) << SimdTargetName(target);
      }
    }
}

}  // namespace
}  // namespace korvane
