// Windows and OS/2 bitmaps: 1/4/8/16/24/32 bits, RLE4, RLE8 and bit fields, both row orders.
// Paletted pictures come out as 8-bit indices with their palette; the rest as 24-bit BGR.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "image/codecs.h"
#include "platform/byte_reader.h"

namespace korvane::codecs {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 64;

// One colour channel of a bit-field pixel, scaled to 0..255 whatever its width.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint64_t Max = 0;

  // A zero mask leaves Max at 0, which Extract takes as an absent channel. Mask 0x03E0 gives Shift
  // 5 and Max 31.
  explicit Channel(uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;
  }
  uint8_t Extract(uint32_t pixel) const {
    if (Max == 0) return 0;
    uint64_t v = (pixel & Mask) >> Shift;
    // Rounds to the nearest step: 16 of 31 becomes (4080 + 15) / 31 = 132. The arithmetic is
    // 64-bit because a wide mask times 255 would overflow 32 bits. The value cannot exceed Max, so
    // the result stays within 255.
    return static_cast<uint8_t>((v * 255 + Max / 2) / Max);
  }
};

struct Header {
  int64_t Width = 0;
  int64_t Height = 0;  // negative: rows stored top-down
  int BitCount = 0;
  uint32_t Compression = kBiRgb;
  uint32_t ColorsUsed = 0;
  uint32_t Masks[3] = {0, 0, 0};
  bool HasMasks = false;
  bool Core = false;  // OS/2 1.x: 3-byte palette entries
  bool Os2 = false;   // OS/2 2.x: compression codes 3 and 4 mean other things
};

// Leaves the reader just past the header, whatever its length, so that DecodeBmp finds separate
// masks or the palette next.
Header ReadHeader(ByteReader& r) {
  Header hd;
  uint32_t size = r.ReadUInt32();
  // Sixteen bytes is the shortest header after the 12-byte one: it ends exactly after the bit
  // count, which is read without the fallback to zero.
  if (size < kCoreHeaderSize || (size > kCoreHeaderSize && size < 16))
    throw ImageError("Unsupported BMP header size " + std::to_string(size));
  if (size == kCoreHeaderSize) {
    hd.Core = true;
    hd.Width = r.ReadWord();
    hd.Height = r.ReadWord();
    r.ReadWord();  // planes
    hd.BitCount = r.ReadWord();
    return hd;
  }
  // The rest of the header in its own reader, so a short OS/2 2.x header reads as zeros
  // beyond its end and a long future one is skipped.
  ByteReader h(r.ReadSpan(size - 4));
  auto field32 = [&h]() -> uint32_t { return h.Remaining() >= 4 ? h.ReadUInt32() : 0; };
  // The cast to a signed type keeps a negative height, the mark of top-down rows.
  hd.Width = static_cast<int32_t>(field32());
  hd.Height = static_cast<int32_t>(field32());
  h.Skip(2);  // planes
  hd.BitCount = h.ReadWord();
  hd.Compression = field32();
  field32();  // image size
  field32();  // horizontal resolution
  field32();  // vertical resolution
  hd.ColorsUsed = field32();
  field32();  // important colours
  // Told apart by size alone: 64 bytes, or 16 to 39.
  hd.Os2 = size == kOs2HeaderSize || size < kInfoHeaderSize;
  // From 52 bytes on the three colour masks are part of the header (40 + 3 * 4). They are recorded
  // whatever the compression, and DecodeBmp uses them only for bit fields.
  if (!hd.Os2 && size >= 52) {
    for (uint32_t& m : hd.Masks) m = field32();
    hd.HasMasks = true;
  }
  return hd;
}

void CheckCompression(const Header& hd) {
  const std::string bits = std::to_string(hd.BitCount);
  switch (hd.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      throw ImageError("Unsupported BMP bit depth " + bits);
  }
  uint32_t c = hd.Compression;
  // Run-length codes are tied to their one depth, bit fields to 16 or 32 bits. An OS/2 2.x header
  // with code 3 fails here, since the code does not mean bit fields there.
  bool ok = c == kBiRgb || (c == kBiRle8 && hd.BitCount == 8) ||
            (c == kBiRle4 && hd.BitCount == 4) ||
            (!hd.Os2 && (c == kBiBitfields || c == kBiAlphaBitfields) &&
             (hd.BitCount == 16 || hd.BitCount == 32));
  if (ok) return;
  // A known code at the wrong depth is reported as invalid, any other code as unsupported.
  if (c == kBiRle8 || c == kBiRle4 || (!hd.Os2 && (c == kBiBitfields || c == kBiAlphaBitfields)))
    throw ImageError("Invalid BMP compression " + std::to_string(c) + " for " + bits +
                     " bits per pixel");
  throw ImageError("Unsupported BMP compression " + std::to_string(c));
}

// RLE8 and RLE4: runs, end of line, delta moves and absolute runs. Pixels that fall outside
// the bitmap are dropped; pixels never written stay at index 0.
void DecodeRle(ByteReader& r, Bitmap& image, bool rle4, bool topDown) {
  const int64_t w = image.Width();
  const int64_t h = image.Height();
  int64_t x = 0;
  int64_t y = 0;  // rows in file order
  // May be called only while y < h. The loop condition ensures this even after a delta that jumps
  // below the picture, because y is tested again before the next pixels are written.
  auto row = [&]() { return image.ScanLine(static_cast<int>(topDown ? y : h - 1 - y)); };
  while (y < h) {
    uint8_t count = r.ReadByte();
    uint8_t value = r.ReadByte();
    if (count > 0) {
      // For RLE4 the two nibbles alternate, high one first: count 5 with value 0x3A writes 3, 10,
      // 3, 10, 3.
      uint8_t* dst = row();
      // Whatever runs past the row's end is dropped.
      for (int i = 0; i < count && x < w; ++i, ++x)
        dst[x] = rle4 ? static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      // Offsets are unsigned, so a delta moves only right and onward in file order. x may end
      // beyond w, and the x < w tests then drop the pixels that follow.
      x += r.ReadByte();
      y += r.ReadByte();
    } else {  // absolute run of value pixels, padded to a 16-bit boundary
      // Value is at least 3 here. Five RLE4 pixels take 3 bytes and are followed by one padding
      // byte.
      size_t bytes = rle4 ? (value + 1u) / 2 : value;
      // The whole run is consumed before clipping, so pixels dropped at the row's end do not put
      // the reader out of step with the next code.
      std::span<const uint8_t> src = r.ReadSpan(bytes);
      uint8_t* dst = row();
      for (int i = 0; i < value && x < w; ++i, ++x)
        dst[x] =
            rle4 ? static_cast<uint8_t>((i & 1) ? src[i / 2] & 0x0F : src[i / 2] >> 4) : src[i];
      // The padding byte may be missing at the very end of the data.
      if ((bytes & 1) && r.Remaining() > 0) r.Skip(1);
    }
  }
}

}  // namespace

// Works in file order: header, masks, palette, then pixels. The compression and size checks come
// first, so that the narrowing to int and the allocations below rest on accepted dimensions.
Bitmap DecodeBmp(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    throw ImageError("Not a Windows bitmap");
  ByteReader r(bytes);
  r.Skip(2);
  r.ReadUInt32();  // file size, often wrong
  r.ReadUInt32();  // reserved
  uint32_t offBits = r.ReadUInt32();
  Header hd = ReadHeader(r);
  CheckCompression(hd);
  bool topDown = hd.Height < 0;
  // Height is held in 64 bits, so even the most negative 32-bit value can be negated.
  int64_t height = topDown ? -hd.Height : hd.Height;
  CheckImageSize(hd.Width, height, "BMP", limits);
  const int width = static_cast<int>(hd.Width);
  const int rows = static_cast<int>(height);

  uint32_t masks[3];
  if (hd.Compression == kBiBitfields || hd.Compression == kBiAlphaBitfields) {
    if (hd.HasMasks) {
      std::copy(std::begin(hd.Masks), std::end(hd.Masks), masks);
    } else {
      // A header without masks of its own has them right after it. The fourth one, for alpha, is
      // read only to move past it to what follows.
      for (uint32_t& m : masks) m = r.ReadUInt32();
      if (hd.Compression == kBiAlphaBitfields) r.ReadUInt32();
    }
  } else if (hd.BitCount == 16) {
    // Without explicit masks 16-bit pixels are 5:5:5, with the top bit unused.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }

  Palette palette;
  if (hd.BitCount <= 8) {
    const size_t entrySize = hd.Core ? 3 : 4;
    size_t count = size_t{1} << hd.BitCount;
    // A claim of 0 colours, or of more than the depth can index, means the full 2^bits.
    if (hd.ColorsUsed != 0 && hd.ColorsUsed < count) count = hd.ColorsUsed;
    // Some writers leave room for fewer entries than they claim; the pixels start at offBits.
    size_t palettePos = r.Position();
    // With the palette at 54 and pixels at 566, 4-byte entries leave room for 512 / 4 = 128
    // colours, even if 256 are claimed. An offset before the palette, 0 included, does not limit
    // the count.
    if (offBits >= palettePos && (offBits - palettePos) / entrySize < count)
      count = (offBits - palettePos) / entrySize;
    if (count * entrySize > r.Remaining())
      throw ImageError("BMP palette runs past the end of the file");
    palette.resize(count);
    for (Rgb& c : palette) {
      c.B = r.ReadByte();
      c.G = r.ReadByte();
      c.R = r.ReadByte();
      if (!hd.Core) r.ReadByte();
    }
  }
  // An offset of 0 means that the pixels follow directly where reading stopped.
  if (offBits != 0) {
    if (offBits > bytes.size()) throw TruncatedImageError("BMP");
    r.Seek(offBits);
  }

  // Compressed rows have no fixed length, so this branch leaves before the stride and size checks.
  if (hd.Compression == kBiRle8 || hd.Compression == kBiRle4) {
    Bitmap image = MakePaletted(width, rows, palette);
    DecodeRle(r, image, hd.Compression == kBiRle4, topDown);
    return image;
  }

  // rowBytes is the data of a row, stride the same padded to 4 bytes: 5 pixels at 4 bits take 3
  // bytes in a stride of 4.
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * hd.BitCount + 7) / 8;
  const uint64_t stride = (static_cast<uint64_t>(width) * hd.BitCount + 31) / 32 * 4;
  // The last row's padding may be missing.
  if ((rows - 1) * stride + rowBytes > r.Remaining()) throw TruncatedImageError("BMP");
  const uint8_t* data = r.Data() + r.Position();
  // Maps a row counted from the top to its place in the file: of 10 bottom-up rows, row 0 is the
  // file's row 9.
  auto fileRow = [&](int y) {
    return data + static_cast<uint64_t>(topDown ? y : rows - 1 - y) * stride;
  };

  if (hd.BitCount <= 8) {
    Bitmap image = MakePaletted(width, rows, palette);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* src = fileRow(y);
      uint8_t* dst = image.ScanLine(y);
      switch (hd.BitCount) {
        case 8:
          std::memcpy(dst, src, static_cast<size_t>(width));
          break;
        case 4:
          for (int x = 0; x < width; ++x)
            dst[x] = static_cast<uint8_t>((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
          break;
        default:
          // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
          for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
          break;
      }
    }
    return image;
  }

  Bitmap image(width, rows, PixelFormat::Bits24);
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  // These masks put blue, green and red in the first three bytes, already in the bitmap's order,
  // so they can be copied without Extract. The fourth byte is dropped.
  const bool plain32 =
      hd.BitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = fileRow(y);
    uint8_t* dst = image.ScanLine(y);
    if (hd.BitCount == 24) {
      std::memcpy(dst, src, static_cast<size_t>(width) * 3);
    } else if (plain32) {
      for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
    } else {
      for (int x = 0; x < width; ++x) {
        uint32_t px;
        if (hd.BitCount == 16) {
          px = static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
        } else {
          const uint8_t* p = src + 4 * x;
          px = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        dst[3 * x] = blue.Extract(px);
        dst[3 * x + 1] = green.Extract(px);
        dst[3 * x + 2] = red.Extract(px);
      }
    }
  }
  return image;
}

std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("Cannot write an empty picture");
  // 1-bit bitmaps go out at 4 bits, the smallest depth written.
  const int bits = bitmap.Format() == PixelFormat::Bits1 ? 4 : bitmap.BitsPerPixel();
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const uint32_t stride =
      static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4);
  const uint32_t paletteEntries = bits <= 8 ? 1u << bits : 0;
  // The pixel offset is 14 + 40 + 4 * 16 = 118 at 4 bits, 1078 at 8 bits and 54 at 24 bits.
  const uint32_t offBits =
      static_cast<uint32_t>(kFileHeaderSize) + kInfoHeaderSize + 4 * paletteEntries;
  const uint32_t imageSize = stride * static_cast<uint32_t>(height);

  ByteWriter w;
  w.Bytes().reserve(offBits + imageSize);
  w.WriteByte('B');
  w.WriteByte('M');
  w.WriteUInt32(offBits + imageSize);
  w.WriteUInt32(0);
  w.WriteUInt32(offBits);
  w.WriteUInt32(kInfoHeaderSize);
  w.WriteInt32(width);
  w.WriteInt32(height);  // positive: bottom-up
  w.WriteWord(1);
  w.WriteWord(static_cast<uint16_t>(bits));
  w.WriteUInt32(kBiRgb);
  w.WriteUInt32(imageSize);
  w.WriteUInt32(0);
  w.WriteUInt32(0);
  w.WriteUInt32(0);  // colours used: all 2^bits
  w.WriteUInt32(0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    // A shorter palette is filled up with default entries, because offBits and the zero colour
    // count both promise the full table.
    Rgb c = i < bitmap.Colors().size() ? bitmap.Colors()[i] : Rgb{};
    w.WriteByte(c.B);
    w.WriteByte(c.G);
    w.WriteByte(c.R);
    w.WriteByte(0);
  }
  std::vector<uint8_t> row(stride, 0);
  // Last row first, to agree with the positive height in the header.
  for (int y = height - 1; y >= 0; --y) {
    // Needed for each row: the 1-bit branch ORs its nibbles in, and would otherwise mix with the
    // previous row. It also keeps the padding zero.
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* src = bitmap.ScanLine(y);
    if (bitmap.Format() == PixelFormat::Bits1) {
      for (int x = 0; x < width; ++x) {
        uint8_t idx = (src[x >> 3] >> (7 - (x & 7))) & 1;
        // Even pixels go to the high nibble, odd ones to the low: x = 3 lands in the low half of
        // byte 1.
        row[x >> 1] |= static_cast<uint8_t>((x & 1) ? idx : idx << 4);
      }
    } else {
      // The bitmap's rows are packed to whole bytes only, so this copy can be shorter than the
      // file's stride.
      std::memcpy(row.data(), src, bitmap.Stride());
    }
    w.WriteBytes(row.data(), row.size());
  }
  return w.Take();
}

}  // namespace korvane::codecs
