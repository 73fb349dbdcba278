/*
 * Builds a texture's chain of 8-bit levels out of one 24-bit working picture. MakeMipmaps keeps
 * the current level's colours and its hole map side by side, hands both to ReduceMipLevel, then
 * shrinks both by the same nearest-pixel rule so the holes stay on their texels. The levels are
 * made one after another because each is stretched from the one before and all share one
 * PaletteSearch.
 */
#include "compiler/mipmaps.h"

#include <algorithm>

#include "compiler/level_pyramid.h"
#include "image/palette_search.h"
#include "image/quantize.h"
#include "image/resample.h"

namespace korvane {

namespace {

// The holes of a level stretched as its colours are: target (x, y) takes source
// (x*sw/tw, y*sh/th).
std::vector<uint8_t> StretchHoles(const std::vector<uint8_t>& holes, int sw, int sh, int tw,
                                  int th) {
  std::vector<uint8_t> out(static_cast<size_t>(tw) * static_cast<size_t>(th));
  for (int y = 0; y < th; ++y) {
    // The product is taken in 64 bits so it cannot overflow before the division, which rounds
    // down: from 5 rows to 2, row 1 takes source row 1*5/2 = 2.
    const size_t from =
        static_cast<size_t>(static_cast<int64_t>(y) * sh / th) * static_cast<size_t>(sw);
    for (int x = 0; x < tw; ++x)
      out[static_cast<size_t>(y) * tw + x] =
          holes[from + static_cast<size_t>(static_cast<int64_t>(x) * sw / tw)];
  }
  return out;
}

}  // namespace

Palette MipLevelEntries(const Palette& palette, bool masked) {
  Palette entries = palette;
  // Padding comes before the erase, so even an empty palette has an entry to drop; a masked
  // palette leaves 255 entries.
  entries.resize(256);
  if (masked) entries.erase(entries.begin());
  return entries;
}

Bitmap ReduceMipLevel(const Bitmap& colour, const std::vector<uint8_t>& holes,
                      const Palette& palette, bool masked, const PaletteSearch* search) {
  const Palette levelEntries = MipLevelEntries(palette, masked);
  auto reduce = [&](const Bitmap& picture) {
    return search ? ReduceFloydSteinberg(picture, levelEntries, 1, *search)
                  : ReduceFloydSteinberg(picture, levelEntries);
  };
  if (!masked) return reduce(colour);
  Palette entries = palette;
  entries.resize(256);
  // Holes may be empty or all zero; then the colours are not copied and the row pointers below
  // stay null.
  const bool anyHole = std::find(holes.begin(), holes.end(), uint8_t{1}) != holes.end();
  Bitmap filled;
  if (anyHole) {
    filled = colour;
    FillHolesFromNeighbours(filled, holes);
  }
  Bitmap reduced = reduce(anyHole ? filled : colour);
  for (int y = 0; y < reduced.Height(); ++y) {
    uint8_t* row = reduced.ScanLine(y);
    const uint8_t* hole =
        anyHole ? holes.data() + static_cast<size_t>(y) * reduced.Width() : nullptr;
    // When masked, the reduction numbers its entries from palette entry 1, so adding 1 restores
    // the real index: 0 becomes 1 and 254 becomes 255, and index 0 is left to the holes.
    for (int x = 0; x < reduced.Width(); ++x)
      row[x] = hole && hole[x] ? 0 : static_cast<uint8_t>(row[x] + 1);
  }
  // The shifted indices count from the full palette, so the picture needs the table that still has
  // entry 0.
  reduced.Colors() = entries;
  return reduced;
}

std::vector<Bitmap> MakeMipmaps(const Bitmap& image, const Palette& palette, int levels,
                                bool masked, const std::vector<uint8_t>* holes) {
  // Level 0 is the picture itself when it has 24 bits; each next one is stretched from it.
  Bitmap converted, stretched;
  if (image.Format() != PixelFormat::Bits24) converted = image.ConvertedTo24();
  const Bitmap* copy = image.Format() == PixelFormat::Bits24 ? &image : &converted;
  std::vector<uint8_t> levelHoles;
  if (masked) {
    if (holes) {
      levelHoles = *holes;
    } else if (image.Format() == PixelFormat::Bits8) {
      // Read from image and not from copy, since the 24-bit conversion no longer has the indices.
      levelHoles.resize(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
          levelHoles[static_cast<size_t>(y) * image.Width() + x] = image.Index(x, y) == 0;
    }
    // A hole map of another size would be read at the wrong texels or past its end, so it is
    // dropped and every texel counts as showing.
    if (levelHoles.size() !=
        static_cast<size_t>(copy->Width()) * static_cast<size_t>(copy->Height()))
      levelHoles.clear();
  }
  std::vector<Bitmap> mips;
  // One search for every level: the smaller levels ask for the colours the larger one did.
  const PaletteSearch search(MipLevelEntries(palette, masked));
  for (int level = 0; level < levels; ++level) {
    mips.push_back(ReduceMipLevel(*copy, levelHoles, palette, masked, &search));
    if (level + 1 < levels) {
      int w = copy->Width() / 2, h = copy->Height() / 2;
      // The chain may be shorter than levels: an 8x2 picture asked for 4 gives only 8x2 and 4x1.
      if (w < 1 || h < 1) break;
      // The holes go first, while copy still has the old size.
      if (!levelHoles.empty())
        levelHoles = StretchHoles(levelHoles, copy->Width(), copy->Height(), w, h);
      stretched = StretchNearest(*copy, w, h);
      copy = &stretched;
    }
  }
  return mips;
}

int MipLevelCount(int width, int height, bool justOne) {
  if (justOne) return 1;
  // The smaller side decides: 256x64 halves 64 six times to reach 1, giving 7 levels. With this
  // count no side reaches 0 in MakeMipmaps.
  int side = std::min(width, height), levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

}  // namespace korvane
