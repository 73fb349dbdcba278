// The Floyd-Steinberg ditherer's inner loop, built once per instruction set (see
// simd_target.h) and chosen at run time; quantize.cpp schedules the rows and threads around it.
#pragma once

#include <cstdint>

#include "image/palette_search.h"
#include "image/quantize.h"

namespace korvane {

// Rows dithered side by side, each kDitherLag pixels behind the one above: a pixel needs the
// errors of the three pixels above it, the last of which is final once the row above has moved
// one pixel further, so the processor overlaps the rows' chains of dependent steps.
inline constexpr int kDitherRows = 2, kDitherLag = 2;

inline constexpr int kDitherErrorLanes = 4;

// One row being dithered. Errors are in sixteenths of a level, four ints a pixel (blue, green,
// red, unused) with one pixel of padding on each side.
struct DitherRow {
  const uint8_t* In;  // blue, green, red
  uint8_t* Out;
  const int* Above;                          // the errors this row receives from the row above
  int* Below;                                // and passes to the row below
  alignas(16) int Carry[kDitherErrorLanes];  // from the left neighbour
  int LastKey, LastIndex;                    // flat areas ask for the same colour again and again
  const uint8_t* Share;  // EdgeAware: quarters of the received error each pixel takes
};

// What every row of one reduction shares.
struct DitherPass {
  const int (*Palette)[kDitherErrorLanes];  // blue, green, red, 0 per entry
  DitherTally* Tally;                       // counts and error added per pixel, or null
};

// Steps i0 .. i1 - 1 of a group of count rows (row j at pixel i - kDitherLag * j, pixels
// outside 0 .. width - 1 skipped).
using DitherSpan = void (*)(DitherRow* rows, int count, int i0, int i1, int width,
                            const PaletteSearch& search, const DitherPass& pass);
// The loop for the active target (ActiveSimdTarget()).
DitherSpan DitherSpanFor(Diffusion diffusion, bool tally);

}  // namespace korvane
