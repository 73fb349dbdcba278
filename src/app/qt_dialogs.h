// The desktop program's answers to the core's questions: message boxes, file, folder, text
// and colour dialogs, the progress window and the busy cursor.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"

class QWidget;

namespace korvane {

class Tfrm_mensaje;

// "Desc|*.a;*.b|Other|*.*" as Qt writes it: "Desc (*.a *.b);;Other (*)". A description that
// already lists its patterns keeps its own wording.
QString ConvertFileFilter(const std::string& filter);

// A message box's text, cut so that the box fits a 1280x720 screen: past this many lines (or
// characters) the box shows the first ones and the whole text goes in its scrollable detail
// area. Details is empty for a text short enough to show whole.
inline constexpr int kBoxShownLines = 14;
inline constexpr qsizetype kBoxShownChars = 1000;
struct BoxText {
  QString Shown;
  QString Details;
};
// Shown also gets places to wrap in long runs without spaces.
BoxText SplitBoxText(const QString& text);
// The cut alone.
BoxText SplitLongText(const QString& text);

class QtDialogs : public Dialogs {
 public:
  // Work shorter than this shows no progress window.
  static constexpr int kProgressDelayMs = 200;

  // parent owns the boxes (they are modal over it); may be null.
  explicit QtDialogs(QWidget* parent = nullptr);
  ~QtDialogs() override;

  void SetParent(QWidget* parent) { parent_ = parent; }

  // A box with OK alone asked for while the user's input is held back (see held_input.h) shows
  // once that input has been delivered; a question shows at once, after those waiting.
  MsgResult MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                       MsgButtons buttons = MsgButtons::Ok) override;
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
  void ProcessEvents() override;
  void SetBusyCursor(bool busy) override;

 protected:
  std::optional<std::string> ChooseFolderWithPrompt(const FolderDialogOptions& options) override;

 private:
  struct Box {
    std::string Text, Title;
    MsgIcon Icon;
  };
  MsgResult ShowBox(const std::string& text, const std::string& title, MsgIcon icon,
                    MsgButtons buttons);
  void ShowWaitingBoxes();

  QPointer<QWidget> parent_;
  std::vector<Box> waiting_;
  // Lets a box's delayed showing find out whether these dialogs are still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Shows the progress window once its delay has passed, unless a box is up.
  void PopupProgress();
  // Around every message box.
  void BoxShown(bool shown);

  QPointer<Tfrm_mensaje> progress_;
  bool progressDue_ = false;
  int boxesShown_ = 0;
  bool busyCursor_ = false;
};

}  // namespace korvane
