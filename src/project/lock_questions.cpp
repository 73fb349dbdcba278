/*
 * Decides, before a project is opened, renamed or saved, whether another holder or a changed file
 * stands in the way, and asks the user only then. Opening goes through AskAboutLock and then
 * ApplyLockChoice, which carries the answer into the workspace. Saving relies on the snapshot in
 * ws.ProjectOnDisk: RecordProjectOnDisk sets it after a read or write, and CheckDiskBeforeSave
 * compares it with the disk before the next write. A workspace without a lock object skips the
 * lock questions but still gets the disk check.
 */
#include "project/lock_questions.h"

#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "project/workspace.h"

namespace korvane {

namespace {

std::string Quoted(const std::string& file) {
  return "\"" + file + "\"";
}

// Who holds the project's lock, as the first sentence of a question; empty when the lock does
// not stand in the way.
std::string HolderSentence(const std::string& projectFile, const LockFinding& found) {
  switch (found.State) {
    case LockState::Live:
      return "The project " + Quoted(projectFile) +
             " is open in another Korvane window: " + DescribeLockOwner(found.Owner) + ".";
    case LockState::OtherHost:
      return "The project " + Quoted(projectFile) +
             " is open in Korvane on another computer: " + DescribeLockOwner(found.Owner) + ".";
    case LockState::Damaged:
      return "The project " + Quoted(projectFile) + " has a lock file that cannot be read (" +
             Quoted(files::ExtractFileName(LockFileOf(projectFile))) +
             "): another program may have it open.";
    // The states that need no question end here, and AskAboutLock reads the empty sentence as
    // leave to go on.
    default:
      return {};
  }
}

}  // namespace

LockChoice AskAboutLock(Workspace& ws, Dialogs& dialogs, const std::string& projectFile) {
  if (!ws.Lock) return LockChoice::Take;
  const std::string holder = HolderSentence(projectFile, ws.Lock->Inspect(projectFile));
  if (holder.empty()) return LockChoice::Take;
  switch (dialogs.MessageBox(
      holder + "\r\n\r\nOpen it read-only to look at it without saving over it, or open it anyway "
               "if nobody is working on it there (whichever window saves last then overwrites the "
               "other's changes).",
      "Project in Use", MsgIcon::Warning, MsgButtons::ReadOnlyAnywayCancel)) {
    // With these buttons Yes is the read-only one and No is the one that opens anyway. Other
    // results, such as a dismissed dialog, count as Cancel.
    case MsgResult::Yes:
      return LockChoice::ReadOnly;
    case MsgResult::No:
      return LockChoice::Take;
    default:
      return LockChoice::Cancel;
  }
}

// Call it only with Take or ReadOnly, since any choice other than ReadOnly takes the lock.
void ApplyLockChoice(Workspace& ws, LockChoice choice, const std::string& projectFile) {
  // Set before the test for a lock object, so read-only works without locks too, and a normal open
  // clears the mark left by an earlier project.
  ws.ReadOnlyFile = choice == LockChoice::ReadOnly ? projectFile : std::string();
  if (!ws.Lock) return;
  if (choice == LockChoice::ReadOnly)
    ws.Lock->Release();
  else
    // A folder the lock cannot be written to (read-only media) still opens; nothing is locked.
    ws.Lock->Take(projectFile);
}

void FollowProjectFile(Workspace& ws) {
  if (!ws.Lock || ws.ProjectFile.empty() || ws.ReadOnly() || ws.Lock->Held() == ws.ProjectFile)
    return;
  // Asks nothing, as the project is already in place. A lock held elsewhere or damaged makes this
  // window give up its old lock, which would otherwise still cover the previous file.
  const LockState state = ws.Lock->Inspect(ws.ProjectFile).State;
  if (state == LockState::Free || state == LockState::Stale)
    ws.Lock->Take(ws.ProjectFile);
  else
    ws.Lock->Release();
}

bool MayTakeName(Workspace& ws, Dialogs& dialogs, const std::string& projectFile,
                 const std::string& title) {
  if (!ws.Lock) return true;
  const LockFinding found = ws.Lock->Inspect(projectFile);
  // A damaged lock file does not refuse the name here, although AskAboutLock does ask about one.
  if (found.State != LockState::Live && found.State != LockState::OtherHost) return true;
  dialogs.MessageBox(
      HolderSentence(projectFile, found) + "\r\nClose it there first, or choose another name.",
      title, MsgIcon::Error);
  return false;
}

OverwriteChoice CheckDiskBeforeSave(Workspace& ws, Dialogs& dialogs) {
  // Nothing recorded for this file (a new project, the target of Save As): nothing to lose.
  if (!ws.ProjectOnDisk || ws.ProjectOnDisk->Path != ws.ProjectFile) return OverwriteChoice::Write;
  std::optional<FileSnapshot> now;
  switch (CompareWithDisk(*ws.ProjectOnDisk, kMaxProjectBytes, &now)) {
    case DiskChange::Same:
    case DiskChange::Gone:
      return OverwriteChoice::Write;
    case DiskChange::Touched:
      // The bytes are the same, so the new stamp is recorded and the next check can end at Same
      // without reading the file. Touched is returned only after a successful read, so now holds a
      // value.
      ws.ProjectOnDisk = now;
      return OverwriteChoice::Write;
    case DiskChange::Changed:
      break;
  }
  switch (dialogs.MessageBox(
      "The project file " + Quoted(ws.ProjectFile) +
          " was changed on disk since it was opened or last saved (by another program or "
          "another Korvane window).\r\n\r\nOverwrite it with this project, or save this "
          "project under another name?",
      "Save Project", MsgIcon::Warning, MsgButtons::OverwriteSaveAsCancel)) {
    case MsgResult::Yes:
      return OverwriteChoice::Write;
    case MsgResult::No:
      return OverwriteChoice::SaveAs;
    default:
      return OverwriteChoice::Cancel;
  }
}

void RecordProjectOnDisk(Workspace& ws) {
  // Run it right after the read or write; a change by another program before this point would be
  // recorded as this window's own. If the file cannot be read the record is empty, and the next
  // save asks nothing.
  ws.ProjectOnDisk = TakeSnapshot(ws.ProjectFile, kMaxProjectBytes);
}

}  // namespace korvane
