// GIF through giflib, read from memory: the first frame on its logical screen, 8-bit with
// its palette. Transparency is ignored; later frames are not read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/codec_libraries.h"
#include "image/codecs.h"

namespace korvane::codecs {

namespace {

// Sits above the LZW ceiling, so the size test in DecodeGif does not refuse a tightly packed but
// valid frame: 10 bytes left admit up to 40960 pixels.
constexpr uint64_t kMaxPixelsPerByte = 4096;

struct MemorySource {
  std::span<const uint8_t> Bytes;
  size_t Position = 0;
};

// Called by giflib whenever it wants data. Near the end it hands over what is left and returns the
// short count, which giflib reports as an error. Position never passes the size of Bytes, so the
// subtraction cannot wrap, and a negative count reads nothing.
extern "C" int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* src = static_cast<MemorySource*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(count, 0)), src->Bytes.size() - src->Position);
  std::memcpy(out, src->Bytes.data() + src->Position, n);
  src->Position += n;
  return static_cast<int>(n);
}

// Turns a giflib error code into the matching exception. DecodeGif calls it after giflib has
// returned, so the throw does not pass through the library's C frames.
[[noreturn]] void Fail(int code) {
  switch (code) {
    case D_GIF_ERR_NOT_GIF_FILE:
      throw ImageError("Not a GIF file");
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      throw TruncatedImageError("GIF");
    default: {
      const char* text = Gif().GifErrorString(code);
      throw ImageError(std::string("Damaged GIF file: ") + (text ? text : "unknown error"));
    }
  }
}

Palette ToPalette(const ColorMapObject* map) {
  Palette palette;
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    palette.push_back(Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return palette;
}

}  // namespace

Bitmap DecodeGif(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0)
    throw ImageError("Not a GIF file");
  const GifLibrary& lib = Gif();
  MemorySource source{bytes, 0};
  int error = 0;
  GifFileType* gif = lib.DGifOpen(&source, ReadGifBytes, &error);
  if (!gif) Fail(error);
  // Closes the file on every way out, including the throws below. It is set up after the null
  // test, so File is a real handle.
  struct Close {
    const GifLibrary& Lib;
    GifFileType* File;
    ~Close() { Lib.DGifCloseFile(File, nullptr); }
  } close{lib, gif};

  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (lib.DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) throw ImageError("The GIF file holds no picture");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (lib.DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
      // giflib reads strictly forward: the extension's sub-blocks must be drained up to the null
      // block, or the next record type would be read from the middle of them.
      while (block != nullptr)
        if (lib.DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (lib.DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
    throw ImageError("Invalid GIF frame size " + std::to_string(frame.Width) + "x" +
                     std::to_string(frame.Height));
  // The frame on its logical screen, grown where the frame sticks out of it.
  const int64_t screenW = std::max<int64_t>(gif->SWidth, int64_t{frame.Left} + frame.Width);
  // With a screen height of 80, a frame of 100 rows at Top 5 gives 105. The sums are 64-bit, so
  // they cannot overflow before CheckImageSize sees them.
  const int64_t screenH = std::max<int64_t>(gif->SHeight, int64_t{frame.Top} + frame.Height);
  CheckImageSize(screenW, screenH, "GIF", limits);

  // LZW gives at most about 2700 pixels per byte of data: a frame larger than the rest of the
  // file could hold is refused before anything is allocated for it.
  const uint64_t framePixels = static_cast<uint64_t>(frame.Width) * frame.Height;
  if (framePixels > (bytes.size() - source.Position) * kMaxPixelsPerByte)
    throw TruncatedImageError("GIF");

  // The frame's own colour map wins over the global one; with neither, indices are shown as grey
  // levels.
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  Bitmap image = MakePaletted(static_cast<int>(screenW), static_cast<int>(screenH),
                              map ? ToPalette(map) : GreyPalette());
  if (gif->SColorMap && gif->SBackGroundColor > 0)
    std::fill(image.Pixels().begin(), image.Pixels().end(),
              static_cast<uint8_t>(gif->SBackGroundColor & 0xFF));

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // The row number counts within the frame; Top and Left move it to its place on the screen, which
  // was made large enough above.
  auto readRow = [&](int row) {
    if (lib.DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Fail(gif->Error);
    std::memcpy(image.ScanLine(frame.Top + row) + frame.Left, line.data(), line.size());
  };
  // Interlaced rows are stored in four passes and must be fetched in that order, since each
  // DGifGetLine call yields the next stored row. For a height of 10 the order is 0, 8, then 4,
  // then 2, 6, then 1, 3, 5, 7, 9.
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < frame.Height; row += kStep[pass]) readRow(row);
  } else {
    for (int row = 0; row < frame.Height; ++row) readRow(row);
  }
  return image;
}

}  // namespace korvane::codecs
