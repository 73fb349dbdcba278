#include "image/animated_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "image/codec_libraries.h"
#include "image/codecs.h"
#include "image/image_io.h"
#include "image/quantize.h"

namespace korvane {

namespace {

struct Rect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

void CheckFrames(const AnimatedPicture& picture) {
  if (picture.Frames.empty()) throw ImageError("An animation needs at least one frame");
  if (picture.Colours.empty() || picture.Colours.size() > 256)
    throw ImageError("An animation needs a palette of 1 to 256 colours");
  const Bitmap& first = picture.Frames.front();
  for (const Bitmap& frame : picture.Frames)
    if (frame.Empty() || frame.Format() != PixelFormat::Bits8 || frame.Width() != first.Width() ||
        frame.Height() != first.Height())
      throw ImageError("The frames of an animation must be 8-bit pictures of one size");
}

// The smallest rectangle holding every pixel that differs from the previous frame; one pixel
// when nothing changed (every frame must store something).
Rect ChangedRect(const Bitmap& previous, const Bitmap& frame) {
  int left = frame.Width(), right = -1, top = frame.Height(), bottom = -1;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      if (previous.Index(x, y) != frame.Index(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

Rect FrameRect(const AnimatedPicture& picture, size_t i) {
  const Bitmap& frame = picture.Frames[i];
  return i == 0 ? Rect{0, 0, frame.Width(), frame.Height()}
                : ChangedRect(picture.Frames[i - 1], frame);
}

Bitmap Crop(const Bitmap& frame, const Rect& r, const Palette& colours) {
  Bitmap out(r.Width, r.Height, PixelFormat::Bits8);
  out.Colors() = colours;
  out.Colors().resize(256);
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x) out.SetIndex(x, y, frame.Index(r.Left + x, r.Top + y));
  return out;
}

// ---- GIF ----

extern "C" int AppendGifBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + std::max(count, 0));
  return count;
}

struct GifWriter {
  const codecs::GifLibrary& Lib;
  GifFileType* File = nullptr;
  ColorMapObject* Map = nullptr;
  ~GifWriter() {
    if (File) Lib.EGifCloseFile(File, nullptr);
    if (Map) Lib.GifFreeMapObject(Map);
  }
  void Check(int result, const char* what) const {
    if (result != GIF_OK)
      throw ImageError(std::string("Cannot write the GIF (") + what +
                       "): " + (Lib.GifErrorString(File ? File->Error : 0) ?: "unknown error"));
  }
};

// ---- animated PNG ----

uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

struct PngChunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// The chunks of a PNG our own encoder wrote (so well formed; checked all the same).
std::vector<PngChunk> ChunksOf(const std::vector<uint8_t>& png) {
  std::vector<PngChunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t size =
        static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (size > png.size() - at - 12) throw ImageError("The PNG encoder wrote a damaged chunk");
    PngChunk chunk;
    chunk.Type.assign(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    chunk.Data.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      png.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
    chunks.push_back(std::move(chunk));
    at += 12 + size;
  }
  return chunks;
}

}  // namespace

AnimatedPicture PaletteAnimation(const std::vector<Bitmap>& frames, int delayMs) {
  if (frames.empty()) throw ImageError("An animation needs at least one frame");
  std::vector<const Bitmap*> all;
  for (const Bitmap& frame : frames) {
    if (frame.Width() != frames.front().Width() || frame.Height() != frames.front().Height())
      throw ImageError("The frames of an animation must be of one size");
    all.push_back(&frame);
  }
  AnimatedPicture picture;
  picture.DelayMs = delayMs;
  picture.Colours = OctreePalette(all, 256);
  for (const Bitmap& frame : frames)
    picture.Frames.push_back(MapToPalette(frame, picture.Colours, PixelFormat::Bits8));
  return picture;
}

std::vector<uint8_t> EncodeAnimatedGif(const AnimatedPicture& picture) {
  CheckFrames(picture);
  std::vector<uint8_t> bytes;
  GifWriter writer{codecs::Gif()};
  const codecs::GifLibrary& lib = writer.Lib;
  int error = 0;
  writer.File = lib.EGifOpen(&bytes, AppendGifBytes, &error);
  if (!writer.File)
    throw ImageError(std::string("Cannot write the GIF: ") +
                     (lib.GifErrorString(error) ?: "unknown error"));
  lib.EGifSetGifVersion(writer.File, true);
  // The colour table holds a power of two entries.
  int tableSize = 2;
  while (tableSize < static_cast<int>(picture.Colours.size())) tableSize *= 2;
  std::vector<GifColorType> colours(static_cast<size_t>(tableSize));
  for (size_t i = 0; i < picture.Colours.size(); ++i)
    colours[i] = {picture.Colours[i].R, picture.Colours[i].G, picture.Colours[i].B};
  writer.Map = lib.GifMakeMapObject(tableSize, colours.data());
  if (!writer.Map) throw ImageError("Cannot write the GIF: out of memory");
  const Bitmap& first = picture.Frames.front();
  int bits = 1;
  while ((1 << bits) < tableSize) ++bits;
  writer.Check(
      lib.EGifPutScreenDesc(writer.File, first.Width(), first.Height(), bits, 0, writer.Map),
      "screen");
  // Loop for ever.
  writer.Check(lib.EGifPutExtensionLeader(writer.File, APPLICATION_EXT_FUNC_CODE), "loop");
  writer.Check(lib.EGifPutExtensionBlock(writer.File, 11, "NETSCAPE2.0"), "loop");
  const uint8_t loop[3] = {1, 0, 0};
  writer.Check(lib.EGifPutExtensionBlock(writer.File, 3, loop), "loop");
  writer.Check(lib.EGifPutExtensionTrailer(writer.File), "loop");
  const int delay = std::max(2, (picture.DelayMs + 5) / 10);
  std::vector<GifPixelType> line;
  for (size_t i = 0; i < picture.Frames.size(); ++i) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = lib.EGifGCBToExtension(&control, extension);
    writer.Check(lib.EGifPutExtension(writer.File, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                                      extension),
                 "frame delay");
    const Rect r = FrameRect(picture, i);
    writer.Check(
        lib.EGifPutImageDesc(writer.File, r.Left, r.Top, r.Width, r.Height, false, nullptr),
        "frame");
    const Bitmap& frame = picture.Frames[i];
    line.resize(static_cast<size_t>(r.Width));
    for (int y = 0; y < r.Height; ++y) {
      for (int x = 0; x < r.Width; ++x)
        line[static_cast<size_t>(x)] = frame.Index(r.Left + x, r.Top + y);
      writer.Check(lib.EGifPutLine(writer.File, line.data(), r.Width), "pixels");
    }
  }
  GifFileType* file = writer.File;
  writer.File = nullptr;
  if (lib.EGifCloseFile(file, &error) != GIF_OK)
    throw ImageError(std::string("Cannot write the GIF: ") +
                     (lib.GifErrorString(error) ?: "unknown error"));
  return bytes;
}

std::vector<uint8_t> EncodeAnimatedPng(const AnimatedPicture& picture) {
  CheckFrames(picture);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint32_t sequence = 0;
  const uint16_t delay = static_cast<uint16_t>(std::clamp(picture.DelayMs, 1, 65535));
  for (size_t i = 0; i < picture.Frames.size(); ++i) {
    const Rect r = FrameRect(picture, i);
    const std::vector<PngChunk> chunks =
        ChunksOf(EncodePng(Crop(picture.Frames[i], r, picture.Colours)));
    if (i == 0) {
      for (const PngChunk& chunk : chunks)
        if (chunk.Type == "IHDR") {
          PutChunk(out, "IHDR", chunk.Data);
          std::vector<uint8_t> control;
          PutU32(control, static_cast<uint32_t>(picture.Frames.size()));
          PutU32(control, 0);  // loop for ever
          PutChunk(out, "acTL", control);
        } else if (chunk.Type == "PLTE") {
          PutChunk(out, "PLTE", chunk.Data);
        }
    }
    std::vector<uint8_t> control;
    PutU32(control, sequence++);
    PutU32(control, static_cast<uint32_t>(r.Width));
    PutU32(control, static_cast<uint32_t>(r.Height));
    PutU32(control, static_cast<uint32_t>(r.Left));
    PutU32(control, static_cast<uint32_t>(r.Top));
    PutU16(control, delay);
    PutU16(control, 1000);
    control.push_back(0);  // dispose: none, what the frame drew stays
    control.push_back(0);  // blend: source, the rectangle replaced
    PutChunk(out, "fcTL", control);
    for (const PngChunk& chunk : chunks) {
      if (chunk.Type != "IDAT") continue;
      if (i == 0) {
        PutChunk(out, "IDAT", chunk.Data);
      } else {
        std::vector<uint8_t> data;
        PutU32(data, sequence++);
        data.insert(data.end(), chunk.Data.begin(), chunk.Data.end());
        PutChunk(out, "fdAT", data);
      }
    }
  }
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace korvane
