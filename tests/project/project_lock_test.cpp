// The lock beside an open project and the check of the project file before Save: the
// questions (exact texts), what each answer does, and what the lock file holds afterwards.
#include "project/project_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include "models/catalogue.h"
#include "platform/files.h"
#include "project/lock_questions.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "support/project_context_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// The tests run the project commands (new, load, save, save as) on a workspace in a temporary
// directory, with scripted dialogs that give the answers and record the boxes shown. A lock test
// plants the lock line of another window by hand, runs a command, then compares the question and
// the lock left on disk. A disk check test changes the project file between the load and the save
// instead. Which processes count as running comes from a set in the fixture; only the last test
// asks the real system. Answers must be queued before the command that asks for them.
constexpr const char* kHost = "here";
// Also a member of the running set, so a lock with this host and process id but a foreign token
// counts as live, not stale.
constexpr int64_t kOurPid = 100;

// Shared by each question about a lock on opening, whatever its reason; the test appends it to the
// sentence that differs.
const char* const kOpenTail =
    "\r\n\r\nOpen it read-only to look at it without saving over it, or open it anyway if "
    "nobody is working on it there (whichever window saves last then overwrites the other's "
    "changes).";

// A workspace whose lock lives on a host "here" where the processes in Running run.
struct Fixture {
  test::TempDir dir;
  Workspace ws{dir.Path().string()};
  test::ScriptedDialogs dialogs;
  ProjectHooks hooks;
  // Process 200 plays the other window that is still alive. Process 300, used in some lock lines,
  // is left out on purpose: on this host it counts as gone.
  std::set<int64_t> running{kOurPid, 200};

  // One model and a hook that picks index 0 let NewProject run without a model choice. The lock is
  // replaced here, before any command runs, so that no test depends on the real host name or
  // process list.
  Fixture() {
    auto model = std::make_unique<TModelo>();
    model->Name = "Soldier";
    model->Prefix = "soldier";
    test::AddPart(*model, "Body", 1);
    ws.Catalogue.Entries.push_back(std::move(model));
    hooks.SelectModel = [](const ModelCatalogue&) { return std::optional<size_t>(0); };
    ws.Lock = std::make_unique<ProjectLock>(Environment(kOurPid));
  }
  // The callback reads the running set through the fixture's address, so the fixture must stay
  // where it is and outlive the use of each lock made from this. StartTime is not filled in; the
  // test about reused process ids sets it itself.
  LockEnvironment Environment(int64_t pid) {
    return LockEnvironment{"ana", kHost, pid, [this](int64_t p) { return running.count(p) > 0; }};
  }
  std::string Project() const { return dir.File("soldierSkins_a.kvr"); }
  std::string LockFile() const { return LockFileOf(Project()); }
  // A saved project, closed again (its lock given up).
  void SaveProjectFile() {
    // NewProject asks for the file name, so the answer has to be waiting before the call.
    dialogs.SaveAnswers.push_back(Project());
    // An ASSERT in a helper leaves only the helper. The calling test goes on, and its later checks
    // then fail too.
    ASSERT_TRUE(NewProject(ws, dialogs, hooks));
    ASSERT_TRUE(SaveProject(ws, dialogs, false));
    // Giving up the lock and clearing the file name leaves a workspace with nothing open.
    // Otherwise the next load would start from this window's own lock and not from the one a test
    // plants.
    ws.Lock->Release();
    ws.ProjectFile.clear();
  }
  void PutLock(const std::string& text) { files::AtomicWrite(LockFile(), text); }
  // A missing file and an unreadable line both give nullopt, so a test that asserts a value here
  // checks that the lock exists and also that it parses.
  std::optional<LockOwner> LockOnDisk() const {
    if (!files::FileExists(LockFile())) return std::nullopt;
    return ParseLockLine(files::ReadFileText(LockFile()));
  }
};

TEST(ProjectLock, LockLinesAreReadWithinBoundsAndNeverTrusted) {
  // The order is user, host, process id, time, token. The written line starts with a comma, so its
  // first field is empty, and a reader has to insist on that comma.
  LockOwner owner{"ana", "box", 4242, "2027-01-03 22:40", "ab12"};
  EXPECT_EQ(LockLine(owner), ",ana,box,4242,2027-01-03 22:40,ab12,\n");
  EXPECT_EQ(ParseLockLine(LockLine(owner)), owner);
  // Commas and line breaks in a field would shift the others: written as "_".
  LockOwner odd{"a,b", "h\nost", 1, "d", "t"};
  // Written as it is, "a,b" would make "b" the host and push the process id out of its place.
  EXPECT_EQ(LockLine(odd), ",a_b,h_ost,1,d,t,\n");
  // A lock line another program wrote without our token still names its holder.
  EXPECT_EQ(ParseLockLine(",bob,far,77,03.01.2027 10:00,")->Host, "far");
  // Each entry breaks one rule and keeps the rest of the line plausible, so a failure points to
  // the rule named in its reason. In the last one the user field alone fills the size limit, and
  // the remaining fields take the line past it.
  struct Case {
    std::string bytes;
    const char* why;
  } damaged[] = {
      {"", "empty"},
      {"ana,box,1,d,", "no leading comma"},
      {",ana,box,x1,d,", "a process id that is not a number"},
      {",ana,box,0,d,", "process id 0"},
      {",ana,box,12345678901,d,", "more digits than a process id has"},
      {",ana,,1,d,", "no host"},
      {",ana,box,1", "fields missing"},
      {",ana,box,1,d\x01,", "a control byte"},
      {",ana,box,1,d,\n,second,line,2,d,", "a second line"},
      {"," + std::string(kMaxLockFileBytes, 'a') + ",box,1,d,", "longer than a lock file is"},
  };
  for (const Case& c : damaged) EXPECT_FALSE(ParseLockLine(c.bytes)) << c.why;
}

TEST(ProjectLock, OpeningAsksOnlyWhenAnotherLiveWindowHoldsTheProject) {
  // Process 300 appears twice with different results. On "here" the running set shows it is gone,
  // so the lock is stale and nothing is asked. On "far" this machine cannot tell, so the question
  // is asked.
  struct Case {
    const char* name;
    std::string lockText;  // empty: no lock file
    // The question's first sentence after the project's quoted name; empty: no question.
    std::string asked;
  } cases[] = {
      {"no lock", "", ""},
      {"stale: the process is gone", ",bob,here,300,2027-01-01 10:00,tok,\n", ""},
      {"live on this host", ",bob,here,200,2027-01-01 10:00,tok,\n",
       " is open in another Korvane window: bob on here (process 200) since 2027-01-01 10:00."},
      {"another host", ",bob,far,300,2027-01-01 10:00,\n",
       " is open in Korvane on another computer: bob on far (process 300) since 2027-01-01 "
       "10:00."},
      {"damaged", "garbage",
       " has a lock file that cannot be read (\".~lock.soldierSkins_a.kvr#\"): another program "
       "may have it open."},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps locks, queued answers and the open project of one case out
    // of the next.
    Fixture f;
    f.SaveProjectFile();
    // The project was saved through the same dialogs; clearing the log leaves only what the load
    // shows.
    f.dialogs.Log.clear();
    if (!c.lockText.empty()) f.PutLock(c.lockText);
    // The buttons are read-only, anyway and cancel, which answer as Yes, No and Cancel. No
    // therefore goes on with the load and takes the lock over.
    if (!c.asked.empty()) f.dialogs.Answers.push_back(MsgResult::No);  // Open Anyway
    ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project())) << c.name;
    const auto boxes = f.dialogs.Messages();
    if (c.asked.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.name;
    } else {
      // ASSERT and not EXPECT, because the next lines index the first box.
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes[0].Title, "Project in Use");
      EXPECT_EQ(boxes[0].Buttons, MsgButtons::ReadOnlyAnywayCancel);
      EXPECT_EQ(boxes[0].Text, "The project \"" + f.Project() + "\"" + c.asked + kOpenTail);
    }
    // Every way in ends with this window's lock on the project.
    const std::optional<LockOwner> lock = f.LockOnDisk();
    ASSERT_TRUE(lock) << c.name;
    // Comparing whole owners, token included, proves that bob's line or the damaged text was
    // replaced and not merely accepted.
    EXPECT_EQ(*lock, f.ws.Lock->Owner()) << c.name;
    EXPECT_FALSE(f.ws.ReadOnly()) << c.name;
  }
}

TEST(ProjectLock, ReadOnlyLeavesTheOtherLockAndSaveOffersSaveAs) {
  Fixture f;
  f.SaveProjectFile();
  const std::string other = ",bob,here,200,2027-01-01 10:00,tok,\n";
  f.PutLock(other);
  // Yes is the read-only button in this question. The load succeeds but must not touch the lock
  // file, which is compared byte for byte below.
  f.dialogs.Answers.push_back(MsgResult::Yes);  // Open Read-Only
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  EXPECT_TRUE(f.ws.ReadOnly());
  EXPECT_EQ(files::ReadFileText(f.LockFile()), other);
  const auto before = files::ReadFileText(f.Project());

  f.dialogs.Log.clear();
  // In this Yes/No box, No declines Save As, so the save returns false and the project file keeps
  // its bytes.
  f.dialogs.Answers.push_back(MsgResult::No);
  EXPECT_FALSE(SaveProject(f.ws, f.dialogs, false));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "The project \"" + f.Project() +
                "\" is open read-only: another window holds it, and Save does not write over "
                "it.\r\nSave it under another name with Save As?");
  EXPECT_EQ(f.dialogs.Messages()[0].Buttons, MsgButtons::YesNo);
  EXPECT_EQ(files::ReadFileText(f.Project()), before);

  // Yes: saved under the new name, which is this window's own from then on.
  const std::string copy = f.dir.File("soldierSkins_b.kvr");
  // Two dialogs follow each other: Yes accepts Save As, then the file dialog takes the new name.
  // The hooks are passed because this save continues as Save As.
  f.dialogs.Answers.push_back(MsgResult::Yes);
  f.dialogs.SaveAnswers.push_back(copy);
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false, f.hooks));
  EXPECT_EQ(f.ws.ProjectFile, copy);
  EXPECT_FALSE(f.ws.ReadOnly());
  EXPECT_EQ(ParseLockLine(files::ReadFileText(LockFileOf(copy))), f.ws.Lock->Owner());
  EXPECT_EQ(files::ReadFileText(f.LockFile()), other) << "the other window's lock stays";
  EXPECT_EQ(files::ReadFileText(f.Project()), before);
}

TEST(ProjectLock, CancelLeavesTheOpenProjectAndItsLock) {
  Fixture f;
  f.SaveProjectFile();
  // The second project gives this window a lock of its own to lose. Cancel must come before that
  // lock is released, or the project still open would stand unprotected.
  f.dialogs.SaveAnswers.push_back(f.dir.File("soldierSkins_open.kvr"));
  ASSERT_TRUE(NewProject(f.ws, f.dialogs, f.hooks));
  const std::string openLock = LockFileOf(f.dir.File("soldierSkins_open.kvr"));
  ASSERT_TRUE(files::FileExists(openLock));
  f.PutLock(",bob,here,200,2027-01-01 10:00,tok,\n");
  f.dialogs.Answers.push_back(MsgResult::Cancel);
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_open.kvr"));
  EXPECT_TRUE(files::FileExists(openLock));
}

TEST(ProjectLock, GoesWithTheProjectAndIsGivenUpOnlyWhenStillOurs) {
  Fixture f;
  f.SaveProjectFile();
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  ASSERT_TRUE(f.LockOnDisk());
  // Loading it again in the same window is no conflict.
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  EXPECT_TRUE(f.dialogs.Messages().empty());

  // Save As moves the lock.
  const std::string moved = f.dir.File("soldierSkins_moved.kvr");
  f.dialogs.SaveAnswers.push_back(moved);
  ASSERT_TRUE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
  EXPECT_FALSE(files::FileExists(f.LockFile()));
  EXPECT_EQ(ParseLockLine(files::ReadFileText(LockFileOf(moved))), f.ws.Lock->Owner());

  // Another project opened: the first one's lock goes.
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  EXPECT_FALSE(files::FileExists(LockFileOf(moved)));
  ASSERT_TRUE(f.LockOnDisk());

  // Another window opened it anyway meanwhile: its lock is left in place when this one closes.
  ProjectLock other(f.Environment(200));
  // Take succeeds although this window's live lock is in the file. It does not ask who holds the
  // project; a caller that cares has to use Inspect first.
  ASSERT_TRUE(other.Take(f.Project()));
  // Releasing compares the lock on disk with the window's own. Deleting without that look would
  // remove the lock of the window that took over.
  f.ws.ReleaseLock();
  // An empty optional never equals an owner, so a deleted lock file fails this check as well.
  EXPECT_EQ(f.LockOnDisk(), other.Owner());
  other.Release();
  EXPECT_FALSE(files::FileExists(f.LockFile()));
}

TEST(ProjectLock, TwoLocksOfOneProcessTellEachOtherApart) {
  // Two windows of one program: the same host and process id, each its own token.
  Fixture f;
  f.SaveProjectFile();
  ProjectLock first(f.Environment(kOurPid)), second(f.Environment(kOurPid));
  ASSERT_TRUE(first.Take(f.Project()));
  EXPECT_EQ(first.Inspect(f.Project()).State, LockState::Own);
  // Host and process id match and only the token differs. Without the token, two windows of one
  // process would each take the other's lock for their own.
  EXPECT_EQ(second.Inspect(f.Project()).State, LockState::Live);
}

TEST(ProjectLock, APathThroughALinkMeetsTheSameLock) {
  Fixture f;
  f.SaveProjectFile();
  f.PutLock(",bob,here,200,2027-01-01 10:00,tok,\n");
  std::filesystem::create_directory(f.dir.File("elsewhere"));
  const std::string link = f.dir.File("elsewhere/soldierSkins_a.kvr");
  // The link sits in another directory, so a lock path built from the link's own spelling would
  // land there and miss the planted lock. The target has to be resolved first.
  std::filesystem::create_symlink(f.Project(), link);
  EXPECT_EQ(LockFileOf(link), f.LockFile());
  EXPECT_EQ(LockFileOf(f.dir.File("elsewhere/../soldierSkins_a.kvr")), f.LockFile());
  f.dialogs.Answers.push_back(MsgResult::Cancel);
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, link));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Title, "Project in Use");
}

TEST(ProjectLock, ANameAnotherWindowHoldsIsRefusedForNewProjectAndSaveAs) {
  Fixture f;
  f.SaveProjectFile();
  f.PutLock(",bob,here,200,2027-01-01 10:00,tok,\n");
  // Unlike opening, these commands offer no way past a held name. The box is a notice, so the
  // tests queue only file names and no answer to it.
  const std::string refusal = "The project \"" + f.Project() +
                              "\" is open in another Korvane window: bob on here (process 200) "
                              "since 2027-01-01 10:00.\r\nClose it there first, or choose "
                              "another name.";
  f.dialogs.SaveAnswers.push_back(f.Project());
  EXPECT_FALSE(NewProject(f.ws, f.dialogs, f.hooks));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Title, "Creating");
  EXPECT_EQ(f.dialogs.Messages()[0].Text, refusal);

  f.dialogs.Log.clear();
  f.dialogs.SaveAnswers.push_back(f.dir.File("soldierSkins_c.kvr"));
  // Save As needs an open project, and after the refusal above there is none, so one is created
  // under a free name.
  ASSERT_TRUE(NewProject(f.ws, f.dialogs, f.hooks));
  f.dialogs.SaveAnswers.push_back(f.Project());
  EXPECT_FALSE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Messages().back().Title, "Saving");
  EXPECT_EQ(f.dialogs.Messages().back().Text, refusal);
  // The refused Save As must leave the workspace on its former file, or the next Save would write
  // over the held project.
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_c.kvr"));
}

std::string ChangedText(const std::string& file) {
  return "The project file \"" + file +
         "\" was changed on disk since it was opened or last saved (by another program or "
         "another Korvane window).\r\n\r\nOverwrite it with this project, or save this project "
         "under another name?";
}

TEST(ProjectDiskCheck, SaveAsksBeforeOverwritingAFileChangedOnDisk) {
  Fixture f;
  f.SaveProjectFile();
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
  // Set by hand, so the check after Cancel can show that an abandoned save does not mark the
  // project as saved.
  f.ws.ProjectModified = true;
  // The added group changes both the size and the bytes, the plainest case of a foreign change.
  // The test below covers the subtler ones.
  const std::string theirs = files::ReadFileText(f.Project()) + "[Groups]\r\nzz=Theirs\r\n";
  files::AtomicWrite(f.Project(), theirs);

  f.dialogs.Answers.push_back(MsgResult::Cancel);
  EXPECT_FALSE(SaveProject(f.ws, f.dialogs, false));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Title, "Save Project");
  EXPECT_EQ(f.dialogs.Messages()[0].Text, ChangedText(f.Project()));
  EXPECT_EQ(f.dialogs.Messages()[0].Buttons, MsgButtons::OverwriteSaveAsCancel);
  EXPECT_EQ(files::ReadFileText(f.Project()), theirs);
  EXPECT_TRUE(f.ws.ProjectModified);

  // Save As... keeps their file and writes this project beside it.
  const std::string mine = f.dir.File("soldierSkins_mine.kvr");
  // In this box Yes overwrites and No means Save As, unlike the read-only question, where No gives
  // up.
  f.dialogs.Answers.push_back(MsgResult::No);
  f.dialogs.SaveAnswers.push_back(mine);
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false, f.hooks));
  EXPECT_EQ(f.ws.ProjectFile, mine);
  EXPECT_EQ(files::ReadFileText(f.Project()), theirs);
  EXPECT_TRUE(files::FileExists(mine));

  // Overwrite: written; the next save has nothing to ask.
  files::AtomicWrite(mine, theirs);
  f.dialogs.Log.clear();
  f.dialogs.Answers.push_back(MsgResult::Yes);
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  EXPECT_NE(files::ReadFileText(mine), theirs);
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  // Still one box after two saves: the overwrite made its own result the state that later saves
  // compare with. Without that, each save would take our own write for a foreign change.
  EXPECT_EQ(f.dialogs.Messages().size(), 1u);
}

TEST(ProjectDiskCheck, SizeTimeAndBytesDecide) {
  // The cases a save meets, and whether it asks: a touch with the same bytes does not; the same
  // size and time with other bytes does (the change time moved).
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& bytes)> change;
    bool asks;
  } cases[] = {
      {"untouched", [](const std::string&, const std::string&) {}, false},
      {"touched, same bytes",
       [](const std::string& file, const std::string&) {
         // Five seconds forward makes the time differ, so the save cannot stop at size and time;
         // it must compare the bytes to learn that nothing changed.
         std::filesystem::last_write_time(
             file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
       },
       false},
      {"rewritten with the same bytes",
       [](const std::string& file, const std::string& bytes) { files::AtomicWrite(file, bytes); },
       false},
      {"same size and time, other bytes",
       [](const std::string& file, const std::string& bytes) {
         // In place, as an editor that keeps the file's identity writes.
         const auto time = std::filesystem::last_write_time(file);
         // "r+b" updates the file without cutting it to zero length, so the size stays the same.
         std::FILE* out = std::fopen(file.c_str(), "r+b");
         ASSERT_TRUE(out);
         std::fseek(out, static_cast<long>(bytes.size() / 2), SEEK_SET);
         // Flipping the lowest bit replaces exactly one byte by a different one, for example 0x61
         // by 0x60.
         std::fputc(bytes[bytes.size() / 2] ^ 1, out);
         std::fclose(out);
         // The old time is put back only after the file is closed, because the buffered byte may
         // reach the disk at the close and set a new time.
         std::filesystem::last_write_time(file, time);
       },
       true},
      {"deleted", [](const std::string& file, const std::string&) { files::DeleteFile(file); },
       false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.SaveProjectFile();
    ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.Project()));
    f.dialogs.Log.clear();
    c.change(f.Project(), files::ReadFileText(f.Project()));
    // An answer is queued only for the case that should ask, and the count of boxes below must
    // agree.
    if (c.asks) f.dialogs.Answers.push_back(MsgResult::Yes);
    EXPECT_TRUE(SaveProject(f.ws, f.dialogs, false)) << c.name;
    EXPECT_EQ(f.dialogs.Messages().size(), c.asks ? 1u : 0u) << c.name;
    // This matters most for the deleted file: with nothing to overwrite, the save writes it again
    // without a question.
    EXPECT_TRUE(files::FileExists(f.Project())) << c.name;
  }
}

TEST(ProjectLock, AProcessIdReusedSinceTheLockWasWrittenLeavesItStale) {
  // The holder crashed, and its process id went to a process started later.
  const int64_t now = std::time(nullptr);
  // An hour before or after is far beyond clock rounding. A process started before the lock was
  // written can be its holder, so the lock is live; one started after it cannot, so the lock is
  // stale. The time in the lock's text stays the same for both.
  for (const int64_t started : {now - 3600, now + 3600}) {
    Fixture f;
    f.SaveProjectFile();
    LockEnvironment environment = f.Environment(kOurPid);
    environment.StartTime = [started](int64_t) { return std::optional<int64_t>(started); };
    // The lock has to be made anew from the changed environment, since the one from the fixture
    // knows no start times.
    f.ws.Lock = std::make_unique<ProjectLock>(environment);
    f.PutLock(",bob,here,200,2027-01-01 10:00,tok,\n");
    EXPECT_EQ(f.ws.Lock->Inspect(f.Project()).State,
              started > now ? LockState::Stale : LockState::Live);
  }
}

TEST(ProjectLock, ProcessesOfThisMachine) {
  const LockEnvironment here = ThisProcess();
  EXPECT_FALSE(here.Host.empty());
  EXPECT_TRUE(here.Alive(here.Pid));
  const std::optional<int64_t> started = here.StartTime(here.Pid);
  ASSERT_TRUE(started);
  // One second of slack covers a start time rounded up to whole seconds.
  EXPECT_LE(*started, std::time(nullptr) + 1);
  // Catches a start time in the wrong unit or counted from boot. It also assumes that the test
  // process itself is less than a day old.
  EXPECT_GT(*started, std::time(nullptr) - 24 * 3600);
  EXPECT_FALSE(here.StartTime(int64_t{1} << 40));
  // On POSIX, signalling process id 0 addresses the caller's own group, so a plain probe would
  // succeed; zero has to be refused beforehand.
  EXPECT_FALSE(here.Alive(0));
  // Cut to 32 bits, this number would become 0, so it also checks that a large id is not silently
  // shortened.
  EXPECT_FALSE(here.Alive(int64_t{1} << 40));
}

}  // namespace
}  // namespace korvane
