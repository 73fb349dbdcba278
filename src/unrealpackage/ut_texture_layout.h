// How Texture and Palette objects lay out their data inside a package. The texture reader
// and the UTX writer both include this, so the two cannot drift apart.
#pragma once

#include <cstdint>

namespace korvane {

// Pixel formats of a mip level ("Format" and "CompFormat" properties).
enum class UTTextureFormat : uint8_t {
  P8 = 0,      // palette index per pixel
  Rgba7 = 1,   // 4 bytes, 7 bits per channel
  Rgb16 = 2,   // three 16-bit words
  Dxt1 = 3,    // 8-byte colour blocks
  Rgb8 = 4,    // 3 bytes
  Rgba8 = 5,   // 4 bytes
  NoData = 6,  // never decoded
  // 16-byte blocks: 8 bytes of interpolated alpha (two end values, then 3-bit indices), then a
  // colour block always in four-colour mode. What the game's editor writes, as CompFormat, for
  // a picture with alpha, and what the compiler writes for a masked section's chain.
  Dxt5 = 7,
  // 16-byte blocks of the same size: their colours are read, their 8 bytes of alpha are not
  // known and are left out.
  Block16 = 8,
};
inline constexpr uint8_t kLastKnownTextureFormat = 8;

// Whether the reader turns levels of this format code into pixels (others are skipped).
constexpr bool IsDecodedTextureFormat(uint8_t format) {
  return format <= kLastKnownTextureFormat &&
         format != static_cast<uint8_t>(UTTextureFormat::NoData);
}
constexpr bool IsBlockTextureFormat(uint8_t format) {
  return format == static_cast<uint8_t>(UTTextureFormat::Dxt1) ||
         format == static_cast<uint8_t>(UTTextureFormat::Dxt5) ||
         format == static_cast<uint8_t>(UTTextureFormat::Block16);
}

// "P8", "RGBA7", "RGB16", "DXT1", "RGB8", "RGBA8", "NODATA", "DXT5", "BLOCK16"; "UNKNOWN"
// for any other code.
constexpr const char* UTTextureFormatName(int32_t format) {
  constexpr const char* kNames[] = {"P8",    "RGBA7",  "RGB16", "DXT1",   "RGB8",
                                    "RGBA8", "NODATA", "DXT5",  "BLOCK16"};
  return format >= 0 && format <= kLastKnownTextureFormat ? kNames[format] : "UNKNOWN";
}

// Block formats cover the picture in 4x4 blocks.
inline constexpr int kTextureBlockSize = 4;
inline constexpr int kDxtColorBlockBytes = 8;
inline constexpr int kDxtAlphaBlockBytes = 8;

// Texture data after the property list: a mip count byte, then per level
//   [int32 end offset, package version >= kMipEndOffsetVersion] absolute file offset of the
//   byte after the pixels; compact index size; size bytes of pixels (rows top-down);
//   int32 width; int32 height; byte log2(width); byte log2(height).
// When "bHasComp" is true a second count byte and levels in "CompFormat" follow.
inline constexpr uint16_t kMipEndOffsetVersion = 63;
inline constexpr int kMipLevelTrailerBytes = 4 + 4 + 1 + 1;

// A FireTexture appends a counted list of 8-byte records to the Texture data.
inline constexpr int kFireTextureRecordBytes = 8;

// Texture properties the reader consults, and their values when absent.
inline constexpr const char* kTexturePropertyFormat = "Format";
inline constexpr const char* kTexturePropertyPalette = "Palette";
inline constexpr const char* kTexturePropertyHasComp = "bHasComp";
inline constexpr const char* kTexturePropertyCompFormat = "CompFormat";
inline constexpr UTTextureFormat kDefaultTextureFormat = UTTextureFormat::P8;
inline constexpr UTTextureFormat kDefaultCompressedFormat = UTTextureFormat::Dxt1;

// Palette data after the property list: compact index entry count, then red, green, blue
// and a flags byte per entry; Undying packages above version 74 append one int32.
inline constexpr int kPaletteEntryBytes = 4;
inline constexpr int kPaletteColorCount = 256;
inline constexpr uint16_t kPaletteTrailerAboveVersion = 74;
inline constexpr uint8_t kPaletteTrailerGame = 6;

}  // namespace korvane
