#include "compiler/mipmaps.h"

#include <algorithm>

#include "image/quantize.h"
#include "image/resample.h"

namespace korvane {

std::vector<Bitmap> MakeMipmaps(const Bitmap& image, const Palette& palette, int levels,
                                bool masked) {
  Palette entries = palette;
  entries.resize(256);
  // Masked: index 0 is transparent in the game, so only the pixels already at 0 of a
  // paletted picture get it; every other pixel is reduced against entries 1-255.
  const Palette opaque(entries.begin() + 1, entries.end());
  Bitmap copy = image.ConvertedTo24();
  Bitmap holes;
  if (masked) {
    holes = Bitmap(image.Width(), image.Height(), PixelFormat::Bits8);
    if (image.Format() == PixelFormat::Bits8)
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
          holes.ScanLine(y)[x] = image.Index(x, y) == 0 ? 1 : 0;
  }
  std::vector<Bitmap> mips;
  for (int level = 0; level < levels; ++level) {
    if (masked) {
      Bitmap reduced = ReduceFloydSteinberg(copy, opaque);
      for (int y = 0; y < reduced.Height(); ++y) {
        uint8_t* row = reduced.ScanLine(y);
        const uint8_t* hole = holes.ScanLine(y);
        for (int x = 0; x < reduced.Width(); ++x)
          row[x] = hole[x] ? 0 : static_cast<uint8_t>(row[x] + 1);
      }
      reduced.Colors() = entries;
      mips.push_back(std::move(reduced));
    } else {
      mips.push_back(ReduceFloydSteinberg(copy, entries));
    }
    if (level + 1 < levels) {
      int w = copy.Width() / 2, h = copy.Height() / 2;
      if (w < 1 || h < 1) break;
      copy = StretchNearest(copy, w, h);
      if (masked) holes = StretchNearest(holes, w, h);
    }
  }
  return mips;
}

int MipLevelCount(int width, int height, bool justOne) {
  if (justOne) return 1;
  int side = std::min(width, height), levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace korvane
