// The per-pixel blend the paint tools and the brightness/saturation corrections share: a
// 24-bit source blended towards a colour through a grey weight image.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace korvane {

// The editor's tool indexes; any other value (the picker, 4) writes only weight-0 pixels.
enum PaintMode : int {
  kPaintBrush = 0,
  kPaintTint = 1,
  kPaintLighten = 2,
  kPaintDarken = 3,
  kPaintBrightness = -1,
  kPaintSaturation = -2,
};

struct Hsv {
  float H = 0;  // degrees, 0 <= H < 360
  float S = 0;  // 0..1
  float V = 0;  // 0..255
};

// Hexcone conversions in single precision, bytes by truncation.
Hsv RgbToHsv(uint8_t r, uint8_t g, uint8_t b);
void HsvToRgb(const Hsv& hsv, uint8_t& r, uint8_t& g, uint8_t& b);

// source, mask and target are 24-bit bitmaps of one size; the mask's blue byte is the weight.
// target may be source. Allocates nothing. Throws ImageError on mismatched bitmaps.
void PaintBlend(const Bitmap& source, const Bitmap& mask, Rgb colour, int mode, Bitmap& target);

}  // namespace korvane
