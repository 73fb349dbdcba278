/*
 * Converts signed 32-bit integers to and from a variable-length form, and reads length-prefixed
 * text with it. The first byte holds the sign, a continuation bit and six bits of the magnitude;
 * later bytes add higher bits. One template decodes for both the stream and the buffer reader, and
 * the writer uses the buffer reader to check its own output.
 */
#include "unrealpackage/compact_index.h"

#include <stdexcept>

namespace korvane {

namespace {

// Shared by both read forms: next() yields one byte or throws.
template <typename NextByte>
int32_t DecodeCompactIndex(NextByte next) {
  uint8_t b0 = next();
  bool negative = (b0 & 0x80) != 0;
  uint32_t magnitude = b0 & 0x3F;
  if (b0 & 0x40) {
    uint8_t b1 = next();
    // Six bits came from the first byte, so this group starts at bit 6 and the next ones at 13, 20
    // and 27.
    magnitude |= static_cast<uint32_t>(b1 & 0x7F) << 6;
    if (b1 & 0x80) {
      uint8_t b2 = next();
      magnitude |= static_cast<uint32_t>(b2 & 0x7F) << 13;
      if (b2 & 0x80) {
        uint8_t b3 = next();
        magnitude |= static_cast<uint32_t>(b3 & 0x7F) << 20;
        if (b3 & 0x80) {
          uint8_t b4 = next();
          // Accumulated in 32 bits: the top three bits of the fifth byte fall off.
          magnitude |= static_cast<uint32_t>(b4) << 27;
        }
      }
    }
  }
  // Negating unsigned avoids signed overflow: a magnitude of 0x80000000 gives the smallest
  // int32_t.
  uint32_t value = negative ? 0u - magnitude : magnitude;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ReadCompactIndex(ByteReader& stream) {
  return DecodeCompactIndex([&stream] { return stream.ReadByte(); });
}

int32_t ReadCompactIndex(std::span<const uint8_t> buffer, size_t& position) {
  return DecodeCompactIndex([&] {
    if (position >= buffer.size()) throw ReadError(kStreamReadError);
    return buffer[position++];
  });
}

// For 300 the low six bits are 44 and the rest is 4, giving the bytes 0x6C 0x04; -300 gives 0xEC
// 0x04.
void WriteCompactIndex(ByteWriter& stream, int32_t value) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The stream may already hold data, so the check below starts reading here.
  size_t start = stream.Size();
  uint8_t b0 = static_cast<uint8_t>((value < 0 ? 0x80 : 0) | (magnitude & 0x3F));
  magnitude >>= 6;
  if (magnitude == 0) {
    stream.WriteByte(b0);
  } else {
    stream.WriteByte(static_cast<uint8_t>(b0 | 0x40));
    for (int i = 0; i < 3 && magnitude != 0; ++i) {
      uint8_t b = static_cast<uint8_t>(magnitude & 0x7F);
      magnitude >>= 7;
      stream.WriteByte(magnitude != 0 ? static_cast<uint8_t>(b | 0x80) : b);
    }
    // After 6 + 3 * 7 = 27 bits at most five remain, so the fifth byte needs no continuation bit.
    if (magnitude != 0) stream.WriteByte(static_cast<uint8_t>(magnitude));
  }
  // The writer's self-check: what was written must read back as the value.
  size_t position = start;
  std::span<const uint8_t> written(stream.Bytes().data(), stream.Size());
  int32_t check = ReadCompactIndex(written, position);
  if (check != value || position != stream.Size())
    throw std::logic_error("IDX salvado incorrectamente");
}

std::string ReadSizedString(ByteReader& stream) {
  int32_t length = ReadCompactIndex(stream);
  if (length < 0) throw ReadError(kStreamReadError);
  if (length == 0) return {};
  auto bytes = stream.ReadSpan(static_cast<size_t>(length));
  // The length is at least 1 here, so dropping the terminator cannot wrap below zero.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 1);
}

std::string ReadNameEntry(ByteReader& stream, uint16_t version) {
  if (version < 64) return stream.ReadCString();
  return ReadSizedString(stream);
}

}  // namespace korvane
