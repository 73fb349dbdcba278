// The engine addresses texels through UBits and VBits, so a texture it is to read right has
// sides that are powers of two.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

class TModeloPart;

bool IsPowerOfTwo(int v);
// The power of two nearest v (ties go up); 1 for v below 1.
int NearestPowerOfTwo(int v);
// The smallest power of two not below v; 1 for v below 1.
int NextPowerOfTwo(int v);

// Makes image's sides powers of two: the section's size when that is one, else the nearest
// powers of two. An 8-bit picture is stretched (its indices, and so its mask, survive), any
// other is resampled with Lanczos3.
void ConformToPowerOfTwo(Bitmap& image, const TModeloPart& section);
// The closing message's note when the picture's size after that step (width, height) is not
// the one it had before, or "". label names the texture.
std::string PowerOfTwoNote(const std::string& label, std::pair<int, int> before,
                           std::pair<int, int> after);

}  // namespace korvane
