// Windows profile (INI) files with the semantics the program's stored files rely on:
// section and key names match ignoring case and keep the spelling first written; sections
// and keys stay in first-write order; blanks around names and values, and one pair of
// quotes around a whole value, are dropped on reading; the first of two equal keys wins.
// Reads CRLF and LF; writes CRLF; Save replaces the file atomically.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class IniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  IniFile() = default;

  // A missing file reads as empty; a file that exists but cannot be read throws IniError.
  static IniFile Load(const std::string& path);
  static IniFile Parse(std::string_view text);
  // Atomic: a temporary file beside the target, flushed, then renamed over it.
  void Save(const std::string& path) const;
  std::string ToText() const;

  std::vector<std::string> Sections() const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of a section in file order.
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  // "key=value" lines of a section in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const;
  // Integer text (optional sign and digits); anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue = 0) const;
  // True when the value reads as a non-zero integer.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue = false) const;

  // Line breaks in a value are dropped so a value can never start a new key or section.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  // Lines kept as read so comments and blank lines survive a rewrite; the layout of these
  // members is the implementation's to change.
  struct Entry {
    std::string Key;   // empty for a line that is not a key
    std::string Text;  // the value of a key, or the whole line otherwise
    bool IsKey = false;
  };
  struct SectionData {
    std::string Name;
    std::vector<Entry> Entries;
  };
  std::vector<Entry> preamble_;
  std::vector<SectionData> sections_;
};

}  // namespace korvane
