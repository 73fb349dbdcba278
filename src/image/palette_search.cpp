#include "image/palette_search.h"

#include <algorithm>

#include "image/simd_target.h"

namespace korvane {

PaletteSearch::PaletteSearch(const Palette& palette) {
  if (palette.empty()) throw ImageError("Cannot map colours to an empty palette");
  const size_t n = palette.size() < 256 ? palette.size() : 256;
  colors_.reserve(3 * n);
  for (size_t i = 0; i < n; ++i) {
    colors_.push_back(palette[i].R);
    colors_.push_back(palette[i].G);
    colors_.push_back(palette[i].B);
  }
  cells_.assign(size_t{1} << (3 * kFineBits), kUnbuilt);
  for (int grid = 0; grid < kOuterGrids; ++grid) {
    outerCount_[grid].assign(size_t{1} << (3 * kOuterBits[grid]), -1);
    outerStart_[grid].assign(outerCount_[grid].size(), 0);
  }
}

bool PaletteSearch::Serves(const Palette& palette) const {
  const size_t n = palette.size() < 256 ? palette.size() : 256;
  if (n * 3 != colors_.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (colors_[3 * i] != palette[i].R || colors_[3 * i + 1] != palette[i].G ||
        colors_[3 * i + 2] != palette[i].B)
      return false;
  return true;
}

const uint8_t* PaletteSearch::OuterList(int grid, const int lo[3], int& count) const {
  const int bits = kOuterBits[grid], side = 1 << (8 - bits);
  const uint32_t cell = CellOf(lo[0], lo[1], lo[2], bits);
  if (outerCount_[grid][cell] < 0) {
    uint8_t all[256];
    const uint8_t* parent = all;
    int parentCount = Size();
    if (grid == 0) {
      for (int i = 0; i < Size(); ++i) all[i] = static_cast<uint8_t>(i);
    } else {
      parent = OuterList(grid - 1, lo, parentCount);
      std::copy_n(parent, parentCount, all);  // appending below may move the pool
      parent = all;
    }
    const int cellLo[3] = {lo[0] & -side, lo[1] & -side, lo[2] & -side};
    uint8_t list[256];
    const int n = Candidates(cellLo, side, parent, parentCount, list);
    outerStart_[grid][cell] = static_cast<uint32_t>(outerLists_.size());
    outerLists_.insert(outerLists_.end(), list, list + n);
    outerCount_[grid][cell] = static_cast<int16_t>(n);
  }
  count = outerCount_[grid][cell];
  return outerLists_.data() + outerStart_[grid][cell];
}

namespace {

// An entry can be nearest to some colour of the box only if its closest approach to the box is
// no farther than the worst case of the best entry. Bounding with a subset of the palette only
// loosens the bound, so a list built from the enclosing box's list stays complete. Gathered per
// channel and padded to whole blocks of eight (with the first candidate again) so that the
// distance loop has a fixed shape the compiler can vectorise.
__attribute__((always_inline)) inline int KeepCandidates(const int* colors, const int lo[3],
                                                         int size, const uint8_t* candidates,
                                                         int count, uint8_t* out) {
  if (count <= 0) return 0;
  alignas(32) int cr[256], cg[256], cb[256], minDist[256], maxDist[256];
  const int padded = (count + 7) & ~7;
  for (int k = 0; k < padded; ++k) {
    const int* c = colors + 3 * candidates[k < count ? k : 0];
    cr[k] = c[0];
    cg[k] = c[1];
    cb[k] = c[2];
  }
  const int l0 = lo[0], l1 = lo[1], l2 = lo[2];
  const int h0 = l0 + size - 1, h1 = l1 + size - 1, h2 = l2 + size - 1;
  for (int k0 = 0; k0 < padded; k0 += 8) {
    for (int j = 0; j < 8; ++j) {
      const int k = k0 + j;
      const int n0 = std::max(l0 - cr[k], 0) + std::max(cr[k] - h0, 0);
      const int n1 = std::max(l1 - cg[k], 0) + std::max(cg[k] - h1, 0);
      const int n2 = std::max(l2 - cb[k], 0) + std::max(cb[k] - h2, 0);
      const int f0 = std::max(cr[k] - l0, h0 - cr[k]);
      const int f1 = std::max(cg[k] - l1, h1 - cg[k]);
      const int f2 = std::max(cb[k] - l2, h2 - cb[k]);
      minDist[k] = n0 * n0 + n1 * n1 + n2 * n2;
      maxDist[k] = f0 * f0 + f1 * f1 + f2 * f2;
    }
  }
  int bound = maxDist[0];
  for (int k = 1; k < padded; ++k) bound = std::min(bound, maxDist[k]);
  // About half are kept, so a branch on each would be mispredicted half the time.
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    out[kept] = candidates[k];
    kept += minDist[k] <= bound;
  }
  return kept;
}

int KeepCandidatesBaseline(const int* colors, const int lo[3], int size, const uint8_t* candidates,
                           int count, uint8_t* out) {
  return KeepCandidates(colors, lo, size, candidates, count, out);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loops eight wide, with the minimum, maximum and multiply SSE2 lacks.
__attribute__((target("avx2"))) int KeepCandidatesAvx2(const int* colors, const int lo[3], int size,
                                                       const uint8_t* candidates, int count,
                                                       uint8_t* out) {
  return KeepCandidates(colors, lo, size, candidates, count, out);
}
#endif

}  // namespace

int PaletteSearch::Candidates(const int lo[3], int size, const uint8_t* candidates, int count,
                              uint8_t* out) const {
#if defined(__x86_64__) || defined(__i386__)
  if (ActiveSimdTarget() == SimdTarget::Avx2)
    return KeepCandidatesAvx2(colors_.data(), lo, size, candidates, count, out);
#endif
  return KeepCandidatesBaseline(colors_.data(), lo, size, candidates, count, out);
}

uint32_t PaletteSearch::BuildCell(uint32_t cell) const {
  constexpr int fineSide = 1 << (8 - kFineBits);
  constexpr uint32_t mask = (1u << kFineBits) - 1;
  // The lowest colour of the cell.
  const int lo[3] = {static_cast<int>(cell >> (2 * kFineBits)) * fineSide,
                     static_cast<int>((cell >> kFineBits) & mask) * fineSide,
                     static_cast<int>(cell & mask) * fineSide};
  int parentCount = 0;
  const uint8_t* parent = OuterList(kOuterGrids - 1, lo, parentCount);
  uint8_t list[256];
  const int count = Candidates(lo, fineSide, parent, parentCount, list);
  const uint32_t start = static_cast<uint32_t>(blocks_.size());
  for (int k0 = 0; k0 < count; k0 += 8) {
    Block block;
    for (int j = 0; j < 8; ++j) {
      const int i = list[k0 + j < count ? k0 + j : 0];
      block.RG[2 * j] = static_cast<int16_t>(colors_[3 * i] * kScale);
      block.RG[2 * j + 1] = static_cast<int16_t>(colors_[3 * i + 1] * kScale);
      block.BI[2 * j] = static_cast<int16_t>(colors_[3 * i + 2] * kScale);
      block.BI[2 * j + 1] = static_cast<int16_t>(i);
    }
    blocks_.push_back(block);
  }
  cells_[cell] = start << 8 | (static_cast<uint32_t>(blocks_.size()) - start);
  return cells_[cell];
}

}  // namespace korvane
