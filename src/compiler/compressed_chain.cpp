#include "compiler/compressed_chain.h"

#include <algorithm>

#include <thread>

#include "compiler/level_pyramid.h"
#include "util/parallel.h"

namespace korvane {

namespace {

constexpr int kMinSide = 4;

// Transparent pixels take the mean colour of the opaque pixels of their 4x4 block, so the
// masking colour neither pulls a block's colour end points away from what shows nor bleeds
// into it when a client filters the texture.
void FillTransparentFromBlocks(RgbaPicture& picture) {
  for (int by = 0; by < picture.Height; by += 4)
    for (int bx = 0; bx < picture.Width; bx += 4) {
      int sum[3] = {0, 0, 0}, opaque = 0;
      auto each = [&](auto&& visit) {
        for (int y = by; y < std::min(by + 4, picture.Height); ++y)
          for (int x = bx; x < std::min(bx + 4, picture.Width); ++x)
            visit(picture.Pixels.data() + (static_cast<size_t>(y) * picture.Width + x) * 4);
      };
      each([&](const uint8_t* p) {
        if (p[3] == 0) return;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++opaque;
      });
      // A block with no opaque pixel has no mean to take and would divide by zero; its colours
      // stay as they are.
      if (opaque == 0) continue;
      each([&](uint8_t* p) {
        // Adding half the count rounds to nearest: opaque reds 10, 20 and 21 give (51 + 1) / 3 =
        // 17. Alpha stays 0, so the pixel remains transparent.
        if (p[3] == 0)
          for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((sum[c] + opaque / 2) / opaque);
      });
    }
}

void CompressLevel(const RgbaPicture& picture, BlockFormat format, CompressedLevel& level,
                   bool rowsInParallel) {
  const size_t rowBytes =
      static_cast<size_t>(BlockColumns(level.Width)) * static_cast<size_t>(BlockBytes(format));
  level.Data.resize(rowBytes * static_cast<size_t>(BlockRows(level.Height)));
  auto row = [&](size_t r) {
    CompressBlockRow(picture, static_cast<int>(r), format, level.Data.data() + rowBytes * r);
  };
  if (rowsInParallel) {
    ParallelFor(static_cast<size_t>(BlockRows(level.Height)), row);
  } else {
    for (int r = 0; r < BlockRows(level.Height); ++r) row(static_cast<size_t>(r));
  }
}

}  // namespace

// One chain, its levels made and compressed one after another: only the level being
// compressed and the one it is made from are held.
CompressedChain BuildCompressedChain(const ChainSource& source, bool rowsInParallel) {
  const Bitmap& image = *source.Image;
  LevelPyramid pyramid(image, source.Masked);
  CompressedChain chain;
  // Only a picture with a hole needs alpha; any other is the half-size DXT1.
  const bool alpha = pyramid.HasHoles();
  chain.Format = alpha ? kCompFormatAlpha : kCompFormatDxt1;
  const BlockFormat format = alpha ? BlockFormat::Dxt5 : BlockFormat::Dxt1;
  const int all = CompressedLevelCount(image.Width(), image.Height());
  const int count = source.OneLevel ? std::min(all, 1) : all;
  for (int k = 0; k < count; ++k) {
    if (k > 0) pyramid.Halve();
    CompressedLevel level{pyramid.Width(), pyramid.Height(), {}};
    RgbaPicture picture = pyramid.Rgba();
    if (alpha) FillTransparentFromBlocks(picture);
    CompressLevel(picture, format, level, rowsInParallel);
    chain.Levels.push_back(std::move(level));
  }
  return chain;
}

// For example, 256x64 gives smaller sides 64, 32, 16, 8 and 4, so five levels.
int CompressedLevelCount(int width, int height) {
  int levels = 0;
  for (int side = std::min(width, height); side >= kMinSide; side /= 2) ++levels;
  return levels;
}

std::vector<CompressedChain> BuildCompressedChains(const std::vector<ChainSource>& sources) {
  std::vector<CompressedChain> chains(sources.size());
  // Chains side by side when there are enough of them to fill the cores, else the block rows
  // of each level; either way the bytes are the same.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  if (sources.size() >= cores) {
    ParallelFor(sources.size(),
                [&](size_t c) { chains[c] = BuildCompressedChain(sources[c], false); });
  } else {
    for (size_t c = 0; c < sources.size(); ++c) chains[c] = BuildCompressedChain(sources[c], true);
  }
  return chains;
}

}  // namespace korvane
