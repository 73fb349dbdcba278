// PNG through libpng. Reading: palettized pictures stay 8-bit with their palette (1, 2 and
// 4-bit indices widened to bytes), grey becomes 8-bit with a grey palette, the rest 24-bit
// BGR; 16-bit samples are cut to 8 and alpha is dropped. Writing: 8-bit paletted or 24-bit RGB.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/codec_libraries.h"
#include "image/codecs.h"

namespace korvane::codecs {

namespace {

// The part shared by reading and writing, registered with libpng as the error pointer. It is
// passed as a PngState* on creation because OnPngError casts the void* back to exactly that type.
struct PngState {
  const PngLibrary* Lib = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // A fixed buffer inside the caller's object, so the text needs no allocation and survives the
  // jump out of libpng.
  char Message[256] = {};
  bool Truncated = false;
};

// libpng requires that an error handler never return. The message is copied first, since it may
// lie in a stack frame that the jump discards; the jump then lands at the setjmp in ReadPng or
// WritePng, which returns false.
extern "C" void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(Png().get_error_ptr(png));
  std::snprintf(state->Message, sizeof state->Message, "%s", message ? message : "unknown error");
  Png().longjmp(png, 1);
}

// Passing no handler would make libpng print its warnings to stderr.
extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// ---- reading ----

struct PngReader : PngState {
  std::span<const uint8_t> Bytes;
  ImageLimits Limits;
  // Never exceeds Bytes.size(), which keeps the subtraction in ReadPngBytes from wrapping round.
  size_t Position = 0;
  Bitmap Image;
  // Held here and not as a local of ReadPng, because a longjmp out of read_image would skip a
  // local's destructor.
  std::vector<png_bytep> Rows;

  // Also covers the early exits of DecodePng: Png or Info may still be null if creating them
  // failed, and CheckImageSize may throw halfway.
  ~PngReader() {
    if (Lib) Lib->destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

extern "C" void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<PngReader*>(Png().get_io_ptr(png));
  // libpng expects exactly count bytes, so a short read has to be an error. With 100 bytes and
  // Position 96, a request for 8 exceeds the 4 left. Truncated is set before the jump so that
  // DecodePng can tell a cut file from a damaged one.
  if (count > reader->Bytes.size() - reader->Position) {
    reader->Truncated = true;
    Png().error(png, "truncated");
  }
  std::memcpy(out, reader->Bytes.data() + reader->Position, count);
  reader->Position += count;
}

// Only *reader is used after a jump back here.
bool ReadPng(PngReader* reader) {
  const PngLibrary& lib = *reader->Lib;
  png_structp png = reader->Png;
  png_infop info = reader->Info;
  // Must precede the other libpng calls here, as their errors jump to this point.
  if (setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) return false;
  lib.set_read_fn(png, reader, ReadPngBytes);
  lib.read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  lib.get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  // Checked before the bitmap is allocated, as the header alone decides its size.
  CheckImageSize(width, height, "PNG", reader->Limits);

  const bool paletted = colourType == PNG_COLOR_TYPE_PALETTE;
  // A palette picture has the colour bit set too, so paletted and grey are never both true.
  const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
  if (paletted) {
    // Packing only spreads the indices out, so index 3 stays 3. The grey expansion below also
    // scales: 2-bit grey 2 becomes 170.
    if (bitDepth < 8) lib.set_packing(png);
  } else {
    if (bitDepth == 16) lib.set_strip_16(png);
    if (grey && bitDepth < 8) lib.set_expand_gray_1_2_4_to_8(png);
    if (colourType & PNG_COLOR_MASK_ALPHA) lib.set_strip_alpha(png);
    if (!grey) lib.set_bgr(png);
  }
  lib.set_interlace_handling(png);
  // Applies the transforms chosen above, so that get_rowbytes reports the converted row. Interlace
  // handling has to be requested before it.
  lib.read_update_info(png, info);

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const size_t bytesPerPixel = paletted || grey ? 1 : 3;
  // read_image writes straight into the bitmap's rows, so a longer row would overrun them. A
  // 5-pixel colour row must be 15 bytes.
  if (lib.get_rowbytes(png, info) != static_cast<size_t>(w) * bytesPerPixel)
    lib.error(png, "unexpected row layout");
  if (paletted) {
    png_colorp entries = nullptr;
    int count = 0;
    lib.get_PLTE(png, info, &entries, &count);
    Palette palette;
    for (int i = 0; i < count && i < 256; ++i)
      palette.push_back(Rgb{entries[i].red, entries[i].green, entries[i].blue});
    reader->Image = MakePaletted(w, h, palette);
  } else if (grey) {
    reader->Image = MakePaletted(w, h, GreyPalette());
  } else {
    reader->Image = Bitmap(w, h, PixelFormat::Bits24);
  }
  reader->Rows.resize(static_cast<size_t>(h));
  // These pointers lead into Image, which must not be replaced or resized until read_image has
  // finished.
  for (int y = 0; y < h; ++y) reader->Rows[y] = reader->Image.ScanLine(y);
  lib.read_image(png, reader->Rows.data());
  // What follows the pixels (text, time) is not needed; a file cut after them still reads.
  return true;
}

// ---- writing ----

struct PngWriter : PngState {
  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> Row;

  ~PngWriter() {
    if (Lib) Lib->destroy_write_struct(&Png, Info ? &Info : nullptr);
  }
};

extern "C" void WritePngBytes(png_structp png, png_bytep data, size_t count) {
  auto* writer = static_cast<PngWriter*>(Png().get_io_ptr(png));
  writer->Bytes.insert(writer->Bytes.end(), data, data + count);
}

// Output goes to memory, so there is nothing to flush. A null here would select libpng's default,
// which treats the io pointer as a FILE.
extern "C" void FlushPng(png_structp) {}

bool WritePng(PngWriter* writer, const Bitmap& bitmap, int transparentIndex, PngEffort effort) {
  const PngLibrary& lib = *writer->Lib;
  png_structp png = writer->Png;
  png_infop info = writer->Info;
  if (setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) return false;
  lib.set_write_fn(png, writer, WritePngBytes, FlushPng);
  if (effort == PngEffort::Fast) {
    // zlib's fastest level and one row filter: trying every filter on every row and searching
    // hard for matches is most of a picture's writing time.
    lib.set_compression_level(png, 1);
    // Neighbouring palette indices need not be similar colours, so differences between rows would
    // gain little there; the Up filter stores each colour byte's difference from the row above.
    lib.set_filter(png, PNG_FILTER_TYPE_BASE,
                   bitmap.IsPaletted() ? PNG_FILTER_NONE : PNG_FILTER_UP);
  } else if (effort == PngEffort::Quick) {
    // zlib's fast matcher with a longer search than level 1; the row filters as for Small.
    lib.set_compression_level(png, 2);
  }
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  const bool paletted = bitmap.IsPaletted();
  lib.set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  if (paletted) {
    // Every index used must have an entry, or readers refuse the file.
    int used = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) used = std::max(used, static_cast<int>(bitmap.Index(x, y)) + 1);
    // With 3 colours and a highest index of 9, used is 10 and entries 3 to 9 are filled with
    // Rgb{}. The clamp keeps to the 1 to 256 entries that PNG allows.
    size_t count = std::clamp<size_t>(std::max<size_t>(bitmap.Colors().size(), used), 1, 256);
    entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
      Rgb c = i < bitmap.Colors().size() ? bitmap.Colors()[i] : Rgb{};
      entries[i] = png_color{c.R, c.G, c.B};
    }
    lib.set_PLTE(png, info, entries.data(), static_cast<int>(count));
    // A negative index means no transparency, and one beyond the palette is ignored. Index 2 gives
    // the list 255, 255, 0.
    if (transparentIndex >= 0 && static_cast<size_t>(transparentIndex) < count) {
      // Entries after the last one listed stay opaque.
      std::vector<png_byte> alpha(static_cast<size_t>(transparentIndex) + 1, 255);
      alpha[static_cast<size_t>(transparentIndex)] = 0;
      lib.set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
  }
  lib.write_info(png, info);
  if (!paletted) lib.set_bgr(png);
  writer->Row.resize(static_cast<size_t>(w) * (paletted ? 1 : 3));
  for (int y = 0; y < h; ++y) {
    // 8-bit and 24-bit rows already have the layout Row needs. Other paletted formats are widened
    // to one byte per pixel through Index, since the header always declares 8 bits.
    if (bitmap.Format() == PixelFormat::Bits8 || !paletted) {
      std::memcpy(writer->Row.data(), bitmap.ScanLine(y), writer->Row.size());
    } else {
      for (int x = 0; x < w; ++x) writer->Row[x] = bitmap.Index(x, y);
    }
    lib.write_row(png, writer->Row.data());
  }
  lib.write_end(png, info);
  return true;
}

}  // namespace

Bitmap DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  const PngLibrary& lib = Png();
  // The length test comes first because sig_cmp reads 8 bytes. Position remains 0, so libpng reads
  // the signature again itself.
  if (bytes.size() < 8 || lib.sig_cmp(bytes.data(), 0, 8) != 0) throw ImageError("Not a PNG file");
  PngReader reader;
  reader.Lib = &lib;
  reader.Bytes = bytes;
  reader.Limits = limits;
  // libpng compares this header version with the loaded library and returns null if they are
  // incompatible.
  reader.Png = lib.create_read_struct(PNG_LIBPNG_VER_STRING, static_cast<PngState*>(&reader),
                                      OnPngError, OnPngWarning);
  if (!reader.Png) throw ImageError("Cannot start the PNG reader");
  reader.Info = lib.create_info_struct(reader.Png);
  if (!reader.Info) throw ImageError("Cannot start the PNG reader");
  if (!ReadPng(&reader)) {
    if (reader.Truncated) throw TruncatedImageError("PNG");
    throw ImageError(std::string("Damaged PNG file: ") + reader.Message);
  }
  // A member is not moved implicitly on return; without std::move the whole bitmap would be
  // copied.
  return std::move(reader.Image);
}

std::vector<uint8_t> EncodePng(const Bitmap& bitmap, int transparentIndex, PngEffort effort) {
  if (bitmap.Empty()) throw ImageError("Cannot write an empty picture");
  const PngLibrary& lib = Png();
  PngWriter writer;
  writer.Lib = &lib;
  writer.Png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, static_cast<PngState*>(&writer),
                                       OnPngError, OnPngWarning);
  if (!writer.Png) throw ImageError("Cannot start the PNG writer");
  writer.Info = lib.create_info_struct(writer.Png);
  if (!writer.Info) throw ImageError("Cannot start the PNG writer");
  if (!WritePng(&writer, bitmap, transparentIndex, effort))
    throw ImageError(std::string("Cannot write PNG: ") + writer.Message);
  return std::move(writer.Bytes);
}

}  // namespace korvane::codecs
