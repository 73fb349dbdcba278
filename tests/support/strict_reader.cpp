/*
 * Reads a package's name table or a UMOD archive's directory and throws std::runtime_error at the
 * first thing that breaks the format. Each function uses one Cursor to check the fixed fields of
 * the header or trailer, then starts a second at the offset found there. Every read carries a
 * label that ends up in the error text.
 */
#include "support/strict_reader.h"

#include <stdexcept>

namespace korvane::test {

namespace {

// Byte is the one place that touches the buffer, so its bounds check covers all the other reads.
// The buffer is held by reference and must outlive the cursor.
class Cursor {
 public:
  Cursor(const std::vector<uint8_t>& bytes, size_t position) : bytes_(bytes), pos_(position) {}

  uint8_t Byte(const char* what) {
    if (pos_ >= bytes_.size()) Fail(std::string("the file ends inside ") + what);
    return bytes_[pos_++];
  }
  // Little-endian: C1 83 2A 9E gives 0x9E2A83C1. Assembling in unsigned keeps the top byte's shift
  // out of the sign bit.
  int32_t Int32(const char* what) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte(what)) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Byte 0: sign 0x80, "more" 0x40, 6 bits; bytes 1-3: "more" 0x80, 7 bits; byte 4: 8 bits.
  int32_t Compact(const char* what) {
    uint8_t b = Byte(what);
    const bool negative = (b & 0x80) != 0;
    // Example: 64 01 is 0x24 | 1 << 6 = 100, and E4 01 is -100.
    int64_t magnitude = b & 0x3F;
    int shift = 6;
    bool more = (b & 0x40) != 0;
    for (int i = 1; more && i < 5; ++i) {
      b = Byte(what);
      // By the fifth byte shift is 27, so its 8 bits can reach bit 34; hence the 64-bit magnitude
      // and the range check below.
      if (i == 4) {
        magnitude |= static_cast<int64_t>(b) << shift;
        more = false;
      } else {
        magnitude |= static_cast<int64_t>(b & 0x7F) << shift;
        more = (b & 0x80) != 0;
        shift += 7;
      }
    }
    if (magnitude > 0x7FFFFFFF) Fail(std::string("a compact index out of range in ") + what);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
  }
  // A sized string: compact length L >= 1, L bytes, the last (and only that one) 0.
  std::string Text(const char* what, int32_t maxLength) {
    const size_t start = pos_;
    const int32_t length = Compact(what);
    // The length counts the terminator: "None" has length 5 and an empty string 1.
    if (length < 1 || length > maxLength)
      Fail(std::string("length ") + std::to_string(length) + " of " + what + " at " +
           std::to_string(start));
    std::string text;
    for (int32_t i = 0; i + 1 < length; ++i) {
      const uint8_t c = Byte(what);
      if (c == 0)
        Fail(std::string(what) + " at " + std::to_string(start) + " holds a 0 byte before its end");
      text += static_cast<char>(c);
    }
    if (Byte(what) != 0)
      Fail(std::string(what) + " at " + std::to_string(start) + " is not null-terminated");
    return text;
  }
  size_t Position() const { return pos_; }
  [[noreturn]] void Fail(const std::string& message) const {
    throw std::runtime_error("strict reader: " + message);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
};

}  // namespace

std::vector<StrictName> StrictPackageNames(const std::vector<uint8_t>& file) {
  Cursor header(file, 0);
  if (static_cast<uint32_t>(header.Int32("the header")) != 0x9E2A83C1u)
    header.Fail("not a package");
  // The version is the low 16 bits of this field; the upper half is ignored.
  if ((header.Int32("the header") & 0xFFFF) < 64) header.Fail("a version without sized names");
  header.Int32("the header");
  const int32_t count = header.Int32("the header"), offset = header.Int32("the header");
  // An offset equal to the file size passes here, which suits an empty table; with names to read,
  // the first Byte throws.
  if (count < 0 || offset < 0 || static_cast<size_t>(offset) > file.size())
    header.Fail("a bad name table position");
  Cursor r(file, static_cast<size_t>(offset));
  std::vector<StrictName> names;
  for (int32_t i = 0; i < count; ++i) {
    StrictName n;
    // 64 includes the terminator, so a name has at most 63 characters.
    n.Name = r.Text("a name", 64);
    n.Flags = static_cast<uint32_t>(r.Int32("a name's flags"));
    names.push_back(std::move(n));
  }
  return names;
}

std::vector<StrictUmodEntry> StrictUmodDirectory(const std::vector<uint8_t>& file) {
  // Checked before the subtraction, which would wrap around in size_t for a shorter file.
  if (file.size() < 20) throw std::runtime_error("strict reader: no UMOD trailer");
  const size_t trailer = file.size() - 20;
  Cursor t(file, trailer);
  if (static_cast<uint32_t>(t.Int32("the trailer")) != 0x9FE3C5A3u) t.Fail("no UMOD signature");
  const int32_t table = t.Int32("the trailer");
  if (table < 0 || static_cast<size_t>(table) > trailer) t.Fail("a directory outside the file");
  if (t.Int32("the trailer") != static_cast<int32_t>(file.size()))
    t.Fail("a wrong file size in the trailer");
  Cursor r(file, static_cast<size_t>(table));
  const int32_t count = r.Compact("the entry count");
  // Each entry takes at least 14 bytes, so a count above the bytes before the trailer cannot be
  // real.
  if (count < 0 || count > static_cast<int32_t>(trailer)) r.Fail("a bad entry count");
  std::vector<StrictUmodEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    StrictUmodEntry e;
    e.Name = r.Text("an entry name", 1 << 16);
    e.Offset = r.Int32("an entry");
    e.Size = r.Int32("an entry");
    e.Flags = r.Int32("an entry");
    // Added in 64 bits because two large int32 values would overflow. Data may end exactly where
    // the directory begins, but not past it.
    if (e.Offset < 0 || e.Size < 0 || static_cast<int64_t>(e.Offset) + e.Size > table)
      r.Fail("the data of \"" + e.Name + "\" lies outside the archive's data");
    entries.push_back(std::move(e));
  }
  // Catches both stray bytes after the last entry and entries that ran on into the trailer.
  if (r.Position() != trailer) r.Fail("the directory does not end at the trailer");
  return entries;
}

}  // namespace korvane::test
