// S3TC block compression of pictures with an alpha channel: DXT1 (8 bytes per 4x4 block,
// opaque) and DXT5 (8 bytes of interpolated alpha, then a colour block), through stb_dxt's
// high-quality mode (measured against libsquish's cluster fit on plasma and flat-shaded skin
// pictures: as close or closer to the source, and several times faster).
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

// Red, green, blue, alpha per pixel, rows top-down.
struct RgbaPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

enum class BlockFormat { Dxt1, Dxt5 };

// The picture's pixels (any format) with alpha 255, except alpha 0 where transparent is set
// (one flag per pixel, row by row; empty for none).
RgbaPicture ToRgba(const Bitmap& image, const std::vector<bool>& transparent = {});
// The colours of an RGBA picture as a 24-bit bitmap (alpha dropped).
Bitmap ToBitmap(const RgbaPicture& picture);

int BlockBytes(BlockFormat format);
// Blocks per row and rows of blocks: the sides divided by 4, rounded up.
int BlockColumns(int width);
int BlockRows(int height);

// One row of blocks (pixel rows 4*blockRow .. +3) into out, BlockColumns * BlockBytes bytes.
// Pixels beyond the picture's edge repeat its last row and column.
void CompressBlockRow(const RgbaPicture& picture, int blockRow, BlockFormat format, uint8_t* out);
// All block rows, top first.
std::vector<uint8_t> CompressBlocks(const RgbaPicture& picture, BlockFormat format);

// The 16 alpha values (rows of 4, top first) of one DXT5 alpha block: two end values, then
// 3-bit indices choosing them or the six (or four, plus 0 and 255) values between.
void DecodeDxt5AlphaBlock(const uint8_t* block, uint8_t* out);

// The colours of one 8-byte colour block into a 4x4 area of red, green, blue, alpha pixels
// (alpha left as it is), rows stride bytes apart. The 5:6:5 end colours are widened by
// repeating their top bits, so white stays white; fourAlways (the colour block of a DXT5
// block) interpolates two colours between them whatever their order, else the first being
// the smaller gives the halfway colour and black.
void DecodeDxtColourBlock(const uint8_t* block, bool fourAlways, uint8_t* out, int stride);

// Decodes blocks as graphics hardware does (5:6:5 colours widened by repeating their top
// bits, DXT5 colour blocks always with four colours); for measuring what a client shows.
// Throws ImageError when data is too short.
RgbaPicture DecompressBlocks(const std::vector<uint8_t>& data, int width, int height,
                             BlockFormat format);

}  // namespace korvane
