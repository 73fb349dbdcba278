/*
 * Checks that two files staged together change over as a pair, whatever interrupts the renames. A
 * hook run after each rename throws either an ordinary exception, which must bring the old pair
 * back, or Killed, which must leave a journal from which a later call completes the new pair. The
 * other tests cover which journal texts the parser accepts and how damaged journals and leftover
 * temporaries are cleared away. Whole folder listings are compared, so a forgotten temporary,
 * backup or journal fails the test.
 */
#include "platform/commit_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

// Thrown by the seam to stop a commit as a kill would: not a std::exception, so nothing is
// put back and the journal stays.
struct Killed {};

// The hook is a single global, so it must be cleared on every way out of the scope. Left set, it
// would fire in a later commit and use captured locals that are gone.
struct SeamScope {
  explicit SeamScope(std::function<void(size_t)> seam) {
    files::AfterJournalledRename = std::move(seam);
  }
  ~SeamScope() { files::AfterJournalledRename = nullptr; }
};

// Hidden names are listed too, and the set makes the result independent of directory order.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// An old pair on disk and a new one staged over it.
struct Pair {
  // Declared first because the paths below are built from it. It is also destroyed last, so the
  // staged files go while their folder still exists.
  TempDir dir;
  std::string Utx = dir.File("P.utx"), Int = dir.File("P.int"),
              Journal = dir.File(".P.kvr.pending-renames");
  files::StagedFiles staged;
  Pair() {
    WriteFileText(Utx, "old utx");
    WriteFileText(Int, "old int");
    // The renames follow the order of these writes: after one rename the .utx is new and the .int
    // still old.
    staged.Write(Utx, std::string("new utx"));
    staged.Write(Int, std::string("new int"));
  }
  std::pair<std::string, std::string> OnDisk() const {
    return {ReadFileText(Utx), ReadFileText(Int)};
  }
};

TEST(CommitJournal, AFailureBetweenTheRenamesPutsTheOldPairBack) {
  for (size_t failAfter : {1u, 2u}) {
    Pair p;
    // The hook gets the number of renames done so far: 1 stops with a mixed pair, 2 with both new
    // files already in place. Even then the commit counts as failed and both are put back.
    SeamScope seam([&](size_t renamed) {
      if (renamed == failAfter) throw std::runtime_error("injected");
    });
    EXPECT_THROW(p.staged.Commit(p.Journal), FileError);
    EXPECT_EQ(p.OnDisk(), std::make_pair(std::string("old utx"), std::string("old int")))
        << failAfter;
    EXPECT_EQ(Entries(p.dir.Path()), (std::set<std::string>{"P.int", "P.utx"})) << failAfter;
  }
}

TEST(CommitJournal, AKillBetweenTheRenamesIsCompletedNextTime) {
  for (size_t killAfter : {1u, 2u}) {
    Pair p;
    {
      // The inner block removes the hook before the journal is finished, so the recovery below
      // runs without it.
      SeamScope seam([&](size_t renamed) {
        if (renamed == killAfter) throw Killed{};
      });
      EXPECT_THROW(p.staged.Commit(p.Journal), Killed);
    }
    if (killAfter == 1) {
      EXPECT_EQ(p.OnDisk(), std::make_pair(std::string("new utx"), std::string("old int")));
    }
    EXPECT_TRUE(fs::exists(p.Journal));
    EXPECT_TRUE(files::FinishJournalledCommit(p.Journal));
    EXPECT_EQ(p.OnDisk(), std::make_pair(std::string("new utx"), std::string("new int")))
        << killAfter;
    EXPECT_EQ(Entries(p.dir.Path()), (std::set<std::string>{"P.int", "P.utx"})) << killAfter;
    // The first call used up the journal, so a second one finds nothing to do and returns false.
    EXPECT_FALSE(files::FinishJournalledCommit(p.Journal));
  }
}

TEST(CommitJournal, ACommitThatGoesThroughLeavesOnlyTheNewPair) {
  Pair p;
  p.staged.Commit(p.Journal);
  EXPECT_EQ(p.OnDisk(), std::make_pair(std::string("new utx"), std::string("new int")));
  EXPECT_EQ(Entries(p.dir.Path()), (std::set<std::string>{"P.int", "P.utx"}));
}

TEST(CommitJournal, OnlyJournalsNamingTheProgramsOwnFilesBesideTheirTargetsAreRead) {
  const std::string head = "Korvane pending renames 1\n";
  // Each line holds temporary, target and backup, separated by tabs and ended by a newline. The
  // backup may be empty, and a header with no lines is valid.
  struct Case {
    std::string Text;
    bool Valid;
  } cases[] = {
      {head + "/d/.P.utx.tmp-0a1b2c\t/d/P.utx\t/d/.P.utx.old-99ff\n", true},
      {head + "/d/.P.utx.tmp-0a1b2c\t/d/P.utx\t\n", true},
      {head, true},
      {"Korvane pending renames 2\n", false},
      {head + "/d/.P.utx.tmp-0a1b2c\t/d/P.utx\t", false},            // cut short
      {head + "/e/.P.utx.tmp-0a1b2c\t/d/P.utx\t\n", false},          // another folder
      {head + "/d/.Q.utx.tmp-0a1b2c\t/d/P.utx\t\n", false},          // another file's
      {head + "/d/.P.utx.tmp-\t/d/P.utx\t\n", false},                // no suffix
      {head + "/d/.P.utx.tmp-0A\t/d/P.utx\t\n", false},              // not the program's digits
      {head + "/d/.P.utx.tmp-0a/../../etc\t/d/P.utx\t\n", false},    // a path in the suffix
      {head + "/d/.P.utx.tmp-0a\t/d/P.utx\t/d/important\n", false},  // a backup not its own
      {head + "/d/.P.utx.tmp-0a\t/d/P.utx\t\tmore\n", false},        // a field too many
      {head + "/d/.P.utx.tmp-0a\t\t\n", false},                      // no target
      {head + std::string(17, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(files::ParseJournal(c.Text).has_value(), c.Valid) << c.Text;
  std::string many = head;
  // Every line has a form accepted above, so the refusal comes from having seventeen of them, not
  // from a field.
  for (int i = 0; i < 17; ++i) many += "/d/.P.utx.tmp-0a\t/d/P.utx\t\n";
  EXPECT_FALSE(files::ParseJournal(many));
  // The fourth member holds text, yet the journal parses although a fourth field is refused above:
  // it is not written as one.
  const std::vector<files::PendingRename> one{{"/d/.P.int.tmp-12", "/d/P.int", "", "x"}};
  ASSERT_TRUE(files::ParseJournal(files::JournalText(one)));
  EXPECT_EQ(files::ParseJournal(files::JournalText(one))->at(0).Target, "/d/P.int");
}

TEST(CommitJournal, ADamagedJournalIsRemovedAndTouchesNothing) {
  TempDir dir;
  WriteFileText(dir.File("P.utx"), "old utx");
  WriteFileText(dir.File("important"), "keep");
  const std::string journal = dir.File(".P.kvr.pending-renames");
  // If this line were obeyed, "important" would be renamed over P.utx and both contents checked
  // below would change.
  WriteFileText(journal, "Korvane pending renames 1\n" + dir.File("important") + "\t" +
                             dir.File("P.utx") + "\t\n");
  // True means that a journal was there and has been dealt with, not that anything was renamed.
  EXPECT_TRUE(files::FinishJournalledCommit(journal));
  EXPECT_EQ(ReadFileText(dir.File("P.utx")), "old utx");
  EXPECT_EQ(ReadFileText(dir.File("important")), "keep");
  EXPECT_FALSE(fs::exists(journal));
}

TEST(CommitJournal, StaleTemporariesOfTheProgramsNamingGo) {
  TempDir dir;
  const std::vector<std::string> stale = {".P.utx.tmp-0123456789ab", ".P.utx.old-00ff"};
  // Each name misses the pattern in one way: the target itself, a suffix that is not hex, another
  // target's name, no leading dot, and text after the digits.
  const std::vector<std::string> kept = {"P.utx", ".P.utx.tmp-notours", ".Q.utx.tmp-0123",
                                         "P.utx.tmp-0123", ".P.utx.tmp-01.bak"};
  for (const auto& name : stale) WriteFileText(dir.File(name), "x");
  for (const auto& name : kept) WriteFileText(dir.File(name), "x");
  // The names of this folder and link fit the pattern, but only regular files are removed.
  fs::create_directory(dir.Path() / ".P.utx.tmp-0abc");
  fs::create_symlink(dir.File("P.utx"), dir.Path() / ".P.utx.tmp-0def");
  files::RemoveStaleTemporaries(dir.File("P.utx"));
  std::set<std::string> want(kept.begin(), kept.end());
  want.insert({".P.utx.tmp-0abc", ".P.utx.tmp-0def"});
  EXPECT_EQ(Entries(dir.Path()), want);
}

}  // namespace
}  // namespace korvane
