#include "image/block_compress.h"

#include <algorithm>
#include <cstring>  // stb_dxt uses memcpy without including it
#include <string>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

#include "image/block_exact_fit.h"

namespace korvane {

namespace {

void DecodeAlphaBlock(const uint8_t* in, uint8_t* out, int stride) {
  uint8_t alpha[16];
  DecodeDxt5AlphaBlock(in, alpha);
  for (int i = 0; i < 16; ++i) out[(i / 4) * stride + (i % 4) * 4 + 3] = alpha[i];
}

// A block whose pixels some block decodes to exactly gets that block; any other part (or
// every part) is fitted by least squares.
void CompressBlock(const uint8_t* rgba, BlockFormat format, uint8_t* out) {
  if (format == BlockFormat::Dxt1) {
    if (!FitColourBlockExactly(rgba, false, out))
      stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
    return;
  }
  uint8_t exact[16];
  const bool alpha = FitAlphaBlockExactly(rgba, exact),
             colour = FitColourBlockExactly(rgba, true, exact + 8);
  if (!alpha || !colour) stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
  if (alpha) std::copy_n(exact, 8, out);
  if (colour) std::copy_n(exact + 8, 8, out + 8);
}

}  // namespace

void DecodeDxtColourBlock(const uint8_t* in, bool fourAlways, uint8_t* out, int stride) {
  const int c0 = in[0] | in[1] << 8, c1 = in[2] | in[3] << 8;
  int colours[4][3];
  for (int k = 0; k < 2; ++k) {
    const int c = k == 0 ? c0 : c1;
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    colours[k][0] = r << 3 | r >> 2;
    colours[k][1] = g << 2 | g >> 4;
    colours[k][2] = b << 3 | b >> 2;
  }
  for (int ch = 0; ch < 3; ++ch) {
    if (fourAlways || c0 > c1) {
      colours[2][ch] = (2 * colours[0][ch] + colours[1][ch]) / 3;
      colours[3][ch] = (colours[0][ch] + 2 * colours[1][ch]) / 3;
    } else {
      colours[2][ch] = (colours[0][ch] + colours[1][ch]) / 2;
      colours[3][ch] = 0;
    }
  }
  for (int py = 0; py < 4; ++py)
    for (int px = 0; px < 4; ++px) {
      const int index = (in[4 + py] >> (2 * px)) & 3;
      uint8_t* p = out + py * stride + px * 4;
      for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(colours[index][ch]);
    }
}

void DecodeDxt5AlphaBlock(const uint8_t* in, uint8_t* out) {
  int alpha[8] = {in[0], in[1]};
  for (int k = 2; k < 8; ++k)
    alpha[k] = in[0] > in[1] ? ((8 - k) * in[0] + (k - 1) * in[1]) / 7
               : k < 6       ? ((6 - k) * in[0] + (k - 1) * in[1]) / 5
               : k == 6      ? 0
                             : 255;
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(in[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(alpha[(bits >> (3 * i)) & 7]);
}

RgbaPicture ToRgba(const Bitmap& image, const std::vector<bool>& transparent) {
  RgbaPicture out;
  out.Width = image.Width();
  out.Height = image.Height();
  out.Pixels.resize(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height) * 4);
  uint8_t* p = out.Pixels.data();
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x, p += 4) {
      const uint8_t* bgr =
          image.Format() == PixelFormat::Bits24 ? image.ScanLine(y) + 3 * x : nullptr;
      const Rgb c = bgr ? Rgb{bgr[2], bgr[1], bgr[0]} : image.Pixel(x, y);
      const size_t i =
          static_cast<size_t>(y) * static_cast<size_t>(out.Width) + static_cast<size_t>(x);
      p[0] = c.R;
      p[1] = c.G;
      p[2] = c.B;
      p[3] = i < transparent.size() && transparent[i] ? 0 : 255;
    }
  return out;
}

Bitmap ToBitmap(const RgbaPicture& picture) {
  Bitmap out(picture.Width, picture.Height, PixelFormat::Bits24);
  const uint8_t* p = picture.Pixels.data();
  for (int y = 0; y < picture.Height; ++y) {
    uint8_t* row = out.ScanLine(y);
    for (int x = 0; x < picture.Width; ++x, p += 4, row += 3) {
      row[0] = p[2];
      row[1] = p[1];
      row[2] = p[0];
    }
  }
  return out;
}

int BlockBytes(BlockFormat format) {
  return format == BlockFormat::Dxt1 ? 8 : 16;
}
int BlockColumns(int width) {
  return (width + 3) / 4;
}
int BlockRows(int height) {
  return (height + 3) / 4;
}

void CompressBlockRow(const RgbaPicture& picture, int blockRow, BlockFormat format, uint8_t* out) {
  if (picture.Width <= 0 || picture.Height <= 0) return;
  const int columns = BlockColumns(picture.Width);
  uint8_t block[64];
  for (int bx = 0; bx < columns; ++bx, out += BlockBytes(format)) {
    for (int py = 0; py < 4; ++py) {
      const int y = std::min(blockRow * 4 + py, picture.Height - 1);
      for (int px = 0; px < 4; ++px) {
        const int x = std::min(bx * 4 + px, picture.Width - 1);
        const uint8_t* src = picture.Pixels.data() +
                             (static_cast<size_t>(y) * static_cast<size_t>(picture.Width) + x) * 4;
        std::copy_n(src, 4, block + (py * 4 + px) * 4);
      }
    }
    CompressBlock(block, format, out);
  }
}

std::vector<uint8_t> CompressBlocks(const RgbaPicture& picture, BlockFormat format) {
  const size_t rowBytes =
      static_cast<size_t>(BlockColumns(picture.Width)) * static_cast<size_t>(BlockBytes(format));
  std::vector<uint8_t> out(rowBytes * static_cast<size_t>(BlockRows(picture.Height)));
  for (int row = 0; row < BlockRows(picture.Height); ++row)
    CompressBlockRow(picture, row, format, out.data() + rowBytes * static_cast<size_t>(row));
  return out;
}

RgbaPicture DecompressBlocks(const std::vector<uint8_t>& data, int width, int height,
                             BlockFormat format) {
  const size_t need = static_cast<size_t>(BlockColumns(width)) *
                      static_cast<size_t>(BlockRows(height)) *
                      static_cast<size_t>(BlockBytes(format));
  if (width <= 0 || height <= 0 || data.size() < need)
    throw ImageError("Compressed blocks: " + std::to_string(data.size()) + " bytes for a " +
                     std::to_string(width) + "x" + std::to_string(height) + " picture, " +
                     std::to_string(need) + " needed");
  RgbaPicture out;
  out.Width = width;
  out.Height = height;
  out.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Decoded into whole blocks, then cut to the picture.
  const int columns = BlockColumns(width), rows = BlockRows(height), stride = columns * 16;
  std::vector<uint8_t> full(static_cast<size_t>(stride) * static_cast<size_t>(rows) * 4, 255);
  const uint8_t* in = data.data();
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx) {
      uint8_t* at =
          full.data() + static_cast<size_t>(by) * 4 * stride + static_cast<size_t>(bx) * 16;
      if (format == BlockFormat::Dxt5) {
        DecodeAlphaBlock(in, at, stride);
        in += 8;
      }
      DecodeDxtColourBlock(in, format == BlockFormat::Dxt5, at, stride);
      in += 8;
    }
  for (int y = 0; y < height; ++y)
    std::copy_n(full.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4,
                out.Pixels.data() + static_cast<size_t>(y) * width * 4);
  return out;
}

}  // namespace korvane
