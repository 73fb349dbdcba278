// Reads the animated PNGs and GIFs korvane-cli render writes, for the tests: the canvas, the
// loop count and every frame's rectangle and delay, each frame's pixels decoded by the
// program's own picture readers (an APNG frame is rebuilt as a PNG of its own, a GIF frame
// cut out as one). Test code only; it trusts nothing it reads and fails with a message.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"

namespace korvane::test {

// One picture of an animation as the file stores it: the rectangle it covers on the canvas and its
// own pixels, not composed with the frames before it. Disposal and blending are not recorded.
struct AnimationFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int DelayMs = 0;
  Bitmap Pixels;  // Width x Height
};

struct Animation {
  int Width = 0, Height = 0;
  // Stays -1 when the file has no acTL chunk or NETSCAPE2.0 block, which tells a missing loop
  // count from an endless one.
  int Loops = -1;  // 0: for ever
  std::vector<AnimationFrame> Frames;
};

namespace animation_detail {

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("animation: cut short");
  // The casts matter: a byte would otherwise be promoted to int, and shifting one of 0x80 or more
  // by 24 would reach the sign bit.
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("animation: cut short");
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
// GIF stores its numbers low byte first, PNG high byte first, hence the separate reader.
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("animation: cut short");
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The CRC-32 that PNG uses, worked bit by bit without a table: it starts from all ones and is
// inverted at the end, so empty input gives 0.
inline uint32_t Crc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// Appends a whole chunk: length, type, data, CRC. The length counts the data alone, so an IEND
// with no data takes 12 bytes, the first four zero.
inline void PutChunk(std::vector<uint8_t>& out, const std::string& type, const uint8_t* data,
                     size_t size) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(size >> s));
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + size);
  // The CRC covers type and data but not the length, so it is taken from out, where those two now
  // lie side by side.
  const uint32_t crc = Crc(out.data() + start, out.size() - start);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
}

}  // namespace animation_detail

// Every chunk's CRC is checked and the sequence numbers must run 0, 1, 2, ...
inline Animation ReadAnimatedPng(const std::vector<uint8_t>& bytes) {
  using namespace animation_detail;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw std::runtime_error("not a PNG");
  Animation a;
  std::vector<uint8_t> ihdr, plte;
  // fcTL and fdAT share one sequence while IDAT has no number: fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL
  // 3, and so on.
  uint32_t expectedSequence = 0, declaredFrames = 0;
  std::vector<uint8_t> data;  // the current frame's compressed pixels
  // Turns the gathered data into the last frame's pixels. It must run before a new frame is
  // pushed, because it writes to Frames.back(), and it empties data for the frame that follows.
  auto finish = [&] {
    if (a.Frames.empty() || data.empty()) return;
    AnimationFrame& f = a.Frames.back();
    // Bit depth, colour type and the rest come from the file's IHDR; width and height, its first
    // eight bytes, become the frame's, which may be smaller than the canvas. A width of 300 is
    // written 0, 0, 1, 44.
    std::vector<uint8_t> header = ihdr;
    for (int i = 0; i < 4; ++i) {
      header[static_cast<size_t>(i)] = static_cast<uint8_t>(f.Width >> (24 - 8 * i));
      header[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(f.Height >> (24 - 8 * i));
    }
    std::vector<uint8_t> png(kSignature, kSignature + 8);
    PutChunk(png, "IHDR", header.data(), header.size());
    if (!plte.empty()) PutChunk(png, "PLTE", plte.data(), plte.size());
    PutChunk(png, "IDAT", data.data(), data.size());
    PutChunk(png, "IEND", nullptr, 0);
    f.Pixels = DecodeImage(png, ImageFormat::Png);
    data.clear();
  };
  size_t at = 8;
  bool ended = false;
  while (at < bytes.size()) {
    const uint32_t size = U32(bytes, at);
    if (size > bytes.size() - at - 12) throw std::runtime_error("animation: chunk too long");
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const size_t body = at + 8;
    if (Crc(bytes.data() + at + 4, size + 4) != U32(bytes, body + size))
      throw std::runtime_error("animation: bad CRC in " + type);
    const std::vector<uint8_t> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(body + size));
    if (type == "IHDR") {
      ihdr = chunk;
      a.Width = static_cast<int>(U32(chunk, 0));
      a.Height = static_cast<int>(U32(chunk, 4));
    } else if (type == "PLTE") {
      plte = chunk;
    } else if (type == "acTL") {
      declaredFrames = U32(chunk, 0);
      a.Loops = static_cast<int>(U32(chunk, 4));
    } else if (type == "fcTL") {
      // A new fcTL is the sign that the previous frame's data is complete.
      finish();
      if (U32(chunk, 0) != expectedSequence++) throw std::runtime_error("animation: sequence");
      AnimationFrame f;
      f.Width = static_cast<int>(U32(chunk, 4));
      f.Height = static_cast<int>(U32(chunk, 8));
      f.Left = static_cast<int>(U32(chunk, 12));
      f.Top = static_cast<int>(U32(chunk, 16));
      // A zero denominator means hundredths of a second. The division drops the fraction: 1/30
      // gives 1000 / 30 = 33 ms.
      const int denominator = U16(chunk, 22) ? U16(chunk, 22) : 100;
      f.DelayMs = U16(chunk, 20) * 1000 / denominator;
      a.Frames.push_back(std::move(f));
    } else if (type == "IDAT") {
      data.insert(data.end(), chunk.begin(), chunk.end());
    } else if (type == "fdAT") {
      if (U32(chunk, 0) != expectedSequence++) throw std::runtime_error("animation: sequence");
      // The four bytes of sequence number are left out; what remains continues the compressed
      // stream just as IDAT data does.
      data.insert(data.end(), chunk.begin() + 4, chunk.end());
    } else if (type == "IEND") {
      ended = true;
    }
    at = body + size + 4;
  }
  // The last frame has no fcTL after it to complete it.
  finish();
  if (!ended) throw std::runtime_error("animation: no IEND");
  // A still PNG passes with 0 equal to 0 and comes back with no frames.
  if (declaredFrames != a.Frames.size()) throw std::runtime_error("animation: frame count");
  return a;
}

// A GIF's frames, each cut out of the file as a GIF of its own (its rectangle as the screen)
// and read by the program's GIF reader.
inline Animation ReadAnimatedGif(const std::vector<uint8_t>& bytes) {
  using namespace animation_detail;
  if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF89a", 6) != 0)
    throw std::runtime_error("not a GIF89a");
  Animation a;
  a.Width = Le16(bytes, 6);
  a.Height = Le16(bytes, 8);
  const uint8_t flags = bytes[10];
  size_t at = 13;
  // Three bytes a colour, 2 to the power of (low three bits + 1) colours: bits of 7 give 3 << 8 =
  // 768 bytes, bits of 0 give 6.
  const size_t tableSize = flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
  if (at + tableSize > bytes.size()) throw std::runtime_error("animation: cut short");
  const std::vector<uint8_t> table(bytes.begin() + 13,
                                   bytes.begin() + static_cast<std::ptrdiff_t>(13 + tableSize));
  at += tableSize;
  int delay = 0;
  // Steps over length-prefixed blocks and leaves p just past the zero byte that ends them. A
  // length running past the end is caught on the next turn.
  auto skipBlocks = [&](size_t& p) {
    while (true) {
      if (p >= bytes.size()) throw std::runtime_error("animation: cut short");
      const uint8_t n = bytes[p++];
      if (n == 0) return;
      p += n;
    }
  };
  while (at < bytes.size()) {
    const uint8_t kind = bytes[at++];
    if (kind == 0x3B) return a;
    if (kind == 0x21) {
      if (at >= bytes.size()) throw std::runtime_error("animation: cut short");
      const uint8_t label = bytes[at++];
      // at is on the block's size byte, with the flags after it and then the delay in hundredths
      // of a second: 7 becomes 70 ms.
      if (label == 0xF9) delay = Le16(bytes, at + 2) * 10;
      // After the 11-byte name come a size byte and an id byte, then the loop count, hence the
      // further 2 in the offset.
      if (label == 0xFF && at + 1 + 11 + 4 <= bytes.size() &&
          std::memcmp(bytes.data() + at + 1, "NETSCAPE2.0", 11) == 0)
        a.Loops = Le16(bytes, at + 1 + 11 + 2);
      skipBlocks(at);
    } else if (kind == 0x2C) {
      const size_t start = at - 1;
      AnimationFrame f;
      f.Left = Le16(bytes, at);
      f.Top = Le16(bytes, at + 2);
      f.Width = Le16(bytes, at + 4);
      f.Height = Le16(bytes, at + 6);
      if (at + 9 > bytes.size()) throw std::runtime_error("animation: cut short");
      // The cut-out GIF is given the global table alone, and the step to the pixel data below
      // counts on no table in between.
      if (bytes[at + 8] & 0x80) throw std::runtime_error("animation: a local colour table");
      at += 9 + 1;  // the descriptor, then the LZW code size
      skipBlocks(at);
      f.DelayMs = delay;
      std::vector<uint8_t> one(bytes.begin(), bytes.begin() + 6);
      one.push_back(static_cast<uint8_t>(f.Width));
      one.push_back(static_cast<uint8_t>(f.Width >> 8));
      one.push_back(static_cast<uint8_t>(f.Height));
      one.push_back(static_cast<uint8_t>(f.Height >> 8));
      // The flags, background index and aspect byte are kept as they are, since the flags state
      // the size of the table copied next.
      one.insert(one.end(), bytes.begin() + 10, bytes.begin() + 13);
      one.insert(one.end(), table.begin(), table.end());
      std::vector<uint8_t> image(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at));
      // Bytes 1 to 4, after the 0x2C separator, are left and top. The new screen is just the
      // frame's size, so the old offset would push the picture off it.
      image[1] = image[2] = image[3] = image[4] = 0;  // at the cut-out screen's corner
      one.insert(one.end(), image.begin(), image.end());
      one.push_back(0x3B);
      f.Pixels = DecodeImage(one, ImageFormat::Gif);
      a.Frames.push_back(std::move(f));
    } else {
      throw std::runtime_error("animation: unknown block");
    }
  }
  throw std::runtime_error("animation: no trailer");
}

}  // namespace korvane::test
