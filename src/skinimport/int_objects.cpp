/*
 * Turns the bytes of an INT file into the texture objects that its [Public] section declares.
 * DecodeIntText picks the encoding by the byte order mark and brings the text to 8 bits, and
 * ParseIntTextures then walks it line by line. Both work on memory alone, so INT files read out of
 * an archive take the same path as those ReadIntTextures loads from disk.
 */
#include "skinimport/int_objects.h"

#include <stdexcept>

#include "platform/files.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Code page 1252's characters 0x80-0x9F; 0 where it has none.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Below 0x80 and from 0xA0 to 0xFF the code page has the same values as Unicode; the rest is
// looked up in kHigh. For example 0x2122 stands at index 25 and becomes 0x80 + 25 = 0x99.
char FromCodePoint(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == u) return static_cast<char>(0x80 + i);
  return '?';
}

// A bad lead byte or a broken sequence costs one byte and gives one "?"; decoding resumes at the
// very next byte, so valid text after the damage is kept.
std::string FromUtf8(std::span<const uint8_t> b) {
  std::string out;
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b[i];
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    // This also refuses a sequence cut off by the end of the input, which keeps the reads of b[i +
    // k] below in range.
    if (extra < 0 || i + static_cast<size_t>(extra) >= b.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The shift leaves just the payload bits of the lead byte. For E2 82 AC, extra is 2 and the
    // mask 0x0F, so u goes 0x2, 0x82, 0x20AC, which is written as 0x80.
    char32_t u = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (b[i + k] & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += FromCodePoint(u);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string FromUtf16Le(std::span<const uint8_t> b) {
  std::string out;
  // An odd byte at the end has no partner and is dropped.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t u = static_cast<char32_t>(b[i] | (b[i + 1] << 8));
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
      i += 2;  // a pair: outside code page 1252 in any case
      // Any value outside the code page would do: FromCodePoint turns it into a single "?" for
      // both units.
      u = 0x10000;
    }
    out += FromCodePoint(u);
  }
  return out;
}

// Splits "Name=a.b,Class=Texture,Description="x, y"" at the commas outside quotes.
std::vector<std::string> Fields(const std::string& inner) {
  // Starts with one field, so empty input gives one empty string. The quotes stay in the fields;
  // Unquoted takes them off later.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : inner) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

std::string Unquoted(std::string value) {
  value = Trim(value);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string DecodeIntText(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return FromUtf8(bytes.subspan(3));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return FromUtf16Le(bytes.subspan(2));
  return std::string(bytes.begin(), bytes.end());
}

std::vector<IntObject> ParseIntTextures(const std::string& text) {
  std::vector<IntObject> out;
  bool inPublic = false;
  size_t start = 0;
  // The last line needs no line break: end becomes text.size() and start one more, which ends the
  // loop. A CR LF pair yields an extra empty line, skipped below.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // Any other section header switches this off again, and a later [Public] switches it back
      // on.
      inPublic = SameText(line, "[Public]");
      continue;
    }
    if (!inPublic) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || !SameText(Trim(std::string_view(line).substr(0, eq)), "Object"))
      continue;
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (value.size() < 2 || value.front() != '(' || value.back() != ')') continue;
    IntObject object;
    for (const std::string& field : Fields(value.substr(1, value.size() - 2))) {
      const size_t e = field.find('=');
      if (e == std::string::npos) continue;
      const std::string key = Trim(std::string_view(field).substr(0, e));
      // The field is split at its first "=" only, so a description may itself contain more of
      // them.
      const std::string v = Unquoted(field.substr(e + 1));
      if (SameText(key, "Name")) {
        // Only the first dot separates: "Pack.Group.Face" gives the package "Pack" and the name
        // "Group.Face".
        const size_t dot = v.find('.');
        object.Package = dot == std::string::npos ? std::string() : v.substr(0, dot);
        object.Name = dot == std::string::npos ? v : v.substr(dot + 1);
      } else if (SameText(key, "Class")) {
        object.Class = v;
      } else if (SameText(key, "Description")) {
        object.Description = v;
        // Tells a description that is present but empty from one that is missing.
        object.HasDescription = true;
      }
    }
    if (SameText(object.Class, "Texture") && !object.Name.empty()) out.push_back(std::move(object));
  }
  return out;
}

std::vector<IntObject> ReadIntTextures(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = files::ReadFileBytes(path, kMaxIntFileSize);
  } catch (const std::exception& e) {
    throw std::runtime_error("The INT file \"" + path + "\" cannot be read: " + e.what());
  }
  return ParseIntTextures(DecodeIntText(bytes));
}

}  // namespace korvane
