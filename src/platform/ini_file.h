// Windows profile (INI) files with the semantics the program's stored files rely on:
// section and key names match ignoring case and keep the spelling first written; sections
// and keys stay in first-write order; blanks around names and values, and one pair of
// quotes around a whole value, are dropped on reading; the first of two equal keys wins.
// Reads CRLF and LF; writes CRLF; Save replaces the file atomically. Files saved as UTF-8 with
// a mark or as "Unicode" (UTF-16 with a mark) read as code page 1252 text and are written
// back in the encoding they had.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/text_encoding.h"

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
  // Atomic: a temporary file beside the target, flushed, then renamed over it. Throws
  // IniError with the reason; the old file then stays as it was. Parse refuses more than
  // 64 MiB of text.
  // A file parsed from text keeps the encoding it had; one built from nothing takes the
  // encoding of the file it replaces (ANSI when there is none).
  void Save(const std::string& path, files::Links links = files::Links::Follow) const;
  std::string ToText() const;
  // The bytes a save writes: ToText() in the encoding the file was read in (plain when it was
  // built from nothing).
  std::string FileText() const;
  // The encoding a save writes, as if the file had been read in it.
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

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

  // Line breaks in a value (and in names) are dropped so a value can never start a new key
  // or section; a key name that is empty, holds "=" or starts with "[" or ";" throws IniError.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  // Lines kept as read so comments, blank lines and untouched keys survive a rewrite byte
  // for byte; a written key gets a fresh "key=value" line.
  struct Entry {
    std::string Key;    // trimmed key name; empty for a line that is not a key
    std::string Value;  // the value as read (trimmed, quotes removed)
    std::string Line;   // the line as it stands in the file
    bool IsKey = false;
  };
  struct SectionData {
    std::string Name;    // trimmed name as first spelled
    std::string Header;  // the header line as it stands in the file
    std::vector<Entry> Entries;
  };
  // A name may occur in several sections of a file; reads see them as one section in file
  // order, new keys go into the first.
  std::vector<const SectionData*> Find(std::string_view section) const;
  SectionData* FindFirst(std::string_view section);
  const Entry* FindKey(std::string_view section, std::string_view key) const;

  void Reindex();
  void IndexKeys(const std::string& lowerSection);

  std::vector<std::string> preamble_;     // lines before the first section
  std::optional<TextEncoding> encoding_;  // as parsed; none for a file built from nothing
  std::vector<SectionData> sections_;
  // Lower-cased section name -> its positions in sections_, in file order.
  std::unordered_map<std::string, std::vector<size_t>> index_;
  // Lower-cased section name -> lower-cased key -> where its first line is (the position in
  // sections_, then in that section's Entries): sections of thousands of keys, or a name
  // repeated in hundreds of sections, are read key by key, and a search per key would make
  // that quadratic.
  std::unordered_map<std::string, std::unordered_map<std::string, std::pair<size_t, size_t>>> keys_;
};

}  // namespace korvane
