/*
 * Answers classes-root lookups and maps drive paths from a Wine prefix on disk. The constructor
 * fixes the prefix and the rest is worked out per call: a lookup reads system.reg afresh, walks
 * its lines to the wanted key and unescapes the quoted default value. Path mapping folds the path
 * as text first, then joins it to a drive folder. An absent prefix, key or value gives nothing
 * instead of an error. Separately, a MIME definition is installed for the user's desktop.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/text_encoding.h"
#include "util/strings.h"

namespace korvane {

namespace {

// A prefix's registry of many megabytes is normal; far beyond that is not a registry.
constexpr uint64_t kMaxRegistryBytes = uint64_t{256} << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped string of the registry file from text[pos] up to the unescaped
// terminator, leaving pos after it. Returns false when the terminator is missing.
bool ReadEscaped(std::string_view text, size_t& pos, char terminator, std::string& out) {
  // Matched by position with kControls: t is at index 2, so \t gives a tab. Hex and octal escapes
  // are handled before this lookup.
  static constexpr std::string_view kLetters = "abtnvfre";
  static constexpr char kControls[] = {'\a', '\b', '\t', '\n', '\v', '\f', '\r', '\x1b'};
  out.clear();
  while (pos < text.size()) {
    char c = text[pos];
    if (c == terminator) {
      ++pos;
      return true;
    }
    if (c != '\\') {
      // DecodeUtf8 moves pos past the whole character, so one that takes several bytes in the file
      // becomes a single 1252 byte.
      out += ToCp1252(DecodeUtf8(text, pos));
      continue;
    }
    if (++pos >= text.size()) return false;
    c = text[pos];
    if (c == 'x') {
      uint32_t value = 0;
      int digits = 0;
      ++pos;
      // Takes at most four digits, so \x20ac5 gives 0x20AC (byte 0x80 in 1252) followed by a plain
      // 5; with no digit at all the x stands for itself.
      while (digits < 4 && pos < text.size() && HexDigit(text[pos]) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexDigit(text[pos++]));
        ++digits;
      }
      out += digits ? ToCp1252(value) : 'x';
    } else if (c >= '0' && c <= '7') {
      uint32_t value = 0;
      // Up to three octal digits: \101 is 1*64 + 0*8 + 1 = 65, the letter A.
      for (int digits = 0; digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7';
           ++digits)
        value = value * 8 + static_cast<uint32_t>(text[pos++] - '0');
      out += ToCp1252(value);
    } else if (size_t letter = kLetters.find(c); letter != std::string_view::npos) {
      out += kControls[letter];
      ++pos;
    } else {
      out += c;  // "\\", "\"", "\[", "\]"
      ++pos;
    }
  }
  return false;
}

// The default value of the key named keyPath (backslash-separated, unescaped), or nothing.
std::optional<std::string> FindDefaultValue(std::string_view text, std::string_view keyPath) {
  bool inKey = false;
  size_t pos = 0;
  std::string name;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The next header ends the wanted key's lines, so a later block of the same name is not
      // looked at.
      if (inKey) return std::nullopt;  // the key had no default value
      size_t at = 1;
      // Reading stops at the unescaped ], so whatever follows it on the header line plays no part
      // in the match.
      inKey = ReadEscaped(line, at, ']', name) && SameText(name, keyPath);
      continue;
    }
    if (!inKey || line.size() < 2 || line[0] != '@' || line[1] != '=') continue;
    std::string_view value = line.substr(2);
    // Plain strings, and the typed forms str(1) (string) and str(2) (expandable string).
    if (value.starts_with("str(1):") || value.starts_with("str(2):")) value.remove_prefix(7);
    // Other typed forms, such as hex data, do not start with a quote and count as no value.
    if (value.empty() || value[0] != '"') return std::nullopt;
    size_t at = 1;
    std::string result;
    if (!ReadEscaped(value, at, '"', result)) return std::nullopt;
    return result;
  }
  return std::nullopt;
}

bool IsDriveLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

WineRegistry::WineRegistry() {
  if (const char* prefix = std::getenv("WINEPREFIX")) {
    prefix_ = prefix;  // set but empty: no prefix at all
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    prefix_ = files::JoinPath(home, ".wine");
  }
}

WineRegistry::WineRegistry(std::string prefix) : prefix_(std::move(prefix)) {}

std::optional<std::string> WineRegistry::ReadClassesRootDefault(const std::string& key) const {
  if (prefix_.empty() || !files::DirectoryExists(prefix_)) return std::nullopt;
  std::string_view name = key;
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  while (!name.empty() && name.back() == '\\') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  std::string text;
  try {
    text = files::ReadFileText(files::JoinPath(prefix_, "system.reg"), kMaxRegistryBytes);
  } catch (const FileError&) {
    return std::nullopt;
  }
  return FindDefaultValue(text, "Software\\Classes\\" + std::string(name));
}

std::string WineRegistry::MapWindowsPath(const std::string& path) const {
  if (prefix_.empty() || path.size() < 2 || !IsDriveLetter(path[0]) || path[1] != ':') return path;
  if (path.size() > 2 && path[2] != '\\' && path[2] != '/') return path;  // "C:relative"
  // Bit 0x20 turns an ASCII capital into its small letter (C is 0x43, c is 0x63), the case used in
  // the drive folder names.
  std::string drive(1, static_cast<char>(path[0] | 0x20));

  // "." and ".." are folded as Windows does, never climbing above the drive's root.
  std::vector<std::string> parts;
  size_t start = 2;
  while (start < path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }

  // The dosdevices entry is tried first because it can point the drive anywhere; drive_c and its
  // like are the fallback, used without checking that they exist.
  std::string root = files::JoinPath(prefix_, "dosdevices/" + drive + ":");
  if (!files::DirectoryExists(root)) root = files::JoinPath(prefix_, "drive_" + drive);
  std::string mapped = root;
  for (const std::string& part : parts) mapped = files::JoinPath(mapped, part);
  char last = path.back();
  if ((last == '\\' || last == '/') && !parts.empty()) mapped += '/';
  return files::ResolvePath(mapped);
}

void RegisterModelFileTypes() {
  try {
    std::string base;
    // The XDG rules accept only absolute paths here, so an unset, empty or relative value falls
    // through to HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
      base = data;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
      base = files::JoinPath(home, ".local/share");
    } else {
      return;
    }
    std::string folder = files::JoinPath(base, "mime/packages");
    std::string file = files::JoinPath(folder, "korvane.xml");
    if (files::FileExists(file) || files::DirectoryExists(file)) return;
    files::CreateDirectories(folder);
    files::AtomicWrite(file, std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-korvane-model">
    <comment>Korvane Model Extension</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.kvre"/>
  </mime-type>
  <mime-type type="application/x-korvane-model-compressed">
    <comment>Korvane Compressed Model Extension</comment>
    <sub-class-of type="application/zip"/>
    <glob pattern="*.kvrez"/>
  </mime-type>
</mime-info>
)"));
  } catch (...) {
    // Registration is a convenience; the program works the same without it.
  }
}

}  // namespace korvane
