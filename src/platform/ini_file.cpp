/*
 * Reads, edits and writes INI text while keeping comments, blank lines and odd lines in place.
 * Parsing splits the text into the lines before the first header and an ordered list of sections,
 * where each entry holds its raw line beside the key and value taken from it. Reads use the parsed
 * value and saving joins the raw lines, so an edit has to set both. Two maps, index_ and keys_,
 * give positions by lower-case name; whatever adds or removes sections or keys must bring them up
 * to date before the next lookup.
 */
#include "platform/ini_file.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/files.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Profile files are small; anything this large is not one and would only eat memory.
constexpr size_t kMaxIniBytes = size_t{64} << 20;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One pair of matching quotes around the whole (trimmed) value is not part of it.
std::string ValueAsRead(std::string_view raw) {
  // Trimming comes before the quotes are taken off, so spaces inside them survive: =" a " gives a
  // value with a space on each side. A lone quote character is shorter than two and stays as it
  // is.
  std::string value = Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// Keeps a stored name or value on one line; a break inside it would be read back as a further
// entry or even a section header.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Optional sign and digits. Far more digits than an int holds are refused here, so a long
// run of digits never reaches the wider conversion's overflow.
bool IntegerValue(std::string_view text, int& value) {
  size_t digits = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  // Leading zeros do not count towards the limit: "-00000000000042" has two significant digits and
  // passes, while "12345678901" has eleven and is refused. Text of zeros alone finds no
  // significant digit and goes straight on.
  size_t significant = text.find_first_not_of('0', digits);
  if (significant != std::string_view::npos && text.size() - significant > 10) return false;
  return ParseInteger(text, value);
}

bool IsBlankLine(std::string_view line) {
  return Trim(line).empty();
}

}  // namespace

// A section name may occur several times in a file; the blocks come back in file order. The
// pointers lead into sections_, so they hold only until sections are added or removed.
std::vector<const IniFile::SectionData*> IniFile::Find(std::string_view section) const {
  std::vector<const SectionData*> found;
  auto it = index_.find(LowerCase(Trim(section)));
  if (it != index_.end())
    for (size_t i : it->second) found.push_back(&sections_[i]);
  return found;
}

IniFile::SectionData* IniFile::FindFirst(std::string_view section) {
  auto it = index_.find(LowerCase(Trim(section)));
  return it == index_.end() ? nullptr : &sections_[it->second.front()];
}

// Needed whenever sections change position, since both maps store positions in sections_. Going
// through in ascending order makes the front of each list the first block of that name.
void IniFile::Reindex() {
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) index_[LowerCase(sections_[i].Name)].push_back(i);
  keys_.clear();
  for (const auto& [name, positions] : index_) IndexKeys(name);
}

// Rebuilds the key map of one section name over all its blocks. The name must already be in
// index_, or at() throws. emplace leaves an existing key alone, so of duplicate keys the first in
// the file is the one that lookups find.
void IniFile::IndexKeys(const std::string& lowerSection) {
  auto& keys = keys_[lowerSection];
  keys.clear();
  for (size_t s : index_.at(lowerSection)) {
    const std::vector<Entry>& entries = sections_[s].Entries;
    for (size_t e = 0; e < entries.size(); ++e)
      if (entries[e].IsKey) keys.emplace(LowerCase(entries[e].Key), std::make_pair(s, e));
  }
}

const IniFile::Entry* IniFile::FindKey(std::string_view section, std::string_view key) const {
  auto it = keys_.find(LowerCase(Trim(section)));
  if (it == keys_.end()) return nullptr;
  auto found = it->second.find(LowerCase(Trim(key)));
  if (found == it->second.end()) return nullptr;
  return &sections_[found->second.first].Entries[found->second.second];
}

IniFile IniFile::Load(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A missing file counts as an empty one. Other status failures fall through to the read, whose
  // FileError is passed on as IniError.
  if (status.type() == std::filesystem::file_type::not_found) return IniFile();
  std::string text;
  try {
    text = files::ReadFileText(path, kMaxIniBytes);
  } catch (const FileError& e) {
    throw IniError(e.what());
  }
  return Parse(text);
}

// The loop drops one mark while two stand at the start, so three become one and the last is left
// for DecodeTextFile.
IniFile IniFile::Parse(std::string_view text) {
  if (text.size() > kMaxIniBytes) throw IniError("The INI text is larger than 64 MiB");
  // Repeated UTF-8 marks have been seen in files; all of them go.
  while (text.substr(0, 2 * kBom.size()) == std::string(kBom) + std::string(kBom))
    text.remove_prefix(kBom.size());
  DecodedText decoded = DecodeTextFile(text);
  text = decoded.Text;

  IniFile ini;
  ini.encoding_ = decoded.Encoding;
  SectionData* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    if (end == std::string_view::npos) {
      pos = text.size();
    } else {
      pos = end + 1;
      // "\r\n" is one break, while a lone "\r" or "\n" also ends a line. A break at the very end
      // of the text adds no empty line, so loading and saving again does not make the file grow.
      if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }

    std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      // The name runs to the last "]", so "[a]b]" is named "a]b". Anything after that bracket
      // stays in Header alone. A line that starts with "[" but has no "]" is kept below as plain
      // text.
      size_t close = trimmed.rfind(']');
      if (close != std::string::npos && close > 0) {
        SectionData& data = ini.sections_.emplace_back();
        data.Name = Trim(std::string_view(trimmed).substr(1, close - 1));
        data.Header = std::string(line);
        // emplace_back may move the earlier sections, so current is set again after each one and
        // never outlives the next.
        current = &data;
        continue;
      }
    }
    Entry entry;
    entry.Line = std::string(line);
    // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c". A line such as "=x"
    // has no key and is kept only as text.
    size_t equals = trimmed.find('=');
    if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '[' &&
        equals != std::string::npos) {
      entry.Key = Trim(std::string_view(trimmed).substr(0, equals));
      entry.IsKey = !entry.Key.empty();
      if (entry.IsKey)
        entry.Value = ValueAsRead(std::string_view(trimmed).substr(equals + 1));
      else
        entry.Key.clear();
    }
    // Lines above the first header are written back but cannot be looked up, even when they look
    // like a key and value.
    if (current)
      current->Entries.push_back(std::move(entry));
    else
      ini.preamble_.push_back(std::move(entry.Line));
  }
  ini.Reindex();
  return ini;
}

// The encoding found when parsing wins, then that of the file being replaced, then Ansi.
void IniFile::Save(const std::string& path, files::Links links) const {
  TextEncoding encoding = TextEncoding::Ansi;
  if (encoding_) {
    encoding = *encoding_;
  } else if (files::FileExists(path)) {
    try {
      encoding = DecodeTextFile(files::ReadFileText(path, kMaxIniBytes).substr(0, 3)).Encoding;
    } catch (const FileError&) {
      // Unreadable: it is replaced in the plain form.
    }
  }
  try {
    files::AtomicWrite(path, EncodeTextFile(ToText(), encoding), links);
  } catch (const FileError& e) {
    throw IniError(e.what());
  }
}

// Unlike Save, this looks at no file on disk when the encoding is unknown.
std::string IniFile::FileText() const {
  return EncodeTextFile(ToText(), encoding_.value_or(TextEncoding::Ansi));
}

// Each line ends in "\r\n" whatever break it was read with.
std::string IniFile::ToText() const {
  std::string out;
  for (const std::string& line : preamble_) out.append(line).append("\r\n");
  for (const SectionData& data : sections_) {
    out.append(data.Header).append("\r\n");
    for (const Entry& entry : data.Entries) out.append(entry.Line).append("\r\n");
  }
  return out;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  // A repeated name is listed once, at the place and in the spelling of its first block.
  for (size_t i = 0; i < sections_.size(); ++i)
    if (index_.at(LowerCase(sections_[i].Name)).front() == i) names.push_back(sections_[i].Name);
  return names;
}

bool IniFile::SectionExists(std::string_view section) const {
  return index_.count(LowerCase(Trim(section))) != 0;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

// Joins all blocks of the name. The first of duplicate keys is kept, in line with what FindKey
// returns.
std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const SectionData* data : Find(section))
    for (const Entry& entry : data->Entries)
      if (entry.IsKey && seen.insert(LowerCase(entry.Key)).second) keys.push_back(entry.Key);
  return keys;
}

// Lines are rebuilt from the parsed parts, so the spaces around "=" and the outer quotes are gone.
std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> lines;
  std::unordered_set<std::string> seen;
  for (const SectionData* data : Find(section))
    for (const Entry& entry : data->Entries)
      if (entry.IsKey && seen.insert(LowerCase(entry.Key)).second)
        lines.push_back(entry.Key + "=" + entry.Value);
  return lines;
}

// The default stands in only for a missing key; a key with an empty value gives an empty string.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  const Entry* entry = FindKey(section, key);
  return entry ? entry->Value : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const Entry* entry = FindKey(section, key);
  int value;
  // value is unset until IntegerValue succeeds, and it is read only in that case. A missing key
  // and text that is no integer both give the default.
  return entry && IntegerValue(entry->Value, value) ? value : defaultValue;
}

// Any non-zero integer is true, so "2" and "-1" count as well as "1".
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const Entry* entry = FindKey(section, key);
  int value;
  return entry && IntegerValue(entry->Value, value) ? value != 0 : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string sectionName = Trim(WithoutLineBreaks(section));
  std::string keyName = Trim(WithoutLineBreaks(key));
  std::string text = WithoutLineBreaks(value);
  // Such names would not read back as written: "a=b" would become key "a", and a leading "[" or
  // ";" would make the line a header or a comment.
  if (keyName.empty()) throw IniError("An INI key name cannot be empty");
  if (keyName.find('=') != std::string::npos || keyName.front() == '[' || keyName.front() == ';')
    throw IniError("Invalid INI key name \"" + keyName + "\"");

  const std::string lowerSection = LowerCase(sectionName);
  const std::string lowerKey = LowerCase(keyName);
  if (auto it = keys_.find(lowerSection); it != keys_.end()) {
    if (auto found = it->second.find(lowerKey); found != it->second.end()) {
      Entry& entry = sections_[found->second.first].Entries[found->second.second];
      // Value is stored as a reload would give it, without outer spaces and quotes, while Line
      // keeps the text as passed. The key keeps its old spelling, and no position changes, so the
      // maps stay valid.
      entry.Value = ValueAsRead(text);
      entry.Line = entry.Key + "=" + text;
      return;
    }
  }

  // With repeated sections the new key joins the first block. An unknown section is added at the
  // end, which moves no existing position.
  SectionData* data = FindFirst(sectionName);
  if (!data) {
    data = &sections_.emplace_back();
    data->Name = sectionName;
    data->Header = "[" + sectionName + "]";
    index_[lowerSection].push_back(sections_.size() - 1);
  }
  // A new key goes after the section's last non-blank line, so blank lines that separate it
  // from the next section stay where they are.
  size_t at = data->Entries.size();
  while (at > 0 && !data->Entries[at - 1].IsKey && IsBlankLine(data->Entries[at - 1].Line)) --at;
  Entry entry;
  entry.Key = keyName;
  entry.Value = ValueAsRead(text);
  entry.Line = keyName + "=" + text;
  entry.IsKey = true;
  // With the entries "a=1", blank, blank, at is 1 and the new key lands directly below "a=1".
  data->Entries.insert(data->Entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  // Only blank lines follow the new key, so no other key's position moved.
  keys_[lowerSection].emplace(lowerKey,
                              std::make_pair(static_cast<size_t>(data - sections_.data()), at));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Removes the key from all blocks of the section, duplicates included; otherwise a later duplicate
// would become the value that reads find. The section itself stays, even when empty.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::string keyName = Trim(key);
  auto it = index_.find(LowerCase(Trim(section)));
  if (it == index_.end()) return;
  bool changed = false;
  for (size_t i : it->second) {
    const size_t before = sections_[i].Entries.size();
    std::erase_if(sections_[i].Entries,
                  [&](const Entry& entry) { return entry.IsKey && SameText(entry.Key, keyName); });
    if (sections_[i].Entries.size() != before) changed = true;
  }
  // Entries behind a removed one have moved up, so the stored positions of this section name are
  // stale. Sections have not moved, so index_ needs no rebuild.
  if (changed) IndexKeys(it->first);
}

// Drops all blocks of that name together with their comments. Later sections then shift down,
// which is why both maps are rebuilt.
void IniFile::EraseSection(std::string_view section) {
  std::string name = LowerCase(Trim(section));
  if (index_.count(name) == 0) return;
  std::erase_if(sections_, [&](const SectionData& data) { return LowerCase(data.Name) == name; });
  Reindex();
}

}  // namespace korvane
