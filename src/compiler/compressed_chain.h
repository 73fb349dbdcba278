// The second, S3TC-compressed mip chain a texture carries for clients that show compressed
// textures, made from a source larger than its section.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "image/block_compress.h"

namespace korvane {

struct CompressedLevel {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Data;
};

struct CompressedChain {
  uint8_t Format = 3;  // "CompFormat": 3 DXT1, 7 alpha blocks followed by a colour block
  std::vector<CompressedLevel> Levels;
};

inline constexpr uint8_t kCompFormatDxt1 = 3;
// What the game's editor writes for a source with an alpha channel; today's clients read it as
// DXT5 (interpolated alpha).
inline constexpr uint8_t kCompFormatAlpha = 7;

// Levels from width x height down to the last whose smaller side is at least 4; 0 when the
// smaller side is below 4.
int CompressedLevelCount(int width, int height);

struct ChainSource {
  const Bitmap* Image = nullptr;  // post-processed, at the source's full size
  // Masked sections: palette index 0 of an 8-bit picture is transparent; a picture with such
  // pixels gets a chain with alpha (format 7), any other DXT1.
  bool Masked = false;
  // "Create just one mipmap" or a one-mipmap section: the largest level only, as for the
  // palettized chain.
  bool OneLevel = false;
};

// One chain per source, in order. Level 0 is the source itself; each further level is made
// from the one above (LevelPyramid: the 2:1 Lanczos3 rescale, a masked source's holes
// reduced alike). Each chain's levels are released as soon as they are compressed; the
// bytes never depend on the thread count.
std::vector<CompressedChain> BuildCompressedChains(const std::vector<ChainSource>& sources);
// One of them; rowsInParallel: each level's block rows on every core (the same bytes).
CompressedChain BuildCompressedChain(const ChainSource& source, bool rowsInParallel);

}  // namespace korvane
