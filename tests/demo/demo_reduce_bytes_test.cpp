// The demo's textures through the palette and ditherer a project without refined palettes
// uses: their bytes are pinned, so a faster ditherer or search cannot change what the default
// compile writes.
#include <gtest/gtest.h>

#include "demo/demo_figure.h"
#include "demo/demo_textures.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "support/byte_hash.h"

namespace korvane {
namespace {

TEST(DemoReduceBytes, OctreeTexturesReduceToTheBytesTheyAlwaysDid) {
  const DemoFigure figure = BuildDemoFigure();
  const struct {
    int Material;
    DemoSkinStyle Style;
    int Colours;
    uint64_t Hash;
  } cases[] = {
      {0, DemoStyleSteel(), 255, 0x208492074e0be28full},
      {1, DemoStyleDesert(), 255, 0x4ac7b2d65349d342ull},
      {2, DemoStyleRedTeam(), 256, 0x99e596603f6969afull},
  };
  for (const auto& c : cases) {
    const Bitmap texture = PaintDemoTexture(figure, c.Material, c.Style);
    const Palette palette = OptimisedPalette({&texture}, c.Colours, false);
    EXPECT_EQ(palette, OctreePalette(texture, c.Colours));
    for (int threads : {1, 0}) {
      const Bitmap reduced = ReduceFloydSteinberg(texture, palette, threads);
      EXPECT_EQ(test::Fnv1a(reduced.Pixels()), c.Hash)
          << "material " << c.Material << ", " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace korvane
