// Truevision Targa: colour-mapped, true-colour (15/16/24/32 bits) and grey pictures,
// uncompressed or run-length encoded, with either vertical origin and either row direction.
#include <string>

#include "image/codecs.h"
#include "platform/byte_reader.h"

namespace korvane::codecs {

namespace {

// kRle is a flag added to one of the three kinds, so stored types 9, 10 and 11 are the run-length
// forms of 1, 2 and 3.
enum TgaType : uint8_t { kColourMapped = 1, kTrueColour = 2, kGrey = 3, kRle = 8 };

constexpr uint8_t kTopOrigin = 0x20;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint64_t kLongestPacket = 128;

// Copies the top three bits into the low ones so the ends of the range are reached: 31 gives 248 |
// 7 = 255, and 16 gives 128 | 4 = 132.
uint8_t Expand5(unsigned v) {
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Two little-endian bytes with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Bit 15 is
// ignored, so 15-bit and 16-bit values decode alike.
Rgb Colour16(const uint8_t* p) {
  unsigned v = p[0] | (p[1] << 8);
  return Rgb{Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
}

}  // namespace

Bitmap DecodeTga(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  ByteReader r(bytes);
  if (bytes.size() < 18) throw ImageError("Not a Targa file");
  const uint8_t idLength = r.ReadByte();
  const uint8_t mapType = r.ReadByte();
  const uint8_t imageType = r.ReadByte();
  const unsigned mapFirst = r.ReadWord();
  const unsigned mapLength = r.ReadWord();
  const unsigned mapEntryBits = r.ReadByte();
  r.Skip(4);  // origin on screen
  const int64_t width = r.ReadWord();
  const int64_t height = r.ReadWord();
  const unsigned depth = r.ReadByte();
  const uint8_t descriptor = r.ReadByte();

  if (mapType > 1) throw ImageError("Not a Targa file");
  if (imageType == 0) throw ImageError("The Targa file holds no picture");
  // Type 10 gives kind 2 with rle set; type 8 gives kind 0 and is refused below.
  const unsigned kind = imageType & ~kRle;
  if (imageType > 11 || kind < kColourMapped || kind > kGrey)
    throw ImageError("Unsupported TGA image type " + std::to_string(imageType));
  const bool rle = (imageType & kRle) != 0;

  const std::string depthText = std::to_string(depth);
  if (kind == kColourMapped) {
    if (depth != 8) throw ImageError("Unsupported TGA colour-map index depth " + depthText);
    if (mapType != 1) throw ImageError("Colour-mapped TGA picture without a colour map");
  } else if (kind == kTrueColour) {
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
      throw ImageError("Unsupported TGA pixel depth " + depthText);
  } else if (depth != 8 && depth != 16) {
    throw ImageError("Unsupported TGA grey depth " + depthText);
  }
  CheckImageSize(width, height, "TGA", limits);

  r.Skip(idLength);
  Palette palette;
  // The map is read even for true-colour and grey pictures, because the pixels start after it;
  // only colour-mapped ones use its entries.
  if (mapType == 1) {
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
      throw ImageError("Unsupported TGA colour map entry size " + std::to_string(mapEntryBits));
    const size_t entryBytes = (mapEntryBits + 7) / 8;
    if (static_cast<uint64_t>(mapLength) * entryBytes > r.Remaining())
      throw ImageError("TGA colour map runs past the end of the file");
    std::span<const uint8_t> map = r.ReadSpan(mapLength * entryBytes);
    if (kind == kColourMapped) {
      // Full size whatever the map covers, so any index byte has an entry.
      palette.resize(256);
      // Entry e of the stored map is the colour of index mapFirst + e.
      for (unsigned e = 0; e < mapLength && mapFirst + e < 256; ++e) {
        const uint8_t* p = map.data() + e * entryBytes;
        palette[mapFirst + e] = entryBytes == 2 ? Colour16(p) : Rgb{p[2], p[1], p[0]};
      }
    }
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const uint64_t pixels = static_cast<uint64_t>(w) * h;
  const size_t pixelBytes = (depth + 7) / 8;
  // A lower bound, checked before the bitmap is allocated. A packet covers at most 128 pixels and
  // takes more than one byte, so 640x480 (307200 pixels) run-length encoded is refused below 2400
  // bytes.
  if (rle ? r.Remaining() * kLongestPacket < pixels : r.Remaining() / pixelBytes < pixels)
    throw TruncatedImageError("TGA");

  Bitmap image = kind == kTrueColour ? Bitmap(w, h, PixelFormat::Bits24)
                                     : MakePaletted(w, h, kind == kGrey ? GreyPalette() : palette);
  const bool topOrigin = (descriptor & kTopOrigin) != 0;
  const bool rightToLeft = (descriptor & kRightToLeft) != 0;
  // Pixel k of the file, in the file's order, to its place in the bitmap.
  auto store = [&](uint64_t k, const uint8_t* p) {
    // With w = 4, h = 3 and a bottom origin, pixel 9 is row 2, column 1 of the file and lands at y
    // = 0, x = 1, or x = 2 when rows run right to left.
    int row = static_cast<int>(k / w);
    int col = static_cast<int>(k % w);
    int y = topOrigin ? row : h - 1 - row;
    int x = rightToLeft ? w - 1 - col : col;
    uint8_t* dst = image.ScanLine(y);
    // A 16-bit grey pixel keeps only its first byte; likewise the fourth byte of a 32-bit colour
    // is dropped below.
    if (kind != kTrueColour) {
      dst[x] = p[0];
    } else if (pixelBytes == 2) {
      Rgb c = Colour16(p);
      dst[3 * x] = c.B;
      dst[3 * x + 1] = c.G;
      dst[3 * x + 2] = c.R;
    } else {
      dst[3 * x] = p[0];
      dst[3 * x + 1] = p[1];
      dst[3 * x + 2] = p[2];
    }
  };

  if (!rle) {
    // The size check above has already proved that all pixels lie within the remaining bytes.
    const uint8_t* data = r.Data() + r.Position();
    for (uint64_t k = 0; k < pixels; ++k) store(k, data + k * pixelBytes);
    return image;
  }
  // Packets may run across row ends; whatever runs past the last pixel is ignored.
  uint64_t k = 0;
  while (k < pixels) {
    uint8_t packet = r.ReadByte();
    // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times, while 0x03
    // is followed by 4 separate pixels.
    unsigned count = (packet & 0x7F) + 1u;
    if (packet & 0x80) {
      const uint8_t* p = r.ReadSpan(pixelBytes).data();
      for (unsigned i = 0; i < count && k < pixels; ++i) store(k++, p);
    } else {
      for (unsigned i = 0; i < count && k < pixels; ++i) store(k++, r.ReadSpan(pixelBytes).data());
    }
  }
  return image;
}

}  // namespace korvane::codecs
