// The image file codecs behind image_io.h. Each decoder takes the whole file in memory and
// throws ImageError with a message naming the problem; none reads outside its buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"

namespace korvane::codecs {

Bitmap DecodeBmp(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodePcx(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodeTga(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodePnm(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodeGif(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
Bitmap DecodeTiff(std::span<const uint8_t> bytes, const ImageLimits& limits = {});

std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);
// transparentIndex: a palette index written fully transparent (a masked texture's 0); -1 none.
std::vector<uint8_t> EncodePng(const Bitmap& bitmap, int transparentIndex = -1,
                               PngEffort effort = PngEffort::Small);

// How a Targa file lays out its rows: run-length encoded or not, first row at the top or the
// bottom. TgaLayoutOf reads it from a file's first 18 bytes (the defaults when shorter).
struct TgaLayout {
  bool Rle = false;
  bool TopOrigin = false;
};
TgaLayout TgaLayoutOf(std::span<const uint8_t> header);
// 8-bit with its 256-colour map, or 24-bit true colour (bitmaps below 8 bits go out as 8-bit).
std::vector<uint8_t> EncodeTga(const Bitmap& bitmap, const TgaLayout& layout);
// Run-length encoded, 8-bit with the palette at the end or 24-bit as three planes.
std::vector<uint8_t> EncodePcx(const Bitmap& bitmap);
// P5 for a grey picture (preferGrey: whenever every pixel is grey), P6 otherwise.
std::vector<uint8_t> EncodePnm(const Bitmap& bitmap, bool preferGrey);
// LZW-compressed strips, 8-bit with its colour map or 24-bit RGB.
std::vector<uint8_t> EncodeTiff(const Bitmap& bitmap);

// Throws ImageError unless width x height is a size a Bitmap can hold; call it with the
// header's values before allocating anything for the pixels.
void CheckImageSize(int64_t width, int64_t height, const char* formatName,
                    const ImageLimits& limits = {});

// An 8-bit bitmap of the given size whose palette is the colours given, padded with black to
// 256 entries (entries beyond 256 are dropped).
Bitmap MakePaletted(int width, int height, const Palette& colors);
// The linear grey ramp 0..255, the palette grey pictures are given.
const Palette& GreyPalette();

}  // namespace korvane::codecs
