// Wire bitmaps: a material's triangles drawn as lines over its texture area.
#pragma once

#include <cstdint>

#include "image/bitmap.h"
#include "models/mesh_container.h"

namespace korvane {

inline constexpr int kWireBitmapSize = 256;
inline constexpr Rgb kWireBackground{128, 128, 128};
inline constexpr Rgb kWireLine{255, 255, 255};

struct WirePoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const WirePoint&, const WirePoint&) = default;
};

// A texture coordinate's pixel: (Trunc(256 U), Trunc((1 - V) 256)) in single precision.
// Values far outside the texture are held at +-2^28 so the arithmetic stays exact.
WirePoint WirePixel(const TTexCoord& coord);

// A line from `from` up to but not including `to` (a pen's line-to), Bresenham steps along the
// longer axis; pixels outside a 24-bit bitmap are skipped without walking the line there.
void DrawLine(Bitmap& bitmap, WirePoint from, WirePoint to, Rgb color);

// Fills a 256 x 256 24-bit bitmap with the background and draws every triangle of material
// (corner 0 to 1, 2 and back to 0). Returns how many triangles have that material.
size_t DrawWireBitmap(const TObjeto3D& mesh, uint8_t material, Bitmap& bitmap);

}  // namespace korvane
