// The object lines of a skin's INT file: which textures it declares and their descriptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct IntObject {
  std::string Package;  // before the first "." of Name
  std::string Name;     // after it
  std::string Class;
  std::string Description;
  bool HasDescription = false;
};

// INT files bigger than this are refused: a skin's holds a few hundred lines.
inline constexpr uint64_t kMaxIntFileSize = uint64_t{4} << 20;

// The text of an INT file as 8-bit text (code page 1252; characters it lacks become "?"),
// from plain 8-bit, UTF-8 with a byte order mark, or UTF-16LE with one.
std::string DecodeIntText(std::span<const uint8_t> bytes);

// Every "Object=(...)" line of the [Public] section whose Class is Texture, in file order.
// Keys and section names are matched ignoring case; the description may be quoted or not.
std::vector<IntObject> ParseIntTextures(const std::string& text);

// Reads and parses the file; throws std::runtime_error with a message for the user when the
// file cannot be read or is too big.
std::vector<IntObject> ReadIntTextures(const std::string& path);

}  // namespace korvane
