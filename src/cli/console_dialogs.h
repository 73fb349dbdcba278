// Dialogs for the command line: messages go to standard error, questions are answered from
// the command line's flags, and nothing ever waits for input.
#pragma once

#include <optional>

#include "platform/dialogs.h"

namespace korvane::cli {

class ConsoleDialogs : public Dialogs {
 public:
  // The answer to every Yes/No question; nullopt answers No and remembers the question.
  std::optional<bool> Answer;
  bool Quiet = false;
  // The last question that was answered No because no answer was given.
  std::string Unanswered;
  // Messages shown with the error icon: a command that showed one did not do its job.
  int Errors = 0;

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                       MsgButtons buttons) override;
  std::vector<std::string> OpenFiles(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
  using Dialogs::ChooseFolder;
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<Rgb> ChooseColor(Rgb) override { return std::nullopt; }
  void ShowProgress(const std::string& message, bool withBar) override;
  void SetProgress(int, int) override {}
  void CloseProgress() override {}
  void ProcessEvents() override {}
  void SetBusyCursor(bool) override {}
};

// "\r\n" turned into "\n" for a terminal.
std::string ConsoleText(const std::string& text);

}  // namespace korvane::cli
