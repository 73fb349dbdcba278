// Scripted answers for the window tests, but long work lets the window's events run as the
// real program's does, and a test may act when a progress message first shows (the work has
// begun and holds the window).
#pragma once

#include <functional>
#include <string>

#include "app/held_input.h"
#include "support/scripted_dialogs.h"

namespace korvane::test {

class LiveDialogs : public ScriptedDialogs {
 public:
  // Called with each progress message as it is shown.
  std::function<void(const std::string& message)> OnProgress;

  void ShowProgress(const std::string& message, bool withBar) override {
    ScriptedDialogs::ShowProgress(message, withBar);
    if (OnProgress) OnProgress(message);
  }
  void ProcessEvents() override {
    ScriptedDialogs::ProcessEvents();
    RunDueEvents();
  }
};

}  // namespace korvane::test
