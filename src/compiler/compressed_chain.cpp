/*
 * Builds the block-compressed levels of each source in two parallel passes. The first makes an
 * RGBA picture for each level directly from the full-size source, so a level never inherits the
 * losses of the one above it. The second compresses those pictures in groups of block rows. The
 * job lists and output buffers are laid out serially before the pass that uses them, and each job
 * writes only its own picture or its own rows, which is why the passes need no locks.
 */
#include "compiler/compressed_chain.h"

#include <algorithm>

#include "image/resample.h"
#include "util/parallel.h"

namespace korvane {

namespace {

constexpr int kMinSide = 4;
// Block rows compressed by one job: small enough to spread one large level over every core.
constexpr int kRowsPerJob = 8;

// One flag per pixel, row by row. Only an 8-bit picture has an index to test, so a masked source
// in another format comes out fully opaque.
std::vector<bool> TransparentPixels(const Bitmap& image) {
  std::vector<bool> out(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
  if (image.Format() != PixelFormat::Bits8) return out;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) out[static_cast<size_t>(y) * image.Width() + x] = row[x] == 0;
  }
  return out;
}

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

RgbaPicture MakeLevel(const ChainSource& source, int width, int height) {
  const Bitmap& image = *source.Image;
  const bool full = width == image.Width() && height == image.Height();
  if (!source.Masked) return ToRgba(full ? image : ResampleLanczos3(image, width, height));
  const std::vector<bool> transparent = TransparentPixels(image);
  if (full) {
    RgbaPicture level = ToRgba(image, transparent);
    FillTransparentFromBlocks(level);
    return level;
  }
  // Colours reduced weighted by coverage (transparent pixels count for nothing), coverage
  // reduced alike and cut at half.
  Bitmap cover(image.Width(), image.Height(), PixelFormat::Bits24);
  Bitmap weighted(image.Width(), image.Height(), PixelFormat::Bits24);
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* c = cover.ScanLine(y);
    uint8_t* w = weighted.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      // Skipped pixels count as black in both pictures, so they add neither colour nor coverage to
      // the reduction.
      if (transparent[static_cast<size_t>(y) * image.Width() + x]) continue;
      std::fill_n(c + 3 * x, 3, uint8_t{255});
      const Rgb colour = image.Pixel(x, y);
      w[3 * x] = colour.B, w[3 * x + 1] = colour.G, w[3 * x + 2] = colour.R;
    }
  }
  const Bitmap smallCover = ResampleLanczos3(cover, width, height);
  const Bitmap smallWeighted = ResampleLanczos3(weighted, width, height);
  RgbaPicture level;
  level.Width = width;
  level.Height = height;
  level.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* c = smallCover.ScanLine(y);
    const uint8_t* w = smallWeighted.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = level.Pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      const int coverage = c[3 * x];
      // Dividing by coverage undoes the darkening from the skipped pixels: red 200 over half the
      // area arrives as about 100 with coverage 128, and (100 * 255 + 64) / 128 gives 199. The cap
      // matters because the filter can overshoot. The 2 - k turns the bitmap's blue-green-red
      // order into red-green-blue.
      for (int k = 0; k < 3; ++k)
        p[k] = coverage == 0 ? 0 : static_cast<uint8_t>(std::min(255, (w[3 * x + 2 - k] * 255 + coverage / 2) / coverage));
      p[3] = coverage < 128 ? 0 : 255;
    }
  }
  // Has to follow the alpha cut, which decides the pixels that count as opaque here.
  FillTransparentFromBlocks(level);
  return level;
}

}  // namespace

// For example, 256x64 gives smaller sides 64, 32, 16, 8 and 4, so five levels.
int CompressedLevelCount(int width, int height) {
  int levels = 0;
  for (int side = std::min(width, height); side >= kMinSide; side /= 2) ++levels;
  return levels;
}

std::vector<CompressedChain> BuildCompressedChains(const std::vector<ChainSource>& sources) {
  struct LevelJob {
    size_t Chain;
    size_t Level;
    RgbaPicture Picture;
  };
  std::vector<CompressedChain> chains(sources.size());
  std::vector<LevelJob> levels;
  for (size_t c = 0; c < sources.size(); ++c) {
    const Bitmap& image = *sources[c].Image;
    chains[c].Format = sources[c].Masked ? kCompFormatAlpha : kCompFormatDxt1;
    const int all = CompressedLevelCount(image.Width(), image.Height());
    // Taking the minimum keeps 0 for a source too small for even one level; its chain then stays
    // empty.
    const int count = sources[c].OneLevel ? std::min(all, 1) : all;
    for (int k = 0; k < count; ++k) {
      chains[c].Levels.push_back({std::max(1, image.Width() >> k), std::max(1, image.Height() >> k), {}});
      // Jobs hold indexes rather than pointers, since both vectors are still growing and may move
      // their elements.
      levels.push_back({c, static_cast<size_t>(k), {}});
    }
  }
  ParallelFor(levels.size(), [&](size_t i) {
    const CompressedLevel& level = chains[levels[i].Chain].Levels[levels[i].Level];
    levels[i].Picture = MakeLevel(sources[levels[i].Chain], level.Width, level.Height);
  });

  struct RowJob {
    size_t LevelJob;
    int FirstRow;
  };
  std::vector<RowJob> rows;
  for (size_t i = 0; i < levels.size(); ++i) {
    CompressedLevel& level = chains[levels[i].Chain].Levels[levels[i].Level];
    const BlockFormat format = sources[levels[i].Chain].Masked ? BlockFormat::Dxt5 : BlockFormat::Dxt1;
    // Sized here, before the row jobs start, because they write into this buffer concurrently and
    // a resize would move it under them.
    level.Data.resize(static_cast<size_t>(BlockColumns(level.Width)) * static_cast<size_t>(BlockRows(level.Height)) *
                      static_cast<size_t>(BlockBytes(format)));
    for (int r = 0; r < BlockRows(level.Height); r += kRowsPerJob) rows.push_back({i, r});
  }
  ParallelFor(rows.size(), [&](size_t j) {
    const LevelJob& job = levels[rows[j].LevelJob];
    CompressedLevel& level = chains[job.Chain].Levels[job.Level];
    const BlockFormat format = sources[job.Chain].Masked ? BlockFormat::Dxt5 : BlockFormat::Dxt1;
    const size_t rowBytes = static_cast<size_t>(BlockColumns(level.Width)) * static_cast<size_t>(BlockBytes(format));
    // The last job of a level may be short: with 20 block rows the jobs start at 0, 8 and 16, and
    // the third stops at 20.
    const int last = std::min(BlockRows(level.Height), rows[j].FirstRow + kRowsPerJob);
    for (int r = rows[j].FirstRow; r < last; ++r)
      CompressBlockRow(job.Picture, r, format, level.Data.data() + rowBytes * static_cast<size_t>(r));
  });
  return chains;
}

}  // namespace korvane
