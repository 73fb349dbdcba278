// The model extension reader on arbitrary INI text, parsed from memory. The known path names
// no real folder, so no wire bitmap is looked up on disk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/model_extension_file.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    korvane::IniFile ini = korvane::IniFile::Parse(text);
    std::vector<std::string> warnings;
    korvane::ModelReadOptions options;
    options.Warnings = &warnings;
    options.IsPrefixTaken = [](const std::string& prefix) { return prefix == "taken"; };
    auto model = korvane::ReadModelExtension(ini, "/nonexistent-korvane-fuzz/Fuzz.kvre", options);
    if (model) {
      // What was read must write and read back without failing.
      korvane::IniFile canonical = korvane::CanonicalModelExtension(*model);
      auto again = korvane::ReadModelExtension(canonical, "/nonexistent-korvane-fuzz/Fuzz.kvre");
      if (!again || again->Parts.size() != model->Parts.size()) __builtin_trap();
      for (const auto& entry : model->Parts) (void)entry.Part->Describe();
    }
  } catch (const korvane::ModelExtensionError&) {
  } catch (const korvane::IniError&) {
  }
  return 0;
}
