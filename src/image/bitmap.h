// The in-memory picture every subsystem shares: 1, 4, 8 or 24 bits per pixel, rows stored
// top-down and packed to whole bytes, 24-bit pixels in blue, green, red order, paletted
// formats with up to 256 RGB entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace korvane {

enum class PixelFormat : uint8_t { Bits1 = 1, Bits4 = 4, Bits8 = 8, Bits24 = 24 };

// Pictures larger than this are refused by every reader before allocating.
inline constexpr int kMaxImageDimension = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// The largest picture a reader accepts, checked on the header before any pixel is decoded.
struct ImageLimits {
  int MaxDimension = kMaxImageDimension;
  int64_t MaxPixels = kMaxImagePixels;
};
// Textures and package pictures: the game takes nothing larger than 4096 x 4096.
inline constexpr int kMaxTextureDimension = 4096;
inline constexpr ImageLimits kTextureLimits{kMaxTextureDimension,
                                            int64_t{kMaxTextureDimension} * kMaxTextureDimension};

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture's data ends before the picture does ("Truncated BMP file"); a file read names
// itself in the message instead.
class TruncatedImageError : public ImageError {
 public:
  explicit TruncatedImageError(const std::string& formatName)
      : ImageError("Truncated " + formatName + " file") {}
};

using Palette = std::vector<Rgb>;

class Bitmap {
 public:
  Bitmap() = default;
  // Pixels start at 0; a paletted bitmap starts with a palette of 2^bits black entries.
  Bitmap(int width, int height, PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int BitsPerPixel() const { return static_cast<int>(format_); }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool IsPaletted() const { return format_ != PixelFormat::Bits24; }
  size_t Stride() const { return stride_; }

  uint8_t* ScanLine(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  std::vector<uint8_t>& Pixels() { return pixels_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  Palette& Colors() { return palette_; }
  const Palette& Colors() const { return palette_; }

  // Palette index of a paletted pixel.
  uint8_t Index(int x, int y) const;
  void SetIndex(int x, int y, uint8_t index);
  // Colour of any pixel (a paletted index beyond the palette reads as black).
  Rgb Pixel(int x, int y) const;
  // 24-bit only.
  void SetPixel(int x, int y, Rgb c);

  // Changes the pixel format the way the original bitmaps did: to 24 bits keeps every
  // colour; to a paletted format maps each colour to the nearest entry of the standard
  // palette for that depth (the 16-colour VGA palette for 4 bits, black and white for 1 bit,
  // for 8 bits the bitmap's own palette when it has one, else the 256-colour halftone one).
  void SetFormat(PixelFormat format);
  Bitmap ConvertedTo24() const;

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Bits24;
  size_t stride_ = 0;
  std::vector<uint8_t> pixels_;
  Palette palette_;
};

// The standard palettes the format changes map to.
const Palette& VgaPalette16();
const Palette& HalftonePalette256();

// Every pixel of a 24-bit (or any) bitmap mapped to the nearest colour of palette, without
// dithering; the result has format (1, 4 or 8 bits) and that palette.
Bitmap MapToPalette(const Bitmap& source, const Palette& palette, PixelFormat format);

}  // namespace korvane
