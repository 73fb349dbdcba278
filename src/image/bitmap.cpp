/*
 * Holds a picture as packed rows of 1, 4, 8 or 24 bits per pixel and converts between those
 * depths. Index and SetIndex work on palette indexes and SetPixel on 24-bit colours, each throwing
 * ImageError on the other kind, while Pixel reads a colour from either. SetFormat is the in-place
 * conversion: going up to 24 bits it uses ConvertedTo24, otherwise it chooses a palette and leaves
 * the matching to MapToPalette. Both build a separate bitmap first, so a conversion that throws
 * leaves the original as it was.
 */
#include "image/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "image/palette_search.h"

namespace korvane {

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) {
  // Checked before the members are set and memory is taken; the product is formed in 64 bits so
  // that it cannot overflow int.
  if (width < 0 || height < 0 || width > kMaxImageDimension || height > kMaxImageDimension ||
      static_cast<int64_t>(width) * height > kMaxImagePixels)
    throw ImageError("Image size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is not supported");
  width_ = width;
  height_ = height;
  // Rows are rounded up to whole bytes with no further padding: 10 pixels at 1 bit take (10 + 7) /
  // 8 = 2 bytes, 5 pixels at 24 bits take 15.
  stride_ = (static_cast<size_t>(width) * BitsPerPixel() + 7) / 8;
  pixels_.assign(stride_ * static_cast<size_t>(height), 0);
  if (IsPaletted()) palette_.assign(size_t{1} << BitsPerPixel(), Rgb{});
}

uint8_t Bitmap::Index(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::Bits8:
      return row[x];
    case PixelFormat::Bits4:
      // The even pixel of a pair sits in the high half of the byte, the odd one in the low half.
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case PixelFormat::Bits1:
      // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
      throw ImageError("Index of a 24-bit pixel");
  }
}

void Bitmap::SetIndex(int x, int y, uint8_t index) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::Bits8:
      row[x] = index;
      break;
    case PixelFormat::Bits4:
      // Only half of the byte is replaced, so the neighbouring pixel survives. Index bits above
      // the low four are dropped: 0x1A is stored as 0xA.
      if (x & 1)
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
      else
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
      break;
    case PixelFormat::Bits1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (index & 1)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    default:
      throw ImageError("SetIndex on a 24-bit bitmap");
  }
}

Rgb Bitmap::Pixel(int x, int y) const {
  if (format_ == PixelFormat::Bits24) {
    const uint8_t* p = ScanLine(y) + 3 * static_cast<size_t>(x);
    return Rgb{p[2], p[1], p[0]};
  }
  uint8_t i = Index(x, y);
  // A palette may be shorter than the depth allows, as MapToPalette can leave it, so an index past
  // its end reads as the default colour.
  return i < palette_.size() ? palette_[i] : Rgb{};
}

void Bitmap::SetPixel(int x, int y, Rgb c) {
  if (format_ != PixelFormat::Bits24) throw ImageError("SetPixel on a paletted bitmap");
  uint8_t* p = ScanLine(y) + 3 * static_cast<size_t>(x);
  p[0] = c.B;
  p[1] = c.G;
  p[2] = c.R;
}

Bitmap Bitmap::ConvertedTo24() const {
  if (format_ == PixelFormat::Bits24) return *this;
  Bitmap out(width_, height_, PixelFormat::Bits24);
  for (int y = 0; y < height_; ++y) {
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      Rgb c = Pixel(x, y);
      dst[3 * x] = c.B;
      dst[3 * x + 1] = c.G;
      dst[3 * x + 2] = c.R;
    }
  }
  return out;
}

void Bitmap::SetFormat(PixelFormat format) {
  if (format == format_) return;
  if (format == PixelFormat::Bits24) {
    *this = ConvertedTo24();
    return;
  }
  const Palette* target;
  // Declared outside the switch because target may point at it until the MapToPalette call.
  Palette own;
  switch (format) {
    case PixelFormat::Bits1:
      own = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
      target = &own;
      break;
    case PixelFormat::Bits4:
      target = &VgaPalette16();
      break;
    default:
      // A 1-bit or 4-bit picture keeps its own colours when widened to 8 bits; only a 24-bit
      // source, or one with an empty palette, gets the halftone set.
      if (IsPaletted() && !palette_.empty()) {
        own = palette_;
        target = &own;
      } else {
        target = &HalftonePalette256();
      }
      break;
  }
  *this = MapToPalette(*this, *target, format);
}

const Palette& VgaPalette16() {
  static const Palette p = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                            {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  return p;
}

const Palette& HalftonePalette256() {
  // The 16 VGA colours, then a 6x6x6 colour cube, then a grey ramp to fill 256 entries.
  static const Palette p = [] {
    Palette pal = VgaPalette16();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          pal.push_back(Rgb{static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                            static_cast<uint8_t>(b * 51)});
    // 16 + 216 entries are already there, so this adds 24 greys, from 8 to 238.
    for (int i = 0; pal.size() < 256; ++i) {
      uint8_t v = static_cast<uint8_t>(8 + i * 10);
      pal.push_back(Rgb{v, v, v});
    }
    return pal;
  }();
  return p;
}

Bitmap MapToPalette(const Bitmap& source, const Palette& palette, PixelFormat format) {
  if (format == PixelFormat::Bits24) throw ImageError("MapToPalette needs a paletted format");
  size_t limit = size_t{1} << static_cast<int>(format);
  // Entries the format cannot index are ignored: a 256-colour palette mapped to 4 bits uses its
  // first 16.
  size_t n = palette.size() < limit ? palette.size() : limit;
  if (n == 0) throw ImageError("MapToPalette needs a palette");
  Palette used(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(n));
  PaletteSearch search(used);
  Bitmap out(source.Width(), source.Height(), format);
  out.Colors() = used;
  if (source.IsPaletted()) {
    // A paletted source has at most 256 colours: map each entry once.
    uint8_t table[256] = {};
    // All 256 slots are filled, even past the end of the source's palette, so a stray index maps
    // from the same default colour that Pixel reports for it.
    for (int i = 0; i < 256; ++i) {
      Rgb c = static_cast<size_t>(i) < source.Colors().size() ? source.Colors()[i] : Rgb{};
      table[i] = static_cast<uint8_t>(search.Nearest(c.R, c.G, c.B));
    }
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) out.SetIndex(x, y, table[source.Index(x, y)]);
    return out;
  }
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* src = source.ScanLine(y);
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x, src += 3) {
      auto index = static_cast<uint8_t>(search.Nearest(src[2], src[1], src[0]));
      if (format == PixelFormat::Bits8)
        dst[x] = index;
      else
        out.SetIndex(x, y, index);
    }
  }
  return out;
}

}  // namespace korvane
