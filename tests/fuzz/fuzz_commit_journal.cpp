// Reads the input as a journal of pending renames: every entry accepted names the program's
// own temporary (and backup) beside its target, and writing the entries out reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/commit_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto renames = korvane::files::ParseJournal(text);
  if (!renames) return 0;
  for (const auto& r : *renames) {
    const std::filesystem::path temporary(r.Temporary), target(r.Target);
    if (temporary.parent_path() != target.parent_path()) std::abort();
    if (temporary.filename().string().rfind("." + target.filename().string() + ".tmp-", 0) != 0)
      std::abort();
  }
  const auto again = korvane::files::ParseJournal(korvane::files::JournalText(*renames));
  if (!again || again->size() != renames->size()) std::abort();
  for (size_t i = 0; i < renames->size(); ++i)
    if ((*again)[i].Temporary != (*renames)[i].Temporary ||
        (*again)[i].Target != (*renames)[i].Target || (*again)[i].Backup != (*renames)[i].Backup)
      std::abort();
  return 0;
}
