// ZSoft PCX: 8-bit with the 256-colour palette at the end, 24-bit as three (or four) planes,
// and the old 1-, 2- and 4-bit kinds with the header's 16-colour palette.
#include <string>
#include <vector>

#include "image/codecs.h"
#include "platform/byte_reader.h"

namespace korvane::codecs {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kEndPaletteSize = 769;  // 0x0C then 256 RGB entries
constexpr uint64_t kLongestRun = 63;

// Yields the decoded scan-line bytes; runs may cross line ends, as some writers make them.
class PcxStream {
 public:
  PcxStream(ByteReader& r, bool compressed) : r_(r), compressed_(compressed) {}
  void ReadLine(std::vector<uint8_t>& line) {
    for (uint8_t& b : line) {
      if (!compressed_) {
        b = r_.ReadByte();
        continue;
      }
      while (runLeft_ == 0) {  // a run of length 0 gives nothing
        uint8_t c = r_.ReadByte();
        if ((c & 0xC0) == 0xC0) {
          runLeft_ = c & 0x3F;
          runValue_ = r_.ReadByte();
        } else {
          runLeft_ = 1;
          runValue_ = c;
        }
      }
      b = runValue_;
      --runLeft_;
    }
  }

 private:
  ByteReader& r_;
  bool compressed_;
  unsigned runLeft_ = 0;
  uint8_t runValue_ = 0;
};

}  // namespace

Bitmap DecodePcx(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() < 4 || bytes[0] != 0x0A || bytes[1] > 5 || bytes[2] > 1)
    throw ImageError("Not a PCX file");
  if (bytes.size() < kHeaderSize) throw TruncatedImageError("PCX");
  ByteReader r(bytes);
  r.Skip(1);
  const uint8_t version = r.ReadByte();
  const bool compressed = r.ReadByte() == 1;
  const int bpp = r.ReadByte();
  const int xMin = r.ReadWord(), yMin = r.ReadWord(), xMax = r.ReadWord(), yMax = r.ReadWord();
  r.Skip(4);  // resolution
  Palette headerPalette(16);
  for (Rgb& c : headerPalette) {
    c.R = r.ReadByte();
    c.G = r.ReadByte();
    c.B = r.ReadByte();
  }
  r.Skip(1);
  const int planes = r.ReadByte();
  const size_t bytesPerLine = r.ReadWord();
  r.Seek(kHeaderSize);

  const bool trueColour = bpp == 8 && (planes == 3 || planes == 4);
  const bool indexed8 = bpp == 8 && planes == 1;
  const bool planar = bpp == 1 && planes >= 1 && planes <= 4;
  const bool packed = (bpp == 2 || bpp == 4) && planes == 1;
  if (!trueColour && !indexed8 && !planar && !packed)
    throw ImageError("Unsupported PCX format: " + std::to_string(bpp) + " bits per pixel in " +
                     std::to_string(planes) + " planes");
  CheckImageSize(int64_t{xMax} - xMin + 1, int64_t{yMax} - yMin + 1, "PCX", limits);
  const int width = xMax - xMin + 1;
  const int height = yMax - yMin + 1;
  if (bytesPerLine < (static_cast<size_t>(width) * bpp + 7) / 8)
    throw ImageError("Invalid PCX line length " + std::to_string(bytesPerLine));

  // Each two bytes of the stream give at most 63 bytes of pixels: refuse a header that
  // claims more than the file could hold before allocating for it.
  const uint64_t total = static_cast<uint64_t>(bytesPerLine) * planes * height;
  if (r.Remaining() * (compressed ? kLongestRun : 1) < total) throw TruncatedImageError("PCX");

  std::vector<uint8_t> line(bytesPerLine * planes);
  PcxStream stream(r, compressed);

  if (trueColour) {
    Bitmap image(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y) {
      stream.ReadLine(line);
      uint8_t* dst = image.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        dst[3 * x] = line[2 * bytesPerLine + x];
        dst[3 * x + 1] = line[bytesPerLine + x];
        dst[3 * x + 2] = line[x];
      }
    }
    return image;
  }

  Palette palette;
  if (indexed8) {
    size_t at = bytes.size() - kEndPaletteSize;
    if (version >= 5 && bytes.size() >= kHeaderSize + kEndPaletteSize && bytes[at] == 0x0C) {
      palette.resize(256);
      for (int i = 0; i < 256; ++i)
        palette[i] = Rgb{bytes[at + 1 + 3 * i], bytes[at + 2 + 3 * i], bytes[at + 3 + 3 * i]};
    } else {
      palette = GreyPalette();  // 8-bit without a palette: grey levels
    }
  } else if (bpp == 1 && planes == 1) {
    palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  } else if (version == 3) {
    palette = VgaPalette16();  // "no palette information": the standard colours
  } else {
    palette = headerPalette;
  }

  Bitmap image = MakePaletted(width, height, palette);
  for (int y = 0; y < height; ++y) {
    stream.ReadLine(line);
    uint8_t* dst = image.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      uint8_t index;
      if (indexed8) {
        index = line[x];
      } else if (bpp == 1) {
        index = 0;
        for (int p = 0; p < planes; ++p)
          index |= static_cast<uint8_t>(((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p);
      } else if (bpp == 4) {
        index = (x & 1) ? line[x / 2] & 0x0F : line[x / 2] >> 4;
      } else {
        index = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
      }
      dst[x] = index;
    }
  }
  return image;
}

}  // namespace korvane::codecs
