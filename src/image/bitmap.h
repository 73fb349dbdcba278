// The in-memory picture every subsystem shares: 1, 4, 8 or 24 bits per pixel, rows stored
// top-down and packed to whole bytes, 24-bit pixels in blue, green, red order, paletted
// formats with up to 256 RGB entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/dialogs.h"

namespace korvane {

enum class PixelFormat : uint8_t { Bits1 = 1, Bits4 = 4, Bits8 = 8, Bits24 = 24 };

// Pictures larger than this are refused by every reader before allocating.
inline constexpr int kMaxImageDimension = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// Exact nearest palette entry by squared RGB distance, lowest index on ties. Answers come from
// a 32x32x32 grid of colour cells whose candidate lists are built on first use, so a query
// scans a handful of entries instead of the whole palette. Only the first 256 entries count.
class PaletteSearch {
 public:
  // Throws ImageError for an empty palette.
  explicit PaletteSearch(const Palette& palette);

  int Nearest(int r, int g, int b) const {
    uint32_t cell = static_cast<uint32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    uint32_t start = cellStart_[cell];
    if (start == kUnbuilt) start = BuildCell(cell);
    const uint8_t* it = pool_.data() + start;
    const uint8_t* end = it + cellCount_[cell];
    int best = *it;
    int bestDist = Distance(best, r, g, b);
    for (++it; it != end; ++it) {
      int d = Distance(*it, r, g, b);
      if (d < bestDist) {
        bestDist = d;
        best = *it;
      }
    }
    return best;
  }
  int Size() const { return static_cast<int>(colors_.size() / 3); }

 private:
  static constexpr uint32_t kUnbuilt = 0xFFFFFFFF;
  int Distance(int i, int r, int g, int b) const {
    const int* c = colors_.data() + 3 * i;
    int dr = r - c[0], dg = g - c[1], db = b - c[2];
    return dr * dr + dg * dg + db * db;
  }
  uint32_t BuildCell(uint32_t cell) const;

  std::vector<int> colors_;  // r, g, b per entry
  // Candidate lists are filled lazily by const queries, hence mutable.
  mutable std::vector<uint32_t> cellStart_;
  mutable std::vector<uint16_t> cellCount_;
  mutable std::vector<uint8_t> pool_;
};

// Every pixel of a 24-bit (or any) bitmap mapped to the nearest colour of palette, without
// dithering; the result has format (1, 4 or 8 bits) and that palette.
Bitmap MapToPalette(const Bitmap& source, const Palette& palette, PixelFormat format);

}  // namespace korvane
