/*
 * Makes successive smaller levels of a picture without letting the masking colour bleed into what
 * shows. A masked picture with holes is carried as two bitmaps, colours weighted by coverage and
 * the coverage itself; both are resized alike, and Emit divides one by the other to get the
 * level's colours and holes. A picture without holes is resized directly. An empty cover_ is what
 * tells the two cases apart.
 */
#include "compiler/level_pyramid.h"

#include <algorithm>

#include "image/resample.h"

namespace korvane {

namespace {

constexpr uint8_t kHole = 1;

}  // namespace

LevelPyramid::LevelPyramid(const Bitmap& image, bool masked) {
  colour_ = image.ConvertedTo24();
  if (!masked || image.Format() != PixelFormat::Bits8) return;
  const int w = image.Width(), h = image.Height();
  std::vector<uint8_t> holes(static_cast<size_t>(w) * static_cast<size_t>(h));
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x] == 0) holes[static_cast<size_t>(y) * w + x] = kHole, any = true;
  }
  if (!any) return;
  // What shows weighs by its coverage; holes count for nothing.
  weighted_ = Bitmap(w, h, PixelFormat::Bits24);
  cover_ = Bitmap(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y) {
    const uint8_t* c = colour_.ScanLine(y);
    uint8_t* wr = weighted_.ScanLine(y);
    uint8_t* cr = cover_.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Hole pixels are skipped, so the new bitmaps must start at zero for holes to weigh nothing.
      if (holes[static_cast<size_t>(y) * w + x]) continue;
      std::copy_n(c + 3 * x, 3, wr + 3 * x);
      std::fill_n(cr + 3 * x, 3, uint8_t{255});
    }
  }
  holes_ = std::move(holes);
  // Only colour_ is filled; weighted_ keeps its holes blank, so borrowed colours never reach the
  // smaller levels.
  FillHolesFromNeighbours(colour_, holes_);
}

void LevelPyramid::ResizeTo(int width, int height) {
  if (cover_.Empty()) {
    colour_ = ResampleLanczos3(colour_, width, height);
    return;
  }
  weighted_ = ResampleLanczos3(weighted_, width, height);
  cover_ = ResampleLanczos3(cover_, width, height);
  Emit();
}

void LevelPyramid::Emit() {
  const int w = weighted_.Width(), h = weighted_.Height();
  colour_ = Bitmap(w, h, PixelFormat::Bits24);
  holes_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* wr = weighted_.ScanLine(y);
    const uint8_t* cr = cover_.ScanLine(y);
    uint8_t* out = colour_.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int coverage = cr[3 * x];
      // A hole when at least half of what the texel covers is one.
      if (coverage < 128) holes_[static_cast<size_t>(y) * w + x] = kHole, any = true;
      // Undoes the weighting, rounded: a weighted 100 at coverage 128 gives (25500 + 64) / 128 =
      // 199. The two bitmaps are resampled separately, so the quotient can pass 255 (130 at 128
      // gives 259) and is capped. Zero coverage would divide by zero.
      for (int k = 0; k < 3; ++k)
        out[3 * x + k] = coverage == 0 ? 0
                                       : static_cast<uint8_t>(std::min(
                                             255, (wr[3 * x + k] * 255 + coverage / 2) / coverage));
    }
  }
  if (!any) {
    // Nothing is a hole from here down: the colours go on alone.
    holes_.clear();
    // Emptying cover_ sends later calls of ResizeTo down the direct path.
    weighted_ = Bitmap();
    cover_ = Bitmap();
    return;
  }
  FillHolesFromNeighbours(colour_, holes_);
}

RgbaPicture LevelPyramid::Rgba() const {
  std::vector<bool> transparent(holes_.begin(), holes_.end());
  return ToRgba(colour_, transparent);
}

void FillHolesFromNeighbours(Bitmap& picture, const std::vector<uint8_t>& holes) {
  const int w = picture.Width(), h = picture.Height();
  // Also ends the call for an empty hole list, which stands for a picture without holes.
  if (holes.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  std::vector<int> source(static_cast<size_t>(w));
  std::vector<bool> rowShows(static_cast<size_t>(h), false);
  for (int y = 0; y < h; ++y) {
    const uint8_t* hole = holes.data() + static_cast<size_t>(y) * w;
    uint8_t* row = picture.ScanLine(y);
    // The nearest pixel that shows, left or right (ties to the left).
    int last = -1;
    for (int x = 0; x < w; ++x) {
      if (!hole[x]) last = x;
      source[static_cast<size_t>(x)] = last;
    }
    if (last < 0) continue;
    rowShows[static_cast<size_t>(y)] = true;
    int next = -1;
    for (int x = w - 1; x >= 0; --x) {
      if (!hole[x]) {
        next = x;
        continue;
      }
      int& from = source[static_cast<size_t>(x)];
      // In a row with pixels 0 and 4 showing, pixels 1 and 2 take from 0 and pixel 3 from 4.
      // Sources are always showing pixels, which are never overwritten, so copying in place is
      // sound.
      if (next >= 0 && (from < 0 || next - x < x - from)) from = next;
      std::copy_n(row + 3 * from, 3, row + 3 * x);
    }
  }
  // Rows that are holes throughout take the nearest row that shows (ties upwards).
  int lastShown = -1;
  std::vector<int> rowSource(static_cast<size_t>(h), -1);
  for (int y = 0; y < h; ++y) {
    if (rowShows[static_cast<size_t>(y)]) lastShown = y;
    rowSource[static_cast<size_t>(y)] = lastShown;
  }
  int nextShown = -1;
  for (int y = h - 1; y >= 0; --y) {
    if (rowShows[static_cast<size_t>(y)]) {
      nextShown = y;
      continue;
    }
    int from = rowSource[static_cast<size_t>(y)];
    if (nextShown >= 0 && (from < 0 || nextShown - y < y - from)) from = nextShown;
    // When no row shows at all, from stays -1 and the picture is left as it was.
    if (from >= 0)
      std::copy_n(picture.ScanLine(from), 3 * static_cast<size_t>(w), picture.ScanLine(y));
  }
}

}  // namespace korvane
