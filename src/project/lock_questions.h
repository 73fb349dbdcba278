// The questions that keep two windows (or two programs) from silently saving over each other:
// before a project is opened while another window holds its lock, before Save writes over a
// file that changed on disk since it was read, before Save As writes over a project open
// elsewhere. All go through Dialogs.
#pragma once

#include <string>

namespace korvane {

class Dialogs;
class Workspace;

enum class LockChoice { Take, ReadOnly, Cancel };
// Before projectFile is opened: Take when it is free, stale (replaced silently) or this
// window's own; otherwise the user chooses "Open Read-Only", "Open Anyway" (Take) or Cancel.
// Take when the workspace keeps no locks.
LockChoice AskAboutLock(Workspace& ws, Dialogs& dialogs, const std::string& projectFile);
// Once the project is in place: the lock taken (and the old one given up), or none held and
// the project read-only.
void ApplyLockChoice(Workspace& ws, LockChoice choice, const std::string& projectFile);
// After a command that may have given the project another file (a skin package opened as a
// project): the lock follows it when that file is free, else none is held.
void FollowProjectFile(Workspace& ws);
// A new project's file (New Project, Save As): refused with a message while another window
// holds its lock; true to go on.
bool MayTakeName(Workspace& ws, Dialogs& dialogs, const std::string& projectFile,
                 const std::string& title);

enum class OverwriteChoice { Write, SaveAs, Cancel };
// Before Save writes ws.ProjectFile: Write when the file is still the one last read or
// written (or only touched, or gone); otherwise the user chooses "Overwrite", "Save As..." or
// Cancel.
OverwriteChoice CheckDiskBeforeSave(Workspace& ws, Dialogs& dialogs);
// After the project file was read or written: what it is now, for the next save's check.
void RecordProjectOnDisk(Workspace& ws);

}  // namespace korvane
