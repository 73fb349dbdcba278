// Pixel decoding of texture mip levels and palette tables, from bytes already taken out of a
// package. Nothing here trusts the stated sizes: the bytes a level needs are computed from its
// width, height and format and checked against the bytes present before anything is made.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/bitmap.h"
#include "unrealpackage/ut_texture_layout.h"

namespace korvane {

// Bytes of pixel data a level of width x height needs in format: one byte per pixel for P8,
// 4, 6, 3 or 4 for the direct-colour formats, 8 or 16 per 4x4 block (at least one block row
// and column) for the block formats; -1 for formats that are not decoded. Dimensions must
// not be negative.
int64_t TexturePixelBytes(uint8_t format, int width, int height);

// Decodes one level. P8 gives an 8-bit bitmap with palette (256 entries; nullptr keeps the
// black default); every other decoded format gives a 24-bit bitmap. Formats that are not
// decoded give an empty bitmap. Fails with ReadError ("Stream read error") when pixels holds
// fewer bytes than TexturePixelBytes, and with ImageError for a negative or oversized picture;
// both before allocating.
Bitmap DecodeTexturePixels(uint8_t format, int width, int height, std::span<const uint8_t> pixels,
                           const Palette* palette = nullptr);

// The alpha of a DXT5 level (format 7), one value per pixel, rows top-down; empty for every
// other format, whose alpha is none or not known. Fails like DecodeTexturePixels.
std::vector<uint8_t> DecodeTextureAlpha(uint8_t format, int width, int height,
                                        std::span<const uint8_t> pixels);

// The alpha below which a pixel is a hole: the compiler cuts a masked chain's alpha at half.
inline constexpr uint8_t kHoleAlphaBelow = 128;

// A decoded level's picture as the project keeps a masked one: when alpha (one value per
// pixel, as DecodeTextureAlpha gives it) marks any pixel a hole, an 8-bit picture whose index
// 0 is exactly the holes (its colour, magenta where it can, one no other entry has) and whose
// other 255 entries hold the rest (a picture of at most 255
// colours keeps them exactly, a richer one is reduced with error diffusion); otherwise the
// picture unchanged.
Bitmap PictureWithHoles(const Bitmap& picture, const std::vector<uint8_t>& alpha);

// The 256-colour table a P8 level gets from palette entries stored as red, green, blue, flags
// (4 bytes each): the flags byte is dropped, entries past the stored ones are black, entries
// beyond 256 are ignored.
Palette MakeBitmapPalette(std::span<const uint8_t> entries);

}  // namespace korvane
