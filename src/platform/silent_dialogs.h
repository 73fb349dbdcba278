// Dialogs that show nothing and answer No to every question (Ok where Ok is the only answer):
// for work the user did not ask about, such as the projects behind the skin library's pictures,
// and for fuzz targets and benchmarks.
#pragma once

#include "platform/dialogs.h"

namespace korvane {

class SilentDialogs : public Dialogs {
 public:
  MsgResult MessageBox(const std::string&, const std::string&, MsgIcon, MsgButtons b) override {
    return b == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
  }
  std::vector<std::string> OpenFiles(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return {}; }
  using Dialogs::ChooseFolder;
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return {};
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return {};
  }
  std::optional<Rgb> ChooseColor(Rgb) override { return {}; }
  void ShowProgress(const std::string&, bool) override {}
  void SetProgress(int, int) override {}
  void CloseProgress() override {}
  void ProcessEvents() override {}
  void SetBusyCursor(bool) override {}
};

}  // namespace korvane
