// The exact nearest palette entry of a colour, asked for once per pixel by the ditherer, the
// palette refinement and every plain mapping to a palette.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

// Exact nearest palette entry by squared RGB distance, lowest index on ties. Answers come from
// a 16x16x16 grid of colour cells whose candidate lists are built on first use (each from the
// list of its enclosing cell of an 8x8x8 grid, built the same way from a 4x4x4 grid) and hold
// only the entries that can be nearest to some colour of the cell. A query measures its cell's
// whole list four entries at a time, with no branch on the distances: dithered colours change at
// every pixel, so a branch that stops early is mispredicted more often than it saves. Only the
// first 256 entries count. Not safe to share between threads (each thread builds or copies its
// own).
class PaletteSearch {
 public:
  // Throws ImageError for an empty palette.
  explicit PaletteSearch(const Palette& palette);

  int Nearest(int r, int g, int b) const {
    const uint32_t cell = CellOf(r, g, b, kFineBits);
    uint32_t start = cellStart_[cell];
    if (start == kUnbuilt) start = BuildCell(cell);
    const Quad* it = quads_.data() + start;
    const Quad* end = it + cellQuads_[cell];
    const float fr = static_cast<float>(r), fg = static_cast<float>(g), fb = static_cast<float>(b);
    const Float4 qr = {fr, fr, fr, fr}, qg = {fg, fg, fg, fg}, qb = {fb, fb, fb, fb};
    // Keys are distance * 256 + index (distances are whole numbers below 2^18, exact in
    // floats), so the smallest key is the nearest entry with the lowest index among equals.
    Int4 best = {kNoKey, kNoKey, kNoKey, kNoKey};
    for (; it != end; ++it) {
      const Float4 dr = qr - it->R, dg = qg - it->G, db = qb - it->B;
      const Int4 key =
          (__builtin_convertvector(dr * dr + dg * dg + db * db, Int4) << 8) | it->Index;
      const Int4 less = key < best;
      best = (key & less) | (best & ~less);
    }
    const int a = best[0] < best[1] ? best[0] : best[1], c = best[2] < best[3] ? best[2] : best[3];
    return (a < c ? a : c) & 0xFF;
  }
  int Size() const { return static_cast<int>(colors_.size() / 3); }
  // Whether this is a search for palette (its first 256 entries).
  bool Serves(const Palette& palette) const;

 private:
  // Four floats or ints in one SSE register (GCC and Clang vector extension).
  typedef float Float4 __attribute__((vector_size(16)));
  typedef int32_t Int4 __attribute__((vector_size(16)));
  // Four candidates side by side; a cell's last quad is padded with its first candidate again.
  struct Quad {
    Float4 R, G, B;
    Int4 Index;
  };
  static constexpr uint32_t kUnbuilt = 0xFFFFFFFF;
  static constexpr int32_t kNoKey = 0x7FFFFFFF;
  // Cells per channel: 1 << bits. Finer cells give shorter lists but cost more to build;
  // 16 per channel measured best for texture-sized pictures. The coarser grids only make the
  // fine lists cheap to build.
  static constexpr int kFineBits = 4;
  static constexpr int kOuterGrids = 2;
  static constexpr int kOuterBits[kOuterGrids] = {2, 3};
  static uint32_t CellOf(int r, int g, int b, int bits) {
    const int shift = 8 - bits;
    return static_cast<uint32_t>(((r >> shift) << (2 * bits)) | ((g >> shift) << bits) |
                                 (b >> shift));
  }
  uint32_t BuildCell(uint32_t cell) const;
  // The candidate list (ascending indices) of the outer grid's cell that holds colour lo.
  const uint8_t* OuterList(int grid, const int lo[3], int& count) const;
  // The entries among candidates (ascending indices) that can be nearest to some colour of
  // the box of side size at lo, in the same order; returns how many were written to out.
  int Candidates(const int lo[3], int size, const uint8_t* candidates, int count,
                 uint8_t* out) const;

  std::vector<int> colors_;  // r, g, b per entry
  // Candidate lists are filled lazily by const queries, hence mutable.
  mutable std::vector<uint32_t> cellStart_;  // first quad
  mutable std::vector<uint16_t> cellQuads_;
  mutable std::vector<int16_t> outerCount_[kOuterGrids];  // -1 until built
  mutable std::vector<uint32_t> outerStart_[kOuterGrids];
  mutable std::vector<uint8_t> outerLists_;
  mutable std::vector<Quad> quads_;
};

}  // namespace korvane
