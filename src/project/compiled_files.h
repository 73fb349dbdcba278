// The files a compile writes beside a project file (its .utx, .int and .umod twins) and the
// journal of their renames: a compile or an open of the project first completes a commit that
// a kill interrupted and clears the temporary files such a kill left.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// Where the compile of projectFile journals its renames: a hidden file beside it.
std::string CompileJournalOf(const std::string& projectFile);

// Completes an interrupted commit of projectFile's compile (so its package and INT file are
// the new pair whole) and removes the program's temporary files left beside the twins and
// beside installTargets (the installed copies' paths, when known). Never throws: what cannot
// be cleared stays for the next time.
void FinishInterruptedCompile(const std::string& projectFile,
                              const std::vector<std::string>& installTargets = {});

}  // namespace korvane
