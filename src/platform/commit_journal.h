// Files renamed into place as one set: before the first rename a small journal beside the
// set records every pending rename, so a kill between two renames (a new package beside an
// old INT file) is completed the next time the program compiles or opens the project.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::files {

struct PendingRename {
  std::string Temporary;  // complete and flushed, beside Target
  std::string Target;
  std::string Backup;  // the old Target hard-linked aside, or empty when there was none
  std::string What;    // the error message's start (not stored in the journal)
};

// The journal's text, and the entries read back from one. A journal whose entries do not
// name this program's own temporary files beside their targets (".NAME.tmp-..." and
// ".NAME.old-...") is damaged: nullopt.
std::string JournalText(const std::vector<PendingRename>& renames);
std::optional<std::vector<PendingRename>> ParseJournal(std::string_view text);

// Renames every Temporary over its Target in order, journalled in `journal`. A failed rename
// puts back what was already renamed (from the backups) and removes the rest, then throws
// FileError: the set is old or new as a whole, never mixed.
void CommitJournalled(std::vector<PendingRename> renames, const std::string& journal);

// Completes the commit a journal records (the renames still pending are done) and removes the
// journal and the backups. No journal: nothing to do, false. A damaged journal is removed.
bool FinishJournalledCommit(const std::string& journal);

// Removes the temporary and backup files of this program's naming left beside target by a
// process that was killed (regular files only; links and folders stay).
void RemoveStaleTemporaries(const std::string& target);

// A test seam: called after the k-th rename (1-based) of a journalled commit.
extern std::function<void(size_t renamed)> AfterJournalledRename;

}  // namespace korvane::files
