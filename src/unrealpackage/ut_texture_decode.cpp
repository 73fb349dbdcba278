/*
 * Turns the raw bytes of one mip level into a bitmap, and on request into a separate alpha plane
 * that can then be merged into an 8-bit picture with holes. Both decoders first bound the
 * dimensions, then compare the size computed for the format with the bytes present, and only then
 * allocate. The inner loops do no bounds checks of their own and depend on that order. The size
 * formula and the block loops share the same row and column counts, so a change to one must be
 * made in the other. No state is kept between calls.
 */
#include "unrealpackage/ut_texture_decode.h"

#include <algorithm>
#include <limits>
#include <string>

#include "image/block_compress.h"
#include "image/quantize.h"
#include "platform/byte_reader.h"

namespace korvane {

namespace {

// Blocks as the package lays them out: the sides divided by 4, rounded down, at least one.
int StoredBlockColumns(int width) {
  // A width of 10 gives 2 columns, covering 8 pixels; a width of 2 would divide to 0 and is raised
  // to 1.
  return std::max(1, width / kTextureBlockSize);
}
int StoredBlockRows(int height) {
  return std::max(1, height / kTextureBlockSize);
}

void CheckDimensions(int width, int height) {
  // The product is widened to 64 bits before the comparison. A zero side passes; negative ones
  // must stop here because the sides are later cast to size_t.
  if (width < 0 || height < 0 || width > kMaxTextureDimension || height > kMaxTextureDimension ||
      static_cast<int64_t>(width) * height > kTextureLimits.MaxPixels)
    throw ImageError("Texture size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is not supported");
}

void DecodeP8(Bitmap& bitmap, const uint8_t* src) {
  const size_t width = static_cast<size_t>(bitmap.Width());
  // Source rows are packed with no padding, so src moves on by exactly width, while each target
  // row is looked up through ScanLine.
  for (int y = 0; y < bitmap.Height(); ++y, src += width)
    std::copy(src, src + width, bitmap.ScanLine(y));
}

// A direct-colour format: BytesPerPixel of input per pixel, each output channel (blue, green,
// red) taken from byte Offset[i] of the pixel, shifted left by Shift.
struct DirectLayout {
  int BytesPerPixel;
  int Offset[3];
  int Shift;
};

// The layout of a direct-colour format, or nullptr for the others.
const DirectLayout* DirectLayoutOf(uint8_t format) {
  // Seven-bit channels are doubled to fill the byte, so 127 becomes 254. The fourth byte of the
  // pixel is stepped over.
  static constexpr DirectLayout kRgba7{4, {0, 1, 2}, 1};
  // Little-endian words: the high byte of word i is byte 2i+1.
  static constexpr DirectLayout kRgb16{6, {1, 3, 5}, 0};
  static constexpr DirectLayout kRgb8{3, {0, 1, 2}, 0};
  static constexpr DirectLayout kRgba8{4, {0, 1, 2}, 0};
  switch (static_cast<UTTextureFormat>(format)) {
    case UTTextureFormat::Rgba7:
      return &kRgba7;
    case UTTextureFormat::Rgb16:
      return &kRgb16;
    case UTTextureFormat::Rgb8:
      return &kRgb8;
    case UTTextureFormat::Rgba8:
      return &kRgba8;
    default:
      return nullptr;
  }
}

void DecodeDirect(Bitmap& bitmap, const uint8_t* src, const DirectLayout& layout) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, src += layout.BytesPerPixel, out += 3) {
      out[0] = static_cast<uint8_t>(src[layout.Offset[0]] << layout.Shift);
      out[1] = static_cast<uint8_t>(src[layout.Offset[1]] << layout.Shift);
      out[2] = static_cast<uint8_t>(src[layout.Offset[2]] << layout.Shift);
    }
  }
}

// Colours through the program's one block decoder; the alpha of the formats that have it is
// read apart (DecodeTextureAlpha).
void DecodeBlocks(Bitmap& bitmap, const uint8_t* src, uint8_t format) {
  // The flag does two jobs: it skips the 8 alpha bytes in front of each colour block, and it is
  // passed on to the colour decoder.
  const bool withAlpha = format != static_cast<uint8_t>(UTTextureFormat::Dxt1);
  const int columns = StoredBlockColumns(bitmap.Width());
  const int rows = StoredBlockRows(bitmap.Height());
  // One decoded row is 4 pixels of 4 bytes, so the stride is 16 and the whole block takes 64
  // bytes.
  constexpr int kStride = kTextureBlockSize * 4;
  uint8_t rgba[kTextureBlockSize * kStride];
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      if (withAlpha) src += kDxtAlphaBlockBytes;
      DecodeDxtColourBlock(src, withAlpha, rgba, kStride);
      src += kDxtColorBlockBytes;
      for (int py = 0; py < kTextureBlockSize; ++py) {
        const int y = by * kTextureBlockSize + py;
        // A 2x2 picture still has one full 4x4 block, whose outer pixels are dropped here. src is
        // already past the block, so leaving early does not upset the next one.
        if (y >= bitmap.Height()) break;
        uint8_t* row = bitmap.ScanLine(y);
        for (int px = 0; px < kTextureBlockSize; ++px) {
          const int x = bx * kTextureBlockSize + px;
          if (x >= bitmap.Width()) break;
          const uint8_t* c = rgba + py * kStride + px * 4;
          uint8_t* p = row + 3 * static_cast<size_t>(x);
          // The decoded block is in red, green, blue order and the bitmap row in blue, green, red,
          // hence the swap.
          p[0] = c[2];
          p[1] = c[1];
          p[2] = c[0];
        }
      }
    }
  }
}

}  // namespace

int64_t TexturePixelBytes(uint8_t format, int width, int height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  // Sizes no file can hold (from a damaged header) saturate rather than overflow.
  if (pixels > std::numeric_limits<int64_t>::max() / 16)
    return IsDecodedTextureFormat(format) ? std::numeric_limits<int64_t>::max() : -1;
  if (const DirectLayout* layout = DirectLayoutOf(format)) return pixels * layout->BytesPerPixel;
  switch (static_cast<UTTextureFormat>(format)) {
    case UTTextureFormat::P8:
      return pixels;
    case UTTextureFormat::Dxt1:
      // The first factor is made 64-bit so that the whole product is. A 10x10 level needs 2 * 2 *
      // 8 = 32 bytes, a 2x2 level 8.
      return int64_t{StoredBlockColumns(width)} * StoredBlockRows(height) * kDxtColorBlockBytes;
    case UTTextureFormat::Dxt5:
    case UTTextureFormat::Block16:
      return int64_t{StoredBlockColumns(width)} * StoredBlockRows(height) *
             (kDxtAlphaBlockBytes + kDxtColorBlockBytes);
    default:
      return -1;
  }
}

Bitmap DecodeTexturePixels(uint8_t format, int width, int height, std::span<const uint8_t> pixels,
                           const Palette* palette) {
  // This comes first so that a format without a decoder gives an empty bitmap whatever its
  // dimensions, and the -1 of TexturePixelBytes never reaches the size comparison.
  if (!IsDecodedTextureFormat(format)) return Bitmap();
  CheckDimensions(width, height);
  const int64_t needed = TexturePixelBytes(format, width, height);
  if (needed > static_cast<int64_t>(pixels.size())) throw ReadError(kStreamReadError);

  const uint8_t* src = pixels.data();
  if (static_cast<UTTextureFormat>(format) == UTTextureFormat::P8) {
    Bitmap bitmap(width, height, PixelFormat::Bits8);
    if (palette) bitmap.Colors() = *palette;
    // Pads a short palette or cuts a long one to 256 entries, so every possible pixel byte has an
    // entry.
    bitmap.Colors().resize(kPaletteColorCount);
    DecodeP8(bitmap, src);
    return bitmap;
  }
  Bitmap bitmap(width, height, PixelFormat::Bits24);
  if (const DirectLayout* layout = DirectLayoutOf(format))
    DecodeDirect(bitmap, src, *layout);
  else
    DecodeBlocks(bitmap, src, format);
  return bitmap;
}

std::vector<uint8_t> DecodeTextureAlpha(uint8_t format, int width, int height,
                                        std::span<const uint8_t> pixels) {
  if (format != static_cast<uint8_t>(UTTextureFormat::Dxt5)) return {};
  CheckDimensions(width, height);
  if (TexturePixelBytes(format, width, height) > static_cast<int64_t>(pixels.size()))
    throw ReadError(kStreamReadError);
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
  const uint8_t* src = pixels.data();
  for (int by = 0; by < StoredBlockRows(height); ++by)
    for (int bx = 0; bx < StoredBlockColumns(width);
         ++bx, src += kDxtAlphaBlockBytes + kDxtColorBlockBytes) {
      uint8_t block[kTextureBlockSize * kTextureBlockSize];
      // src stands at the alpha half of the 16-byte block; the loop step carries it over the
      // colour half too.
      DecodeDxt5AlphaBlock(src, block);
      for (int py = 0; py < kTextureBlockSize; ++py)
        for (int px = 0; px < kTextureBlockSize; ++px) {
          const int x = bx * kTextureBlockSize + px, y = by * kTextureBlockSize + py;
          if (x < width && y < height)
            alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                block[py * kTextureBlockSize + px];
        }
    }
  return alpha;
}

Bitmap PictureWithHoles(const Bitmap& picture, const std::vector<uint8_t>& alpha) {
  const size_t pixels =
      static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height());
  // An alpha of the wrong length also returns the picture unchanged, which covers the empty result
  // DecodeTextureAlpha gives for formats other than DXT5.
  if (alpha.size() != pixels ||
      std::none_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a < kHoleAlphaBelow; }))
    return picture;
  // Index 0 is the holes' alone: the rest is reduced to the other 255 entries.
  Palette rest = OctreePalette(picture, kPaletteColorCount - 1);
  const Bitmap reduced = ReduceFloydSteinberg(picture, rest, 0);
  Bitmap out(picture.Width(), picture.Height(), PixelFormat::Bits8);
  Palette& colours = out.Colors();
  colours.assign(kPaletteColorCount, Rgb{});
  // Each reduced colour moves up one place to leave entry 0 free, matching the +1 applied to the
  // pixels below.
  for (size_t i = 0; i + 1 < colours.size() && i < rest.size(); ++i) colours[i + 1] = rest[i];
  // The holes are read back as the pixels of entry 0's colour: a colour no pixel that shows
  // has, or those pixels would become holes.
  colours[0] = Rgb{255, 0, 255};
  // Step 0 tries magenta again, step 1 gives 255,0,254 and step 256 gives 255,1,255. Only rest is
  // searched: unused entries stay at the default colour, and the pixels written below do not point
  // to them.
  for (int step = 0; std::find(rest.begin(), rest.end(), colours[0]) != rest.end(); ++step)
    colours[0] = Rgb{255, static_cast<uint8_t>(step / 256), static_cast<uint8_t>(255 - step % 256)};
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* from = reduced.ScanLine(y);
    uint8_t* to = out.ScanLine(y);
    const uint8_t* a = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.Width());
    // Alpha 127 makes a hole and 128 shows. The reduced index must not exceed 254, or adding 1
    // would wrap it to 0 and turn a visible pixel into a hole.
    for (int x = 0; x < picture.Width(); ++x)
      to[x] = a[x] < kHoleAlphaBelow ? 0 : static_cast<uint8_t>(from[x] + 1);
  }
  return out;
}

Palette MakeBitmapPalette(std::span<const uint8_t> entries) {
  Palette palette(kPaletteColorCount);
  // The division drops an incomplete last entry: 10 bytes give 2 colours.
  const size_t count = std::min<size_t>(kPaletteColorCount, entries.size() / kPaletteEntryBytes);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + i * kPaletteEntryBytes;
    palette[i] = Rgb{e[0], e[1], e[2]};
  }
  return palette;
}

}  // namespace korvane
