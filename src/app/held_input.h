// Long work on the window's thread (a load, a compile, an import) lets the window's events run
// so that it keeps painting, but not the user's keys and pointer events: those wait in the
// window system's queue and reach the windows, in the order they came, once the work ends.
// None is lost (a disabled window would drop them), and none acts on a project half read or
// half written.
#pragma once

#include <QObject>
#include <functional>

namespace korvane {

// The main window holds input while its busy lock is taken.
void HoldUserInput(bool held);
bool UserInputHeld();
// True from a hold's start until the input it held back has been delivered.
bool HeldInputPending();

// Runs the events that are due, leaving the user's input queued while it is held.
void RunDueEvents();

// Runs run once the input held back has been delivered (at once when none is pending): a box
// that only informs, asked for at the end of the work, comes after the keys typed during it
// instead of taking them. Dropped when context is destroyed first.
void AfterHeldInput(QObject* context, std::function<void()> run);

}  // namespace korvane
