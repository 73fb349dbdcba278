// The levels of a texture made each from the one above with the 2:1 Lanczos3 rescale, so a
// chain costs little more than its largest level. A masked picture carries its coverage
// alongside its colours: colours are reduced weighted by coverage (the masking colour never
// bleeds into what shows) and a texel is a hole when at least half of what it covers is one.
// The palettized levels and the compressed chain of a texture take their pictures from the
// same pyramid, so both show the same picture with the same holes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "image/block_compress.h"

namespace korvane {

class LevelPyramid {
 public:
  // image: any format. Masked: the pixels at index 0 of an 8-bit image are the holes (no
  // other picture has any).
  LevelPyramid(const Bitmap& image, bool masked);

  int Width() const { return colour_.Width(); }
  int Height() const { return colour_.Height(); }
  // Whether the current level has a hole; false for ever once a level has none left.
  bool HasHoles() const { return !cover_.Empty(); }

  // The current level: its colours (24-bit; a hole takes the colour of what shows beside it)
  // and its holes, one byte a texel (1 = hole), empty when there is none.
  const Bitmap& Colour() const { return colour_; }
  const std::vector<uint8_t>& Holes() const { return holes_; }
  // The current level with alpha 0 at the holes, 255 elsewhere.
  RgbaPicture Rgba() const;

  // Makes the next level, half the size (each side at least 1), from the current one.
  void Halve() { ResizeTo(std::max(1, Width() / 2), std::max(1, Height() / 2)); }
  // Makes the level of width x height from the current one in one step.
  void ResizeTo(int width, int height);

 private:
  void Emit();  // colour_ and holes_ from weighted_ and cover_
  Bitmap colour_;
  // Masked levels with holes: the colours multiplied by coverage, and the coverage (grey).
  Bitmap weighted_, cover_;
  std::vector<uint8_t> holes_;
};

// Gives every hole of picture (1 in holes, one byte a texel) the colour of the nearest pixel
// that shows in its row, or in the nearest row that has one: a hole's colour then pulls
// neither a reduction's error nor a filter's average towards the masking colour.
void FillHolesFromNeighbours(Bitmap& picture, const std::vector<uint8_t>& holes);

}  // namespace korvane
