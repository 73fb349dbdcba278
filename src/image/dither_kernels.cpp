// The ditherer's inner loop compiled for each instruction set it can use. The loop's text is
// included once per target inside that target's own namespace; every header it needs comes
// first, so only the functions defined there are compiled for the target and nothing shared
// with the rest of the program (library templates included) uses instructions the processor
// may lack.
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "image/dither_kernel.h"
#include "image/simd_target.h"

namespace korvane {

namespace dither_portable {
#define KORVANE_DITHER_TARGET 0
#include "image/dither_kernel_body.h"
#undef KORVANE_DITHER_TARGET
}  // namespace dither_portable

#if defined(__x86_64__) || defined(__i386__)
#define KORVANE_HAVE_X86_TARGETS 1

namespace dither_sse2 {
#define KORVANE_DITHER_TARGET 1
#include "image/dither_kernel_body.h"
#undef KORVANE_DITHER_TARGET
}  // namespace dither_sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif
namespace dither_sse41 {
#define KORVANE_DITHER_TARGET 2
#include "image/dither_kernel_body.h"
#undef KORVANE_DITHER_TARGET
}  // namespace dither_sse41
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace dither_avx2 {
#define KORVANE_DITHER_TARGET 3
#include "image/dither_kernel_body.h"
#undef KORVANE_DITHER_TARGET
}  // namespace dither_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

DitherSpan DitherSpanFor(Diffusion diffusion, bool tally) {
  switch (ActiveSimdTarget()) {
#if defined(KORVANE_HAVE_X86_TARGETS)
    case SimdTarget::Sse2:
      return dither_sse2::SpanFor(diffusion, tally);
    case SimdTarget::Sse41:
      return dither_sse41::SpanFor(diffusion, tally);
    case SimdTarget::Avx2:
      return dither_avx2::SpanFor(diffusion, tally);
#endif
    default:
      return dither_portable::SpanFor(diffusion, tally);
  }
}

}  // namespace korvane
