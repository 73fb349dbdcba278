// Parses the input as a profile file, reads everything back, and checks that writing the
// text out and parsing it again gives the same sections, keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace {

struct Snapshot {
  std::vector<std::string> Sections;
  std::vector<std::vector<std::string>> Values;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Read(const korvane::IniFile& ini) {
  Snapshot snapshot;
  snapshot.Sections = ini.Sections();
  for (const std::string& section : snapshot.Sections) {
    if (!ini.SectionExists(section)) std::abort();
    std::vector<std::string> keys = ini.ReadSectionKeys(section);
    std::vector<std::string> values = ini.ReadSectionValues(section);
    if (keys.size() != values.size()) std::abort();
    for (const std::string& key : keys) {
      if (!ini.ValueExists(section, key)) std::abort();
      (void)ini.ReadString(section, key, "default");
      (void)ini.ReadInteger(section, key, -1);
      (void)ini.ReadBool(section, key, true);
    }
    snapshot.Values.push_back(std::move(values));
  }
  return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    korvane::IniFile ini = korvane::IniFile::Parse(text);
    Snapshot before = Read(ini);
    korvane::IniFile again = korvane::IniFile::Parse(ini.FileText());
    if (!(Read(again) == before)) std::abort();

    // A value made of the input itself must never add keys or sections.
    std::string value(text.substr(0, 256));
    again.WriteString("Fuzz", "Key", value);
    korvane::IniFile written = korvane::IniFile::Parse(again.FileText());
    if (written.Sections().size() != before.Sections.size() + (ini.SectionExists("Fuzz") ? 0 : 1))
      std::abort();
    if (written.ReadSectionKeys("Fuzz") != again.ReadSectionKeys("Fuzz")) std::abort();
    if (written.ReadString("Fuzz", "Key") != again.ReadString("Fuzz", "Key")) std::abort();
  } catch (const korvane::IniError&) {
  }
  return 0;
}
