#include "project/compiled_files.h"

#include "platform/commit_journal.h"
#include "platform/files.h"

namespace korvane {

std::string CompileJournalOf(const std::string& projectFile) {
  return files::JoinPath(files::ExtractFilePath(projectFile),
                         "." + files::ExtractFileName(projectFile) + ".pending-renames");
}

void FinishInterruptedCompile(const std::string& projectFile,
                              const std::vector<std::string>& installTargets) {
  try {
    files::FinishJournalledCommit(CompileJournalOf(projectFile));
    for (const char* twin : {".utx", ".int", ".umod"})
      files::RemoveStaleTemporaries(files::ChangeFileExt(projectFile, twin));
    for (const std::string& target : installTargets) files::RemoveStaleTemporaries(target);
  } catch (const std::exception&) {
    // Left for the next compile or open; the files a compile writes are staged anew anyway.
  }
}

}  // namespace korvane
