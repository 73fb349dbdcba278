// TIFF through libtiff, read from memory: the first page. Palette and grey strips of up to 8
// bits stay 8-bit; everything else goes through libtiff's RGBA reader to 24-bit BGR.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/codec_libraries.h"
#include "image/codecs.h"

namespace korvane::codecs {

namespace {

// 256 MiB, applied to each single allocation inside libtiff and not to their sum.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{256} << 20;

// Serves both as the client handle of the file callbacks and as the user pointer of the error
// handler. It does not own Bytes, and it must stay at one address while the TIFF is open.
struct TiffSource {
  std::span<const uint8_t> Bytes;
  uint64_t Position = 0;
  char Message[256] = {};
};

// Unlike the PNG callback, a short read is no error here: the count returned tells libtiff how
// much it got. With 100 bytes and Position 90, a request for 20 yields 10, and the next one 0.
extern "C" tmsize_t ReadTiff(thandle_t handle, void* out, tmsize_t count) {
  auto* src = static_cast<TiffSource*>(handle);
  if (count <= 0 || src->Position >= src->Bytes.size()) return 0;
  uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), src->Bytes.size() - src->Position);
  std::memcpy(out, src->Bytes.data() + src->Position, n);
  src->Position += n;
  return static_cast<tmsize_t>(n);
}

// Sources are opened for reading only, so a write is refused.
extern "C" tmsize_t WriteTiff(thandle_t, void*, tmsize_t) {
  return -1;
}

extern "C" toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  auto* src = static_cast<TiffSource*>(handle);
  // SEEK_SET falls through to base 0. Offsets are unsigned, and a negative one works by wrapping:
  // -4 from the end of 100 bytes gives 96.
  uint64_t base = whence == SEEK_CUR ? src->Position : whence == SEEK_END ? src->Bytes.size() : 0;
  src->Position = base + offset;  // past the end is allowed; reads there give nothing
  return src->Position;
}

// The handle is a local object of the caller, so closing frees nothing. Writing uses this callback
// as well.
extern "C" int CloseTiff(thandle_t) {
  return 0;
}

extern "C" toff_t SizeTiff(thandle_t handle) {
  return static_cast<TiffSource*>(handle)->Bytes.size();
}

// The bytes are already in memory: hand them over as the "mapped file". libtiff only reads
// mapped memory (it copies before any in-place work), and its unmapped path misreads some
// uncompressed tiles.
extern "C" int MapTiff(thandle_t handle, void** base, toff_t* size) {
  auto* src = static_cast<TiffSource*>(handle);
  *base = const_cast<uint8_t*>(src->Bytes.data());
  *size = src->Bytes.size();
  // Nonzero tells libtiff that the mapping succeeded, so it takes its data from *base; SinkMap
  // gives the opposite answer.
  return 1;
}

extern "C" void UnmapTiff(thandle_t, void*, toff_t) {}

// Keeps the first error: later ones are usually its consequences.
extern "C" int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* src = static_cast<TiffSource*>(user);
  if (src->Message[0] == '\0') std::vsnprintf(src->Message, sizeof src->Message, format, args);
  // Nonzero marks the error as handled, which keeps libtiff from passing it on to its process-wide
  // handlers.
  return 1;
}

extern "C" int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// Some callers fail on their own checks, when libtiff has reported nothing; the general text
// covers those.
[[noreturn]] void Fail(const TiffSource& src) {
  throw ImageError(std::string("Damaged TIFF file: ") +
                   (src.Message[0] ? src.Message : "the picture cannot be read"));
}

// Palette and grey pictures stored in strips, one sample of 1, 2, 4 or 8 bits per pixel.
Bitmap ReadIndexed(const TiffLibrary& lib, TIFF* tif, TiffSource& src, int w, int h, uint16_t bits,
                   uint16_t photometric) {
  Palette palette(256);
  if (photometric == PHOTOMETRIC_PALETTE) {
    // The three arrays belong to libtiff: they hold 1 << bits entries each, must not be freed here
    // and are valid only while tif is open.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!lib.GetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) Fail(src);
    const int count = 1 << bits;
    // Some old writers store 8-bit values in the 16-bit colour map.
    bool eightBit = true;
    for (int i = 0; i < count; ++i)
      if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
    // The choice is made for the whole map, so one value above 255 marks it as 16-bit. Then 0x8000
    // becomes 128; in an 8-bit map 128 is kept as it is.
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < count; ++i)
      palette[i] =
          Rgb{static_cast<uint8_t>(red[i] >> shift), static_cast<uint8_t>(green[i] >> shift),
              static_cast<uint8_t>(blue[i] >> shift)};
  } else {
    palette = GreyPalette();
  }
  const tmsize_t lineSize = lib.ScanlineSize(tif);
  // Guarantees that line[bit / 8] below stays inside the buffer: 10 pixels of 4 bits need (40 + 7)
  // / 8 = 5 bytes.
  if (lineSize <= 0 || static_cast<uint64_t>(lineSize) < (static_cast<uint64_t>(w) * bits + 7) / 8)
    Fail(src);
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  Bitmap image = MakePaletted(w, h, palette);
  const unsigned levels = (1u << bits) - 1;
  for (int y = 0; y < h; ++y) {
    // Rows are asked for in ascending order, which compressed strips need because they decode
    // sequentially.
    if (lib.ReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) Fail(src);
    uint8_t* dst = image.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint64_t bit = static_cast<uint64_t>(x) * bits;
      // Pixels are packed from the high bit down. For 2-bit pixels and x = 5, bit is 10, so the
      // value lies in byte 1 and is shifted right by 8 - 2 - 2 = 4.
      unsigned v = (line[bit / 8] >> (8 - bits - bit % 8)) & levels;
      if (photometric != PHOTOMETRIC_PALETTE) {
        // Inverted before scaling, while v still runs from 0 to levels; a stored 0 thus ends as
        // 255. Palette indices skip both steps.
        if (photometric == PHOTOMETRIC_MINISWHITE) v = levels - v;
        // Adding levels / 2 rounds to nearest: 2-bit 1 gives (255 + 1) / 3 = 85, 4-bit 7 gives
        // 1792 / 15 = 119, and 8-bit values are unchanged.
        v = (v * 255 + levels / 2) / levels;  // grey levels over the whole ramp
      }
      dst[x] = static_cast<uint8_t>(v);
    }
  }
  return image;
}

// libtiff reads a strip that runs past the end of the file as far as it goes and leaves the
// rest of the picture grey (and clamps a single strip's size to the file first), so every
// strip or tile must lie wholly inside the bytes, and an uncompressed one hold all its rows.
bool EndsEarly(const TiffLibrary& lib, TIFF* tif, uint64_t fileSize, uint32_t height) {
  const bool tiled = lib.IsTiled(tif);
  const uint32_t count = tiled ? lib.NumberOfTiles(tif) : lib.NumberOfStrips(tif);
  uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
  lib.GetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  lib.GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  uint32_t rowsPerStrip = height;
  lib.GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // The default for a missing tag is the largest 32-bit number, meaning one strip for everything.
  // Clamping it to the height keeps the rounding-up sum below from overflowing; height 100 with 32
  // rows per strip gives 4 strips.
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(height, 1));
  const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
  for (uint32_t i = 0; i < count; ++i) {
    int error = 0;
    const uint64_t offset = lib.GetStrileOffsetWithErr(tif, i, &error);
    const uint64_t size = lib.GetStrileByteCountWithErr(tif, i, &error);
    // Testing offset first keeps fileSize - offset from wrapping. In a file of 1000 bytes, a strip
    // at 900 with 200 bytes fails because only 100 remain.
    if (error || offset > fileSize || size > fileSize - offset) return true;
    // The byte count of compressed data does not tell how many rows it holds, so only its place in
    // the file is checked.
    if (compression != COMPRESSION_NONE) continue;
    uint64_t needed = 0;
    if (tiled) {
      // Tiles at the right and bottom edges are stored at full size, so each needs the same number
      // of bytes.
      needed = static_cast<uint64_t>(lib.TileSize64(tif));
    } else {
      // With separate planes the strip numbers run on from one plane to the next: at 4 strips per
      // plane, strip 5 is number 1 of the second plane.
      const uint32_t strip =
          planar == PLANARCONFIG_SEPARATE && stripsPerPlane ? i % stripsPerPlane : i;
      const uint64_t first = static_cast<uint64_t>(strip) * rowsPerStrip;
      if (first >= height) continue;
      // The last strip may be shorter: at height 100 and 32 rows per strip, strip 3 starts at row
      // 96 and needs only 4 rows.
      needed = lib.VStripSize64(
          tif, static_cast<uint32_t>(std::min<uint64_t>(rowsPerStrip, height - first)));
    }
    if (size < needed) return true;
  }
  return false;
}

}  // namespace

Bitmap DecodeTiff(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  // The number after the byte-order mark is 42 for classic TIFF and 43 for BigTIFF, stored in the
  // order the mark announces.
  const bool little = bytes.size() >= 4 && bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 &&
                      (bytes[2] == 42 || bytes[2] == 43);
  const bool big = bytes.size() >= 4 && bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                   (bytes[3] == 42 || bytes[3] == 43);
  if (!little && !big) throw ImageError("Not a TIFF file");

  const TiffLibrary& lib = Tiff();
  // Declared before options and tif so that it is destroyed after them: Close may still use the
  // callbacks, which reach into src.
  TiffSource src;
  src.Bytes = bytes;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(lib.OpenOptionsAlloc(),
                                                                       lib.OpenOptionsFree);
  if (!options) throw ImageError("Cannot start the TIFF reader");
  lib.OpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
  lib.OpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &src);
  lib.OpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, &src);
  TIFF* opened = lib.ClientOpenExt("picture", "r", &src, ReadTiff, WriteTiff, SeekTiff, CloseTiff,
                                   SizeTiff, MapTiff, UnmapTiff, options.get());
  if (!opened) Fail(src);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(opened, lib.Close);

  uint32_t width = 0, height = 0;
  if (!lib.GetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !lib.GetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
    Fail(src);
  CheckImageSize(width, height, "TIFF", limits);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  // Comes after the size check and before any pixels are decoded, so that a cut file is reported
  // as truncated and not returned partly grey.
  if (EndsEarly(lib, tif.get(), bytes.size(), height)) throw TruncatedImageError("TIFF");

  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  lib.GetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  lib.GetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (!lib.GetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = PHOTOMETRIC_MINISWHITE;
  const bool indexedKind = photometric == PHOTOMETRIC_PALETTE ||
                           photometric == PHOTOMETRIC_MINISBLACK ||
                           photometric == PHOTOMETRIC_MINISWHITE;
  // ReadIndexed works by scan lines, which libtiff does not offer for tiled pictures; those take
  // the RGBA route even when they are grey or paletted.
  if (indexedKind && samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
      !lib.IsTiled(tif.get()))
    return ReadIndexed(lib, tif.get(), src, w, h, bits, photometric);

  // RGBAImageOK requires a buffer of 1024 characters for its explanation.
  char reason[1024] = {};
  if (!lib.RGBAImageOK(tif.get(), reason))
    throw ImageError(std::string("Unsupported TIFF picture: ") + reason);
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  // The orientation puts the top row first, where libtiff's plain RGBA reader starts at the
  // bottom. The final 1 makes it stop at the first error instead of carrying on with a partial
  // picture.
  if (!lib.ReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
    Fail(src);
  Bitmap image(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y) {
    const uint32_t* p = raster.data() + static_cast<size_t>(y) * w;
    uint8_t* dst = image.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Each raster value holds red in its lowest byte and alpha in its highest: 0xFF102030 is
      // stored as blue 0x10, green 0x20, red 0x30, and the alpha is dropped.
      dst[3 * x] = static_cast<uint8_t>(TIFFGetB(p[x]));
      dst[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(p[x]));
      dst[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(p[x]));
    }
  }
  return image;
}

namespace {

// libtiff writes into this; it may seek back and read what it wrote (the directory).
struct TiffSink {
  std::vector<uint8_t> Bytes;
  uint64_t Position = 0;
  TiffSource Errors;  // only its message is used
};

extern "C" tmsize_t SinkRead(thandle_t handle, void* out, tmsize_t count) {
  auto* sink = static_cast<TiffSink*>(handle);
  if (count <= 0 || sink->Position >= sink->Bytes.size()) return 0;
  uint64_t n =
      std::min<uint64_t>(static_cast<uint64_t>(count), sink->Bytes.size() - sink->Position);
  std::memcpy(out, sink->Bytes.data() + sink->Position, n);
  sink->Position += n;
  return static_cast<tmsize_t>(n);
}

extern "C" tmsize_t SinkWrite(thandle_t handle, void* in, tmsize_t count) {
  auto* sink = static_cast<TiffSink*>(handle);
  if (count <= 0) return 0;
  const uint64_t end = sink->Position + static_cast<uint64_t>(count);
  // Writes may overwrite, extend or do both. With 10 bytes and Position 8, writing 4 grows the
  // vector to 12; a gap left by an earlier seek is filled with zeros.
  if (end > sink->Bytes.size()) sink->Bytes.resize(end);
  std::memcpy(sink->Bytes.data() + sink->Position, in, static_cast<size_t>(count));
  sink->Position = end;
  return count;
}

extern "C" toff_t SinkSeek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<TiffSink*>(handle);
  uint64_t base = whence == SEEK_CUR ? sink->Position : whence == SEEK_END ? sink->Bytes.size() : 0;
  sink->Position = base + offset;
  return sink->Position;
}

extern "C" toff_t SinkSize(thandle_t handle) {
  return static_cast<TiffSink*>(handle)->Bytes.size();
}

// Zero means no mapping, so libtiff goes through SinkRead and SinkSeek. A mapping could not hold
// anyway, as Bytes may move whenever it grows.
extern "C" int SinkMap(thandle_t, void**, toff_t*) {
  return 0;
}

}  // namespace

std::vector<uint8_t> EncodeTiff(const Bitmap& source) {
  Bitmap bitmap = source;
  // The conversion works on the copy, leaving source untouched. Afterwards only Bits8 and Bits24
  // remain, the two layouts handled below.
  if (bitmap.Format() != PixelFormat::Bits24 && bitmap.Format() != PixelFormat::Bits8)
    bitmap.SetFormat(PixelFormat::Bits8);
  const bool mapped = bitmap.Format() == PixelFormat::Bits8;
  const TiffLibrary& lib = Tiff();
  TiffSink sink;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(lib.OpenOptionsAlloc(),
                                                                       lib.OpenOptionsFree);
  lib.OpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, &sink.Errors);
  lib.OpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, &sink.Errors);
  TIFF* tif = lib.ClientOpenExt("picture", "w", &sink, SinkRead, SinkWrite, SinkSeek, CloseTiff,
                                SinkSize, SinkMap, UnmapTiff, options.get());
  if (!tif) throw ImageError("The TIFF picture cannot be written");
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, lib.Close);
  lib.SetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.Width()));
  lib.SetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.Height()));
  lib.SetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  lib.SetField(tif, TIFFTAG_SAMPLESPERPIXEL, mapped ? 1 : 3);
  lib.SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  lib.SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  lib.SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  lib.SetField(tif, TIFFTAG_PHOTOMETRIC, mapped ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  std::vector<uint16_t> red(256), green(256), blue(256);
  if (mapped) {
    for (size_t i = 0; i < 256; ++i) {
      const Rgb c = bitmap.Colors()[i];
      // 257 spreads 0 to 255 over the full 16-bit range: 255 becomes 65535 and 128 becomes 0x8080,
      // which ReadIndexed shifts back to 128. Any nonzero level exceeds 255, so that reader does
      // not take the map for an 8-bit one.
      red[i] = static_cast<uint16_t>(c.R * 257);
      green[i] = static_cast<uint16_t>(c.G * 257);
      blue[i] = static_cast<uint16_t>(c.B * 257);
    }
    lib.SetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // Zero lets libtiff choose. Its choice depends on the length of a row, so the width, bits and
  // samples must be set first.
  lib.SetField(tif, TIFFTAG_ROWSPERSTRIP, lib.DefaultStripSize(tif, 0));
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * (mapped ? 1 : 3));
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    if (mapped) {
      std::memcpy(row.data(), in, row.size());
    } else {
      for (size_t x = 0; x < static_cast<size_t>(bitmap.Width()); ++x) {
        row[3 * x] = in[3 * x + 2];  // rows hold blue, green, red
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
      }
    }
    if (lib.WriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0)
      throw ImageError(std::string("The TIFF picture cannot be written: ") + sink.Errors.Message);
  }
  // Close writes what is still buffered and the directory into sink, so Bytes is complete only
  // after this. It returns no status; a failure shows only in the message that the handler stored,
  // hence the test that follows.
  guard.reset();
  if (sink.Errors.Message[0] != '\0')
    throw ImageError(std::string("The TIFF picture cannot be written: ") + sink.Errors.Message);
  return std::move(sink.Bytes);
}

}  // namespace korvane::codecs
