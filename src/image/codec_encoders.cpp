// Writers for the lossless formats whose readers are our own: Targa (uncompressed or
// run-length encoded, either vertical origin), PCX (8-bit with its palette, or 24-bit as three
// planes) and the binary any-maps P5 and P6. Each writes what it reads back unchanged.
#include <algorithm>
#include <string>
#include <vector>

#include "image/codecs.h"

namespace korvane::codecs {

namespace {

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Bitmaps of fewer than 8 bits go out as 8-bit, which every writer here can hold.
Bitmap AtLeast8(const Bitmap& bitmap) {
  if (bitmap.Format() == PixelFormat::Bits24 || bitmap.Format() == PixelFormat::Bits8)
    return bitmap;
  Bitmap out = bitmap;
  out.SetFormat(PixelFormat::Bits8);
  return out;
}

bool IsGreyRamp(const Bitmap& bitmap) {
  if (bitmap.Format() != PixelFormat::Bits8) return false;
  for (int i = 0; i < 256; ++i)
    if (bitmap.Colors()[static_cast<size_t>(i)] !=
        Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)})
      return false;
  return true;
}

bool AllGrey(const Bitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb c = bitmap.Pixel(x, y);
      if (c.R != c.G || c.G != c.B) return false;
    }
  return true;
}

// Targa packets over one row of pixels of the given byte size.
void TgaRle(const uint8_t* row, int count, size_t pixel, std::vector<uint8_t>& out) {
  int i = 0;
  auto same = [&](int a, int b) {
    return std::equal(row + a * pixel, row + (a + 1) * pixel, row + b * pixel);
  };
  while (i < count) {
    int run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), row + i * pixel, row + (i + 1) * pixel);
      i += run;
      continue;
    }
    int raw = 1;
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
      ++raw;
    out.push_back(static_cast<uint8_t>(raw - 1));
    out.insert(out.end(), row + i * pixel, row + (i + raw) * pixel);
    i += raw;
  }
}

// PCX run-length encoding of one plane's line.
void PcxRle(const std::vector<uint8_t>& line, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < line.size()) {
    size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> EncodeTga(const Bitmap& source, const TgaLayout& layout) {
  const Bitmap bitmap = AtLeast8(source);
  const bool mapped = bitmap.Format() == PixelFormat::Bits8;
  const size_t pixel = mapped ? 1 : 3;
  std::vector<uint8_t> out;
  out.push_back(0);               // no image id
  out.push_back(mapped ? 1 : 0);  // colour map
  out.push_back(static_cast<uint8_t>((mapped ? 1 : 2) | (layout.Rle ? 8 : 0)));
  Put16(out, 0);                   // first map entry
  Put16(out, mapped ? 256 : 0);    // map length
  out.push_back(mapped ? 24 : 0);  // map entry bits
  Put16(out, 0);                   // x origin
  Put16(out, 0);                   // y origin
  Put16(out, static_cast<unsigned>(bitmap.Width()));
  Put16(out, static_cast<unsigned>(bitmap.Height()));
  out.push_back(mapped ? 8 : 24);
  out.push_back(layout.TopOrigin ? 0x20 : 0);
  if (mapped)
    for (const Rgb& c : bitmap.Colors()) out.insert(out.end(), {c.B, c.G, c.R});
  for (int i = 0; i < bitmap.Height(); ++i) {
    const uint8_t* row = bitmap.ScanLine(layout.TopOrigin ? i : bitmap.Height() - 1 - i);
    if (layout.Rle)
      TgaRle(row, bitmap.Width(), pixel, out);
    else
      out.insert(out.end(), row, row + pixel * static_cast<size_t>(bitmap.Width()));
  }
  return out;
}

std::vector<uint8_t> EncodePcx(const Bitmap& source) {
  const Bitmap bitmap = AtLeast8(source);
  const bool mapped = bitmap.Format() == PixelFormat::Bits8;
  const int planes = mapped ? 1 : 3;
  // Lines are padded to an even number of bytes.
  const size_t lineBytes = static_cast<size_t>(bitmap.Width() + (bitmap.Width() & 1));
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version 3.0 and later
  out[2] = 1;     // run-length encoded
  out[3] = 8;     // bits per pixel and plane
  auto put16At = [&](size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  };
  put16At(8, static_cast<unsigned>(bitmap.Width() - 1));
  put16At(10, static_cast<unsigned>(bitmap.Height() - 1));
  put16At(12, 72);
  put16At(14, 72);
  out[65] = static_cast<uint8_t>(planes);
  put16At(66, static_cast<unsigned>(lineBytes));
  put16At(68, mapped && !IsGreyRamp(bitmap) ? 1 : mapped ? 2 : 1);
  std::vector<uint8_t> line(lineBytes, 0);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int plane = 0; plane < planes; ++plane) {
      // Planes are red, green, blue; rows hold blue, green, red.
      for (int x = 0; x < bitmap.Width(); ++x)
        line[static_cast<size_t>(x)] = mapped ? row[x] : row[3 * x + (2 - plane)];
      PcxRle(line, out);
    }
  }
  if (mapped) {
    out.push_back(0x0C);
    for (const Rgb& c : bitmap.Colors()) out.insert(out.end(), {c.R, c.G, c.B});
  }
  return out;
}

std::vector<uint8_t> EncodePnm(const Bitmap& source, bool preferGrey) {
  const Bitmap bitmap = AtLeast8(source);
  const bool grey = (preferGrey || IsGreyRamp(bitmap)) && AllGrey(bitmap);
  const std::string header = std::string(grey ? "P5" : "P6") + "\n" +
                             std::to_string(bitmap.Width()) + " " +
                             std::to_string(bitmap.Height()) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.reserve(out.size() + static_cast<size_t>(bitmap.Width()) *
                               static_cast<size_t>(bitmap.Height()) * (grey ? 1 : 3));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb c = bitmap.Pixel(x, y);
      if (grey)
        out.push_back(c.R);
      else
        out.insert(out.end(), {c.R, c.G, c.B});
    }
  return out;
}

TgaLayout TgaLayoutOf(std::span<const uint8_t> header) {
  TgaLayout layout;
  if (header.size() < 18) return layout;
  layout.Rle = (header[2] & 8) != 0;
  layout.TopOrigin = (header[17] & 0x20) != 0;
  return layout;
}

}  // namespace korvane::codecs
