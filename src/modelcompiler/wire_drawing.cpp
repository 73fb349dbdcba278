/*
 * Draws the outlines of one material's triangles as they lie on the texture. The bitmap is
 * replaced by a plain background, then each matching triangle's corners become pixel positions and
 * its three edges are drawn. Positions may lie outside the bitmap, as the line drawing clips them.
 */
#include "modelcompiler/wire_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane {

namespace {

// Two held coordinates differ by at most 2^29, so the product 2 * k * minorLength in DrawLine
// stays within 2^59 and fits int64_t.
constexpr float kCoordinateLimit = 268435456.0f;  // 2^28

// Truncation goes toward zero, so -0.5 lands on pixel 0.
int32_t TruncHeld(float v) {
  if (!(v > -kCoordinateLimit)) v = -kCoordinateLimit;  // also NaN
  if (v > kCoordinateLimit) v = kCoordinateLimit;
  return static_cast<int32_t>(std::trunc(v));
}

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division rounds toward zero: -3 / 2 gives -1 with a remainder, which is then lowered to
  // -2.
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

}  // namespace

// V runs upward and rows run downward: U 0.5, V 0.25 gives pixel (128, 192).
WirePoint WirePixel(const TTexCoord& coord) {
  float x = 256.0f * coord.U;
  float y = (1.0f - coord.V) * 256.0f;
  return WirePoint{TruncHeld(x), TruncHeld(y)};
}

void DrawLine(Bitmap& bitmap, WirePoint from, WirePoint to, Rgb color) {
  const int64_t dx = int64_t{to.X} - from.X;
  const int64_t dy = int64_t{to.Y} - from.Y;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int64_t steps = std::max(adx, ady);
  // The pixel at to is never drawn, so a line of no length draws nothing. Returning here also
  // avoids a division by zero below.
  if (steps == 0) return;
  const bool xMajor = adx >= ady;
  const int64_t major0 = xMajor ? from.X : from.Y;
  const int64_t minor0 = xMajor ? from.Y : from.X;
  const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t minorLength = xMajor ? ady : adx;
  const int64_t majorLimit = xMajor ? bitmap.Width() : bitmap.Height();
  const int64_t minorLimit = xMajor ? bitmap.Height() : bitmap.Width();
  // Step k is at major0 + k * majorStep; only steps inside the bitmap are visited.
  int64_t first = 0, last = steps - 1;
  // Starting at -10 with 300 steps and a limit of 256, k runs from 10 to 265. A line wholly
  // outside along this axis gets first > last and no steps.
  if (majorStep > 0) {
    first = std::max(first, -major0);
    last = std::min(last, majorLimit - 1 - major0);
  } else {
    first = std::max(first, major0 - (majorLimit - 1));
    last = std::min(last, major0);
  }
  // From (0, 0) to (4, 2), steps is 4 and minorLength 2, so k = 0 to 3 gives offsets 0, 1, 1, 2.
  for (int64_t k = first; k <= last; ++k) {
    // The minor offset is k * minor / major rounded half up: the midpoint line.
    int64_t offset = FloorDiv(2 * k * minorLength + steps, 2 * steps);
    int64_t major = major0 + k * majorStep;
    int64_t minor = minor0 + offset * minorStep;
    // Skips rather than stops, since the line may still enter the bitmap at a later step.
    if (minor < 0 || minor >= minorLimit) continue;
    int x = static_cast<int>(xMajor ? major : minor);
    int y = static_cast<int>(xMajor ? minor : major);
    bitmap.SetPixel(x, y, color);
  }
}

size_t DrawWireBitmap(const TObjeto3D& mesh, uint8_t material, Bitmap& bitmap) {
  bitmap = Bitmap(kWireBitmapSize, kWireBitmapSize, PixelFormat::Bits24);
  // One row painted, then copied: the background costs a memcpy a row, not a call a pixel.
  for (int x = 0; x < kWireBitmapSize; ++x) bitmap.SetPixel(x, 0, kWireBackground);
  const size_t rowBytes = static_cast<size_t>(kWireBitmapSize) * 3;
  for (int y = 1; y < kWireBitmapSize; ++y)
    std::copy_n(bitmap.ScanLine(0), rowBytes, bitmap.ScanLine(y));
  size_t drawn = 0;
  for (size_t t = 0; t < mesh.Triangles().size(); ++t) {
    if (mesh.Triangles()[t].Material != material) continue;
    WirePoint p[3];
    for (int c = 0; c < 3; ++c) p[c] = WirePixel(mesh.CornerTexCoord(t, c));
    // Each edge omits its end pixel, which the next edge draws as its start, so going round in
    // order closes the outline.
    DrawLine(bitmap, p[0], p[1], kWireLine);
    DrawLine(bitmap, p[1], p[2], kWireLine);
    DrawLine(bitmap, p[2], p[0], kWireLine);
    ++drawn;
  }
  return drawn;
}

}  // namespace korvane
