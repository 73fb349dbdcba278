// Portable any-maps P1 to P6: bit maps, grey maps and pixel maps, plain text or binary, any
// maximum value (scaled to 8 bits), comments in the header.
#include <string>

#include "image/codecs.h"
#include "platform/byte_reader.h"

namespace korvane::codecs {

namespace {

bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads text tokens through the caller's ByteReader, so DecodePnm can switch between text and
// binary reads at the same position. Characters are looked at before they are taken, which leaves
// the one after a number unread.
class PnmText {
 public:
  explicit PnmText(ByteReader& r) : r_(r) {}

  void SkipBlanksAndComments() {
    while (!r_.AtEnd()) {
      uint8_t c = r_.Data()[r_.Position()];
      if (c == '#') {
        // Stops at the line end without taking it; the next turn of the outer loop skips it as a
        // blank.
        while (!r_.AtEnd() && r_.Data()[r_.Position()] != '\n' && r_.Data()[r_.Position()] != '\r')
          r_.Skip(1);
      } else if (IsBlank(c)) {
        r_.Skip(1);
      } else {
        return;
      }
    }
  }

  // A decimal number; what does not start with a digit is an error.
  uint32_t Number(const char* what) {
    SkipBlanksAndComments();
    if (r_.AtEnd()) throw TruncatedImageError("PNM");
    uint64_t v = 0;
    int digits = 0;
    while (!r_.AtEnd()) {
      uint8_t c = r_.Data()[r_.Position()];
      if (c < '0' || c > '9') break;
      v = v * 10 + (c - '0');
      // Tested after every digit, so v stays far below the 64-bit limit however many digits the
      // file holds.
      if (v > 0xFFFFFFFFu) throw ImageError(std::string("PNM ") + what + " out of range");
      r_.Skip(1);
      ++digits;
    }
    // Only a missing first digit is an error here: "12a" gives 12 and leaves the "a" for the next
    // read.
    if (digits == 0) throw ImageError(std::string("Invalid PNM ") + what);
    return static_cast<uint32_t>(v);
  }

  // One "0" or "1" of a plain bit map; they need not be separated.
  uint8_t Bit() {
    SkipBlanksAndComments();
    uint8_t c = r_.ReadByte();
    if (c != '0' && c != '1') throw ImageError("Invalid PNM bit");
    return c == '1';
  }

 private:
  ByteReader& r_;
};

}  // namespace

Bitmap DecodePnm(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
    throw ImageError("Not a portable any-map (PBM, PGM or PPM) file");
  // Kinds 1 to 3 are the plain-text forms of bit, grey and colour maps, and 4 to 6 the binary
  // forms in the same order.
  const int kind = bytes[1] - '0';
  const bool binary = kind >= 4;
  const bool bilevel = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;

  ByteReader r(bytes);
  r.Skip(2);
  PnmText text(r);
  const int64_t width = text.Number("width");
  const int64_t height = text.Number("height");
  uint32_t maxValue = 1;
  if (!bilevel) {
    maxValue = text.Number("maximum value");
    if (maxValue == 0 || maxValue > 65535)
      throw ImageError("Invalid PNM maximum value " + std::to_string(maxValue));
  }
  // Gets the full 64-bit values, before they are narrowed to int below.
  CheckImageSize(width, height, "PNM", limits);
  // A binary raster starts after exactly one blank.
  if (binary) {
    // Just one byte may be taken, since the first pixel byte can itself have the value of a blank.
    if (r.AtEnd() || !IsBlank(r.ReadByte())) throw TruncatedImageError("PNM");
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int samples = colour ? 3 : 1;
  const uint64_t sampleCount = static_cast<uint64_t>(w) * h * samples;
  const size_t sampleBytes = maxValue > 255 ? 2 : 1;
  // Before allocating: the raster must fit in what is left (a plain-text sample takes at
  // least one character).
  uint64_t needed =
      binary ? (bilevel ? static_cast<uint64_t>((w + 7) / 8) * h : sampleCount * sampleBytes)
             : sampleCount;
  // A P4 map of 10x3 needs 2 bytes per row, 6 in all; a P6 map of that size with a maximum of
  // 65535 needs 180. For plain text this is only a lower bound.
  if (needed > r.Remaining()) throw TruncatedImageError("PNM");

  // Rounds to the nearest level: with a maximum of 31, a sample of 16 gives (4080 + 15) / 31 =
  // 132. Clamping first keeps the result within a byte and the product within 32 bits.
  auto scale = [maxValue](uint32_t v) -> uint8_t {
    if (v > maxValue) v = maxValue;
    if (maxValue == 255) return static_cast<uint8_t>(v);
    return static_cast<uint8_t>((v * 255u + maxValue / 2) / maxValue);
  };
  auto sample = [&]() -> uint8_t {
    if (!binary) return scale(text.Number("sample"));
    if (sampleBytes == 1) return scale(r.ReadByte());
    // Two-byte samples are stored high byte first; reading it in its own statement fixes the order
    // of the two reads.
    uint32_t hi = r.ReadByte();
    return scale((hi << 8) | r.ReadByte());
  };

  if (bilevel) {
    // 1 is black.
    Bitmap image = MakePaletted(w, h, {Rgb{255, 255, 255}, Rgb{0, 0, 0}});
    for (int y = 0; y < h; ++y) {
      uint8_t* dst = image.ScanLine(y);
      if (binary) {
        std::span<const uint8_t> row = r.ReadSpan(static_cast<size_t>((w + 7) / 8));
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. Each row
        // starts on a new byte.
        for (int x = 0; x < w; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        for (int x = 0; x < w; ++x) dst[x] = text.Bit();
      }
    }
    return image;
  }
  if (!colour) {
    Bitmap image = MakePaletted(w, h, GreyPalette());
    for (int y = 0; y < h; ++y) {
      uint8_t* dst = image.ScanLine(y);
      for (int x = 0; x < w; ++x) dst[x] = sample();
    }
    return image;
  }
  Bitmap image(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = image.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The file gives red, green, blue but the bitmap stores blue first, so red and green are
      // held until blue has been read.
      uint8_t red = sample();
      uint8_t green = sample();
      dst[3 * x] = sample();
      dst[3 * x + 1] = green;
      dst[3 * x + 2] = red;
    }
  }
  return image;
}

}  // namespace korvane::codecs
