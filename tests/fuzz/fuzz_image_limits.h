// The picture readers' targets refuse pictures beyond four million pixels: a run-length file
// of a few hundred bytes may claim 16384 x 4096, and zeroing that much under the sanitizers
// costs a tenth of a second a run. Every dimension check still sees the general limit.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace korvane::fuzz {

inline constexpr ImageLimits kFuzzImageLimits{kMaxImageDimension, int64_t{1} << 22};

}  // namespace korvane::fuzz
