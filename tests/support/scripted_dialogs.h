// Dialogs for headless tests: every box shown is logged with its exact title and text, and
// questions are answered from a queue. A question with no queued answer fails the test, so
// an unexpected prompt never passes silently.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace korvane::test {

struct ShownBox {
  std::string Kind;  // "message", "open", "save", "folder", "input", "color", "progress"
  std::string Title;
  std::string Text;
  MsgIcon Icon = MsgIcon::None;
  MsgButtons Buttons = MsgButtons::Ok;
  // File dialogs: the folder they opened in.
  std::string Folder = {};
};

class ScriptedDialogs : public Dialogs {
 public:
  // Answers, consumed in order by the call kind that needs them.
  std::deque<MsgResult> Answers;
  std::deque<std::vector<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::deque<std::optional<std::string>> FolderAnswers;
  std::deque<std::optional<std::string>> InputAnswers;
  std::deque<std::optional<Rgb>> ColorAnswers;

  std::vector<ShownBox> Log;
  int ProcessEventsCalls = 0;
  bool Busy = false;
  bool ProgressOpen = false;
  int ProgressPosition = 0, ProgressMaximum = 0;

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                       MsgButtons buttons) override;
  std::vector<std::string> OpenFiles(const FileDialogOptions& options) override;
  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  using Dialogs::ChooseFolder;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& initialDir) override;
  std::optional<std::string> InputBox(const std::string& title, const std::string& prompt,
                                      const std::string& initialValue) override;
  std::optional<Rgb> ChooseColor(Rgb initial) override;
  void ShowProgress(const std::string& message, bool withBar) override;
  void SetProgress(int position, int maximum) override;
  void CloseProgress() override;
  void ProcessEvents() override { ++ProcessEventsCalls; }
  void SetBusyCursor(bool busy) override { Busy = busy; }

  // The message boxes only (not file dialogs or progress), in order.
  std::vector<ShownBox> Messages() const;

 protected:
  // Logged as a "folder" box whose Text is the initial folder, "|", the prompt.
  std::optional<std::string> ChooseFolderWithPrompt(const FolderDialogOptions& options) override;
};

}  // namespace korvane::test
