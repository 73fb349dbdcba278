// The project's brightness and saturation settings (0-100, 50 leaves a picture alone) applied
// to a 24-bit picture: a blend of every pixel by one weight towards white or black, or
// towards grey or full saturation, the same blend the paint tools use.
#pragma once

#include "image/bitmap.h"

namespace korvane {

// 0 for 50; else min(255, max(0, trunc(|p - 50| * 255 / 50))).
int AdjustAmount(int setting);
// 24-bit image in place: towards white above 50, black below.
void AdjustBrightness(Bitmap& image, int setting);
// 24-bit image in place: towards grey (no saturation) below 50, full saturation above.
void AdjustSaturation(Bitmap& image, int setting);

}  // namespace korvane
