// Everything the core asks of the user goes through Dialogs, so commands run headless:
// the desktop program answers with real windows, the tests with scripted answers, the
// command line from its flags. Texts are 8-bit (code page 1252) as the rest of the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

enum class MsgIcon { None, Error, Warning, Information, Question };
// Boxes with named buttons answer as these say; closing any of them answers Cancel.
// SaveAllDiscardChooseCancel: "Save All" answers Yes, "Discard" No, "Choose..." Choose (the
// caller then asks item by item). ReadOnlyAnywayCancel: "Open Read-Only" Yes, "Open Anyway"
// No. OverwriteSaveAsCancel: "Overwrite" Yes, "Save As..." No.
enum class MsgButtons {
  Ok,
  YesNo,
  OkCancel,
  YesNoCancel,
  SaveAllDiscardChooseCancel,
  ReadOnlyAnywayCancel,
  OverwriteSaveAsCancel,
};
enum class MsgResult { Ok, Yes, No, Cancel, Choose };

struct Rgb {
  uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct FileDialogOptions {
  std::string Title;
  // "Description|*.a;*.b|Other|*.c" as the platform's filters are written.
  std::string Filter;
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;  // without the dot
  bool AllowMultiple = false;
};

struct FolderDialogOptions {
  std::string Title;
  std::string InitialDir;
  // A line above the folder list telling what the folder is for; empty for none.
  std::string Prompt;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A Yes/No box returns only Yes or No (closing it counts as No); a Yes/No/Cancel box counts
  // closing as Cancel.
  virtual MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                               MsgButtons buttons = MsgButtons::Ok) = 0;
  // Empty when cancelled.
  virtual std::vector<std::string> OpenFiles(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> SaveFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                  const std::string& initialDir) = 0;
  // The folder browser with its prompt; nullopt when cancelled.
  std::optional<std::string> ChooseFolder(const FolderDialogOptions& options) {
    return ChooseFolderWithPrompt(options);
  }
  // nullopt when cancelled.
  virtual std::optional<std::string> InputBox(const std::string& title, const std::string& prompt,
                                              const std::string& initialValue) = 0;
  virtual std::optional<Rgb> ChooseColor(Rgb initial) = 0;

  // The borderless progress window: a message and an optional bar.
  virtual void ShowProgress(const std::string& message, bool withBar) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  virtual void CloseProgress() = 0;

  // One pass of the event loop (lets a progress window paint).
  virtual void ProcessEvents() = 0;
  virtual void SetBusyCursor(bool busy) = 0;

  // Convenience: first file of OpenFiles.
  std::optional<std::string> OpenFile(const FileDialogOptions& options) {
    auto files = OpenFiles(options);
    if (files.empty()) return std::nullopt;
    return files.front();
  }

 protected:
  // Implementers that can show the prompt override this; by default it is left out.
  virtual std::optional<std::string> ChooseFolderWithPrompt(const FolderDialogOptions& options) {
    return ChooseFolder(options.Title, options.InitialDir);
  }
};

}  // namespace korvane
