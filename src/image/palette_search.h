// The exact nearest palette entry of a colour, asked for once per pixel by the ditherer, the
// palette refinement and every plain mapping to a palette.
#pragma once

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/bitmap.h"

namespace korvane {

// Exact nearest palette entry by squared RGB distance, lowest index on ties. Answers come from
// a 16x16x16 grid of colour cells whose candidate lists are built on first use (each from the
// list of its enclosing cell of an 8x8x8 grid, built the same way from a 4x4x4 grid) and hold
// only the entries that can be nearest to some colour of the cell. A query measures its cell's
// whole list eight entries at a time, with no branch on the distances: dithered colours change
// at every pixel, so a branch that stops early is mispredicted more often than it saves. Only
// the first 256 entries count. Not safe to share between threads (each thread builds or copies
// its own).
class PaletteSearch {
 public:
  // Eight candidates laid out for 16-bit multiply-adds, channels times kScale: red and green
  // side by side, then blue beside the entry's index. With the query's differences d, one
  // multiply-add of d by itself gives 256 (dr^2 + dg^2); one of (db, -index) by (db, -1) gives
  // 256 db^2 + index. Their sum is a key whose smallest value is the nearest entry with the
  // lowest index among equals (distances are below 2^18, keys below 2^26). A cell's last block
  // is padded with its first candidate again.
  struct alignas(32) Block {
    int16_t RG[16];
    int16_t BI[16];
  };
  static constexpr int kScale = 16;

  // Throws ImageError for an empty palette.
  explicit PaletteSearch(const Palette& palette);

  // The candidate blocks of the cell holding the colour (count of them in blocks).
  const Block* Cell(int r, int g, int b, int& blocks) const {
    uint32_t cell = cells_[CellOf(r, g, b, kFineBits)];
    if (cell == kUnbuilt) cell = BuildCell(CellOf(r, g, b, kFineBits));
    blocks = static_cast<int>(cell & 0xFF);
    return blocks_.data() + (cell >> 8);
  }
  int Nearest(int r, int g, int b) const {
    int blocks = 0;
    const Block* cell = Cell(r, g, b, blocks);
    return NearestInCell(cell, blocks, r, g, b);
  }
  // The smallest key of the blocks, with the processor's baseline vector instructions.
  static int NearestInCell(const Block* it, int blocks, int r, int g, int b) {
#if defined(__SSE2__)
    const __m128i qrg = _mm_set1_epi32((g * kScale) << 16 | r * kScale);
    const __m128i qb = _mm_set1_epi32(b * kScale);
    const __m128i minusOne = _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
    __m128i best = _mm_set1_epi32(kNoKey);
    auto keep = [&best](__m128i key) {
      const __m128i less = _mm_cmplt_epi32(key, best);
      best = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, best));
    };
    for (const Block* end = it + blocks; it != end; ++it)
      for (int h = 0; h < 2; ++h) {
        const __m128i drg =
            _mm_sub_epi16(qrg, _mm_load_si128(reinterpret_cast<const __m128i*>(it->RG + 8 * h)));
        const __m128i db =
            _mm_sub_epi16(qb, _mm_load_si128(reinterpret_cast<const __m128i*>(it->BI + 8 * h)));
        keep(_mm_add_epi32(_mm_madd_epi16(drg, drg),
                           _mm_madd_epi16(db, _mm_or_si128(db, minusOne))));
      }
    keep(_mm_shuffle_epi32(best, 0x4E));
    keep(_mm_shuffle_epi32(best, 0xB1));
    return _mm_cvtsi128_si32(best) & 0xFF;
#else
    return NearestInCellPortable(it, blocks, r, g, b);
#endif
  }
  // The same in plain C++: the reference every vector version must agree with.
  static int NearestInCellPortable(const Block* it, int blocks, int r, int g, int b) {
    const int qr = r * kScale, qg = g * kScale, qb = b * kScale;
    int32_t best = kNoKey;
    for (const Block* end = it + blocks; it != end; ++it)
      for (int k = 0; k < 8; ++k) {
        const int dr = qr - it->RG[2 * k], dg = qg - it->RG[2 * k + 1], db = qb - it->BI[2 * k];
        const int32_t key = dr * dr + dg * dg + db * db + it->BI[2 * k + 1];
        best = key < best ? key : best;
      }
    return best & 0xFF;
  }
  int Size() const {
    return static_cast<int>(colors_.size() / 3);
  }
  // Whether this is a search for palette (its first 256 entries).
  bool Serves(const Palette& palette) const;

 private:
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
  // Per fine cell, its first block times 256 plus its count of blocks (at most 32), or kUnbuilt.
  mutable std::vector<uint32_t> cells_;
  mutable std::vector<int16_t> outerCount_[kOuterGrids];  // -1 until built
  mutable std::vector<uint32_t> outerStart_[kOuterGrids];
  mutable std::vector<uint8_t> outerLists_;
  mutable std::vector<Block> blocks_;
};

}  // namespace korvane
