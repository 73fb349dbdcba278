// The ditherer's inner loop for one instruction set. Included by dither_kernels.cpp once per
// target, inside that target's namespace and compiled for it, with KORVANE_DITHER_TARGET set
// to 0 (portable), 1 (SSE2), 2 (SSE4.1) or 3 (AVX2); no include guard on purpose.

// The nearest entry of the colour's cell, lowest index on ties: the smallest key of its
// candidate blocks.
__attribute__((always_inline)) inline int NearestHere(const PaletteSearch& search, int r, int g,
                                                      int b) {
  int blocks = 0;
  const PaletteSearch::Block* it = search.Cell(r, g, b, blocks);
#if KORVANE_DITHER_TARGET == 0
  return PaletteSearch::NearestInCellPortable(it, blocks, r, g, b);
#elif KORVANE_DITHER_TARGET == 1
  return PaletteSearch::NearestInCell(it, blocks, r, g, b);
#elif KORVANE_DITHER_TARGET == 2
  const __m128i qrg = _mm_set1_epi32((g * PaletteSearch::kScale) << 16 | r * PaletteSearch::kScale);
  const __m128i qb = _mm_set1_epi32(b * PaletteSearch::kScale);
  const __m128i minusOne = _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
  // One minimum per half block, so that consecutive blocks do not wait for each other.
  __m128i best0 = _mm_set1_epi32(0x7FFFFFFF), best1 = best0;
  for (const PaletteSearch::Block* end = it + blocks; it != end; ++it) {
    const __m128i* rg = reinterpret_cast<const __m128i*>(it->RG);
    const __m128i* bi = reinterpret_cast<const __m128i*>(it->BI);
    const __m128i drg0 = _mm_sub_epi16(qrg, _mm_load_si128(rg));
    const __m128i db0 = _mm_sub_epi16(qb, _mm_load_si128(bi));
    const __m128i drg1 = _mm_sub_epi16(qrg, _mm_load_si128(rg + 1));
    const __m128i db1 = _mm_sub_epi16(qb, _mm_load_si128(bi + 1));
    best0 = _mm_min_epi32(best0, _mm_add_epi32(_mm_madd_epi16(drg0, drg0),
                                               _mm_madd_epi16(db0, _mm_or_si128(db0, minusOne))));
    best1 = _mm_min_epi32(best1, _mm_add_epi32(_mm_madd_epi16(drg1, drg1),
                                               _mm_madd_epi16(db1, _mm_or_si128(db1, minusOne))));
  }
  __m128i best = _mm_min_epi32(best0, best1);
  best = _mm_min_epi32(best, _mm_shuffle_epi32(best, 0x4E));
  best = _mm_min_epi32(best, _mm_shuffle_epi32(best, 0xB1));
  return _mm_cvtsi128_si32(best) & 0xFF;
#elif KORVANE_DITHER_TARGET == 3
  const __m256i qrg =
      _mm256_set1_epi32((g * PaletteSearch::kScale) << 16 | r * PaletteSearch::kScale);
  const __m256i qb = _mm256_set1_epi32(b * PaletteSearch::kScale);
  const __m256i minusOne = _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
  __m256i best = _mm256_set1_epi32(0x7FFFFFFF);
  for (const PaletteSearch::Block* end = it + blocks; it != end; ++it) {
    const __m256i drg =
        _mm256_sub_epi16(qrg, _mm256_load_si256(reinterpret_cast<const __m256i*>(it->RG)));
    const __m256i db =
        _mm256_sub_epi16(qb, _mm256_load_si256(reinterpret_cast<const __m256i*>(it->BI)));
    best = _mm256_min_epi32(best,
                            _mm256_add_epi32(_mm256_madd_epi16(drg, drg),
                                             _mm256_madd_epi16(db, _mm256_or_si256(db, minusOne))));
  }
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  return _mm_cvtsi128_si32(m) & 0xFF;
#else
#error "unknown dither target"
#endif
}

// A tally's counts for one pixel: key is its colour with the error it received (red << 16 |
// green << 8 | blue), in its own colour, chosen the entry it got.
__attribute__((always_inline)) inline void Count(const DitherPass& pass, int index, int key,
                                                 const uint8_t* in, const int* chosen) {
  DitherTally::Entry& entry = pass.Tally->Entries[static_cast<size_t>(index)];
  ++entry.Count;
  entry.R += static_cast<uint64_t>(key >> 16);
  entry.G += static_cast<uint64_t>((key >> 8) & 0xFF);
  entry.B += static_cast<uint64_t>(key & 0xFF);
  const int d0 = in[0] - chosen[0], d1 = in[1] - chosen[1], d2 = in[2] - chosen[2];
  pass.Tally->Error += static_cast<uint64_t>(d0 * d0 + d1 * d1 + d2 * d2);
}

#if KORVANE_DITHER_TARGET >= 2
template <Diffusion kDiffusion, bool kTally>
__attribute__((always_inline)) inline void Step(DitherRow& row, int x, const PaletteSearch& search,
                                                const DitherPass& pass) {
  // The three channels side by side in one register, the fourth lane always 0.
  constexpr int lanes = kDitherErrorLanes;
  const uint8_t* in = row.In + 3 * x;
  const int* above = row.Above + lanes * x;
  int* below = row.Below + lanes * x;
  auto load = [](const int* p) __attribute__((always_inline)) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  auto add = [](int* p, __m128i v) __attribute__((always_inline)) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v));
  };
  const __m128i pixel = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(in[0] | in[1] << 8 | in[2] << 16));
  const __m128i parts = _mm_add_epi32(load(above), load(row.Carry));
  __m128i v;
  if constexpr (kDiffusion == Diffusion::EdgeAware) {
    const __m128i shared = _mm_mullo_epi32(parts, _mm_set1_epi32(row.Share[x]));
    v = _mm_add_epi32(pixel, _mm_srai_epi32(_mm_add_epi32(shared, _mm_set1_epi32(32)), 6));
  } else {
    v = _mm_add_epi32(pixel, _mm_srai_epi32(_mm_add_epi32(parts, _mm_set1_epi32(8)), 4));
  }
  v = _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(255));
  // Blue, green, red as the bytes of one int: (red << 16) | (green << 8) | blue.
  const __m128i words = _mm_packus_epi32(v, v);
  const int key = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  if (key != row.LastKey)
    row.LastKey = key,
    row.LastIndex = NearestHere(search, key >> 16, (key >> 8) & 0xFF, key & 0xFF);
  const int index = row.LastIndex;
  row.Out[x] = static_cast<uint8_t>(index);
  const int* chosen = pass.Palette[index];
  const __m128i e = _mm_sub_epi32(v, load(chosen));
  if constexpr (kTally) Count(pass, index, key, in, chosen);
  // 7/16 to the right, 3/16, 5/16 and 1/16 to the row below.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row.Carry), _mm_sub_epi32(_mm_slli_epi32(e, 3), e));
  add(below - lanes, _mm_add_epi32(_mm_add_epi32(e, e), e));
  add(below, _mm_add_epi32(_mm_slli_epi32(e, 2), e));
  add(below + lanes, e);
}

#else
// The pixel plus the error it received (in 16ths of a level; edge-aware, times its share in
// quarters, so 64ths), kept within the colour range so that the error passed on stays bounded.
template <Diffusion kDiffusion>
__attribute__((always_inline)) inline int WithError(int value, int parts, int share) {
  if constexpr (kDiffusion == Diffusion::EdgeAware) {
    value += (parts * share + 32) >> 6;
  } else {
    value += (parts + 8) >> 4;
  }
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

template <Diffusion kDiffusion, bool kTally>
__attribute__((always_inline)) inline void Step(DitherRow& row, int x, const PaletteSearch& search,
                                                const DitherPass& pass) {
  constexpr int lanes = kDitherErrorLanes;
  const uint8_t* in = row.In + 3 * x;
  const int* above = row.Above + lanes * x;
  int* below = row.Below + lanes * x;
  const int share = kDiffusion == Diffusion::EdgeAware ? row.Share[x] : 4;
  const int v0 = WithError<kDiffusion>(in[0], above[0] + row.Carry[0], share);
  const int v1 = WithError<kDiffusion>(in[1], above[1] + row.Carry[1], share);
  const int v2 = WithError<kDiffusion>(in[2], above[2] + row.Carry[2], share);
  const int key = (v2 << 16) | (v1 << 8) | v0;
  if (key != row.LastKey) row.LastKey = key, row.LastIndex = NearestHere(search, v2, v1, v0);
  const int index = row.LastIndex;
  row.Out[x] = static_cast<uint8_t>(index);
  const int* chosen = pass.Palette[index];
  // 7/16 to the right, 3/16, 5/16 and 1/16 to the row below.
  const int e0 = v0 - chosen[0], e1 = v1 - chosen[1], e2 = v2 - chosen[2];
  if constexpr (kTally) Count(pass, index, key, in, chosen);
  row.Carry[0] = 7 * e0;
  row.Carry[1] = 7 * e1;
  row.Carry[2] = 7 * e2;
  below[-lanes] += 3 * e0;
  below[1 - lanes] += 3 * e1;
  below[2 - lanes] += 3 * e2;
  below[0] += 5 * e0;
  below[1] += 5 * e1;
  below[2] += 5 * e2;
  below[lanes] += e0;
  below[lanes + 1] += e1;
  below[lanes + 2] += e2;
}

#endif

template <Diffusion kDiffusion, bool kTally>
void Span(DitherRow* rows, int count, int i0, int i1, int width, const PaletteSearch& search,
          const DitherPass& pass) {
  const int spread = kDitherLag * (count - 1);
  for (int i = i0; i < i1; ++i) {
    if (count == kDitherRows && i >= spread && i < width) {
      for (int j = 0; j < kDitherRows; ++j)
        Step<kDiffusion, kTally>(rows[j], i - kDitherLag * j, search, pass);
      continue;
    }
    for (int j = 0; j < count; ++j)
      if (const int x = i - kDitherLag * j; x >= 0 && x < width)
        Step<kDiffusion, kTally>(rows[j], x, search, pass);
  }
}

DitherSpan SpanFor(Diffusion diffusion, bool tally) {
  if (diffusion == Diffusion::EdgeAware)
    return tally ? Span<Diffusion::EdgeAware, true> : Span<Diffusion::EdgeAware, false>;
  return tally ? Span<Diffusion::Full, true> : Span<Diffusion::Full, false>;
}
