// The one bounded reader every binary format uses: little-endian primitive reads over a
// buffer the reader does not own. Every read is checked; a read past the end throws
// ReadError, and counts taken from a file are checked with Require() before anything is
// allocated for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of every read past the end, as the stream classes of the original platform
// worded it.
inline constexpr const char* kStreamReadError = "Stream read error";

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes)
      : data_(bytes.data()), size_(bytes.size()) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  // 0 after a seek past the end, never a wrapped-around count.
  size_t Remaining() const { return pos_ >= size_ ? 0 : size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  const uint8_t* Data() const { return data_; }

  // Moving past the end is allowed (as a file seek is); the next read then fails.
  void Seek(size_t position) { pos_ = position > size_ ? size_ + 1 : position; }
  void Skip(size_t count) {
    Require(count);
    pos_ += count;
  }

  // Throws unless count more bytes remain.
  void Require(size_t count) const {
    if (pos_ > size_ || count > size_ - pos_) throw ReadError(kStreamReadError);
  }
  // Throws unless count elements of elementSize bytes each can still be read: the check to
  // make before allocating for a count read from a file.
  void RequireElements(uint64_t count, uint64_t elementSize) const {
    if (pos_ > size_) throw ReadError(kStreamReadError);
    uint64_t left = size_ - pos_;
    if (elementSize != 0 && count > left / elementSize) throw ReadError(kStreamReadError);
  }

  uint8_t ReadByte() {
    Require(1);
    return data_[pos_++];
  }
  uint16_t ReadWord() {
    Require(2);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadWord()); }
  uint32_t ReadUInt32() {
    Require(4);
    uint32_t v = static_cast<uint32_t>(data_[pos_]) |
                 (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                 (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                 (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint64_t ReadUInt64() {
    uint64_t lo = ReadUInt32();
    uint64_t hi = ReadUInt32();
    return lo | (hi << 32);
  }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  float ReadFloat() {
    uint32_t bits = ReadUInt32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // Zero-fills destination, then reads count bytes into it.
  void ReadBuffer(void* destination, size_t count) {
    std::memset(destination, 0, count);
    Require(count);
    std::memcpy(destination, data_ + pos_, count);
    pos_ += count;
  }
  std::span<const uint8_t> ReadSpan(size_t count) {
    Require(count);
    std::span<const uint8_t> s(data_ + pos_, count);
    pos_ += count;
    return s;
  }
  std::vector<uint8_t> ReadBytes(size_t count) {
    auto s = ReadSpan(count);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // Bytes up to a 0 byte; the 0 is consumed and not part of the text.
  std::string ReadCString() {
    if (pos_ > size_) throw ReadError(kStreamReadError);
    const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (!end) throw ReadError(kStreamReadError);
    size_t len = static_cast<const uint8_t*>(end) - (data_ + pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len + 1;
    return s;
  }
  // Fixed-size text field; stops at the first 0 byte inside it.
  std::string ReadFixedString(size_t count) {
    auto s = ReadSpan(count);
    size_t len = 0;
    while (len < count && s[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(s.data()), len);
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

// Little-endian growable output buffer, the writers' counterpart of ByteReader.
class ByteWriter {
 public:
  void WriteByte(uint8_t v) { bytes_.push_back(v); }
  void WriteWord(uint16_t v) {
    WriteByte(static_cast<uint8_t>(v));
    WriteByte(static_cast<uint8_t>(v >> 8));
  }
  void WriteUInt32(uint32_t v) {
    for (int i = 0; i < 4; ++i) WriteByte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
  void WriteFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    WriteUInt32(bits);
  }
  void WriteBytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
  }
  void WriteBytes(std::span<const uint8_t> s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void WriteText(const std::string& s) { WriteBytes(s.data(), s.size()); }
  // Overwrites 4 bytes at an earlier position (table back-patching).
  void PatchUInt32(size_t position, uint32_t v) {
    if (position + 4 > bytes_.size())
      throw std::out_of_range("ByteWriter: patch outside the buffer");
    for (int i = 0; i < 4; ++i) bytes_[position + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void PatchInt32(size_t position, int32_t v) { PatchUInt32(position, static_cast<uint32_t>(v)); }

  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace korvane
