/*
 * Puts up the program's modal boxes and pickers with Qt and turns the user's answer back into the
 * core's own types. Text passes through the codec helpers in both directions, and a cancelled
 * picker or input comes back as an empty result. Notices asked for while typed input is held back
 * wait in a queue, which is emptied when that input has been delivered or just before the next box
 * that shows at once. Message boxes, the progress window and the busy cursor share state: while a
 * message box is up, the progress window stays hidden and an arrow replaces the wait cursor.
 */
#include "app/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "app/held_input.h"
#include "app/progress_window.h"
#include "app/text_codec.h"

namespace korvane {

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Applies the settings that opening and saving have in common. The callers set the accept mode and
// file mode themselves afterwards. Empty options are skipped, so Qt's own defaults stay in force
// for them.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogOptions& options) {
  dialog.setWindowTitle(DisplayText(options.Title));
  if (!options.InitialDir.empty()) dialog.setDirectory(PathToQString(options.InitialDir));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QString filter = ConvertFileFilter(options.Filter);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  if (!options.DefaultExt.empty())
    dialog.setDefaultSuffix(QString::fromStdString(options.DefaultExt));
  // Comes after setDirectory because a bare file name is resolved against the dialog's current
  // directory.
  if (!options.FileName.empty()) dialog.selectFile(PathToQString(options.FileName));
}

}  // namespace

namespace {

// Long runs without a space (a path) get places to wrap, so the box keeps a screen's width.
QString Wrappable(const QString& text) {
  constexpr qsizetype kRun = 60;
  QString out;
  qsizetype run = 0;
  for (const QChar c : text) {
    out += c;
    run = c.isSpace() ? 0 : run + 1;
    // From 60 unbroken characters on, the next slash, backslash or dot gets a break after it; with
    // none of these, the break is forced at 120. A run of 300 letters is therefore broken after
    // 120 and after 240. The inserted character is a zero-width space, so the text looks unchanged
    // where it doesn't wrap.
    if (run >= kRun && (c == '/' || c == '\\' || c == '.' || run >= 2 * kRun)) {
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

}  // namespace

BoxText SplitBoxText(const QString& text) {
  // Cutting comes first, so the invisible characters don't count against the limits, and Details
  // keeps the text exactly as given, fit for copying.
  const BoxText parts = SplitLongText(text);
  return {Wrappable(parts.Shown), parts.Details};
}

// Both limits must hold for the text to be shown whole. With 14 short lines nothing is cut; with
// 20 short lines the first 12 are shown, followed by a blank line and a notice that 8 more are in
// the details.
BoxText SplitLongText(const QString& text) {
  QStringList lines = text.split('\n');
  if (lines.size() <= kBoxShownLines && text.size() <= kBoxShownChars) return {text, {}};
  // The first lines as they are, up to the limits; a single long line is cut at a space.
  QStringList shown;
  qsizetype chars = 0;
  for (const QString& line : lines) {
    // Two of the allowed lines are kept back for the blank line and the notice added below, so the
    // result has at most 14 lines before wrapping.
    if (shown.size() >= kBoxShownLines - 2 || chars + line.size() > kBoxShownChars) {
      if (shown.isEmpty()) {
        // Reached when the very first line is over the limit by itself; without this the box would
        // show nothing but the notice. The search runs backwards from index 1000. A result of -1
        // (no space) or 0 (only a leading space) would leave an empty piece, so the line is then
        // cut at exactly 1000 characters.
        qsizetype cut = line.lastIndexOf(' ', kBoxShownChars);
        if (cut <= 0) cut = kBoxShownChars;
        shown << line.left(cut) + "...";
      }
      break;
    }
    shown << line;
    // The extra one stands for the newline that join puts back.
    chars += line.size() + 1;
  }
  // Zero when a single long line was cut: that line counts as shown, so the notice gives no number
  // of further lines.
  const qsizetype rest = lines.size() - shown.size();
  shown << ""
        << (rest > 0
                ? QString("The whole text (%1 more lines) is under \"Show Details...\".").arg(rest)
                : QString("The whole text is under \"Show Details...\"."));
  // The details hold the whole text, not just the remainder, as the notice promises. Its wording
  // matches the button QMessageBox adds once a detailed text is set.
  return {shown.join('\n'), text};
}

QString ConvertFileFilter(const std::string& filter) {
  if (filter.empty()) return {};
  const QStringList parts = DisplayText(filter).split('|');
  QStringList result;
  // Descriptions sit at even positions and their patterns right after them, hence the step of two.
  // "Maps|*.unr;*.un2" gives "Maps (*.unr *.un2)". A last description without patterns is still
  // accepted and matches all files.
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns;
    if (i + 1 < parts.size())
      for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
        // "*.*" would miss files without a dot, common on Linux.
        patterns << (pattern.trimmed() == "*.*" ? QStringLiteral("*") : pattern.trimmed());
    if (patterns.isEmpty()) patterns << "*";
    // Runs after the pattern fallback, so there is text to borrow even when both halves are blank.
    if (description.isEmpty()) description = patterns.join(' ');
    result << description + " (" + patterns.join(' ') + ")";
  }
  return result.join(";;");
}

namespace {

struct NamedButton {
  const char* Text;
  const char* Name;  // the button's object name, for tests that click it
  QMessageBox::ButtonRole Role;
  MsgResult Answer;
  bool Default = false;  // what Enter answers: never the choice that loses work
};

// The one table for button sets that Qt's standard buttons can't express. ShowBox reads it twice,
// first to create the buttons and then to translate the clicked one, so a new set needs just an
// entry here. Cancel is left out because ShowBox adds it to each of these sets. Object names must
// differ within a set, since the answer is looked up by name.
std::vector<NamedButton> NamedButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::SaveAllDiscardChooseCancel:
      return {{"Save All", "SaveAll", QMessageBox::AcceptRole, MsgResult::Yes, true},
              {"Discard", "Discard", QMessageBox::DestructiveRole, MsgResult::No},
              {"Choose...", "Choose", QMessageBox::ActionRole, MsgResult::Choose}};
    case MsgButtons::ReadOnlyAnywayCancel:
      return {{"Open Read-Only", "OpenReadOnly", QMessageBox::AcceptRole, MsgResult::Yes, true},
              {"Open Anyway", "OpenAnyway", QMessageBox::DestructiveRole, MsgResult::No}};
    case MsgButtons::OverwriteSaveAsCancel:
      return {{"Overwrite", "Overwrite", QMessageBox::DestructiveRole, MsgResult::Yes},
              {"Save As...", "SaveAs", QMessageBox::AcceptRole, MsgResult::No, true}};
    default:
      return {};
  }
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

// The progress window may belong to the parent and the override cursor belongs to the application,
// so both could outlast this object. Deleting the window also ends its delay timer, whose handler
// uses this object.
QtDialogs::~QtDialogs() {
  CloseProgress();
  SetBusyCursor(false);
}

MsgResult QtDialogs::MessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                MsgButtons buttons) {
  // The keys typed during the work belong to the window they were typed at, not to the box
  // that reports the work's end.
  if (buttons == MsgButtons::Ok && HeldInputPending()) {
    waiting_.push_back({text, title, icon});
    // The first box in the queue schedules the showing, and later ones just join it. If a question
    // empties the queue earlier, the scheduled call finds nothing to do.
    if (waiting_.size() == 1) {
      QObject* context = parent_ ? static_cast<QObject*>(parent_.data())
                                 : static_cast<QObject*>(QCoreApplication::instance());
      // The call may come after this object is gone. The weak pointer expires together with
      // alive_, and it is checked before any member is touched.
      AfterHeldInput(context, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) ShowWaitingBoxes();
      });
    }
    // The caller goes on before the user has seen the box. That is harmless for a lone OK button,
    // whose answer is known beforehand; a box with a choice can't be put off this way.
    return MsgResult::Ok;
  }
  ShowWaitingBoxes();
  return ShowBox(text, title, icon, buttons);
}

void QtDialogs::ShowWaitingBoxes() {
  while (!waiting_.empty()) {
    const Box box = waiting_.front();
    // The entry is copied and removed before it is shown, because exec runs an event loop in which
    // further boxes may be queued or this function entered again. A reference into the vector
    // could dangle, and an entry left in place could show twice.
    waiting_.erase(waiting_.begin());
    ShowBox(box.Text, box.Title, box.Icon, MsgButtons::Ok);
  }
}

MsgResult QtDialogs::ShowBox(const std::string& text, const std::string& title, MsgIcon icon,
                             MsgButtons buttons) {
  // A long text (a list of files that could not be read) would make a box taller than the
  // screen with its buttons off it: the rest goes in the box's scrollable detail area.
  const BoxText parts = SplitBoxText(DisplayText(text));
  QMessageBox box(ToQtIcon(icon), DisplayText(title), parts.Shown, QMessageBox::NoButton, parent_);
  box.setObjectName("MessageBox");
  if (!parts.Details.isEmpty()) box.setDetailedText(parts.Details);
  switch (buttons) {
    case MsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);  // closing the box answers No
      break;
    case MsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    default: {
      for (const NamedButton& named : NamedButtons(buttons)) {
        QPushButton* button = box.addButton(named.Text, named.Role);
        button->setObjectName(named.Name);
        if (named.Default) box.setDefaultButton(button);
      }
      // Closing the box or pressing Escape counts as clicking this button, which matches no entry
      // in the table and so ends as Cancel.
      box.setEscapeButton(box.addButton(QMessageBox::Cancel));
      break;
    }
  }
  // A box over a window disabled by the busy lock must still take input.
  box.setEnabled(true);
  // Paired with the call after exec; the count must return to zero or the progress window would
  // never come back.
  BoxShown(true);
  box.exec();
  BoxShown(false);
  QAbstractButton* clicked = box.clickedButton();
  // Buttons added with custom text yield NoButton here, which is why the named sets are told apart
  // by object name further down. Without a clicked button the answer falls to the cautious side:
  // No for YesNo, Cancel for the sets that offer it.
  const auto answer = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgResult::Ok;
    case MsgButtons::YesNo:
      return answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    case MsgButtons::OkCancel:
      return answer == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
    case MsgButtons::YesNoCancel:
      if (answer == QMessageBox::Yes) return MsgResult::Yes;
      return answer == QMessageBox::No ? MsgResult::No : MsgResult::Cancel;
    default: {
      const QString name = clicked ? clicked->objectName() : QString();
      for (const NamedButton& named : NamedButtons(buttons))
        if (name == named.Name) return named.Answer;
      return MsgResult::Cancel;
    }
  }
  return MsgResult::Cancel;
}

std::vector<std::string> QtDialogs::OpenFiles(const FileDialogOptions& options) {
  QFileDialog dialog(parent_);
  dialog.setObjectName("OpenDialog");
  PrepareFileDialog(dialog, options);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.AllowMultiple ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
  std::vector<std::string> chosen;
  // Cancelling gives an empty list, so callers need no separate flag.
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(QStringToPath(file));
  return chosen;
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogOptions& options) {
  QFileDialog dialog(parent_);
  dialog.setObjectName("SaveDialog");
  PrepareFileDialog(dialog, options);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QStringToPath(dialog.selectedFiles().front());
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& title,
                                                   const std::string& initialDir) {
  const QString folder =
      QFileDialog::getExistingDirectory(parent_, DisplayText(title), PathToQString(initialDir));
  if (folder.isEmpty()) return std::nullopt;
  return QStringToPath(folder);
}

// Without a prompt the plain folder picker will do, and the desktop's own dialog can be used.
std::optional<std::string> QtDialogs::ChooseFolderWithPrompt(const FolderDialogOptions& options) {
  if (options.Prompt.empty()) return ChooseFolder(options.Title, options.InitialDir);
  QFileDialog dialog(parent_, DisplayText(options.Title), PathToQString(options.InitialDir));
  dialog.setObjectName("FolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  // The desktop's own dialog would not show the prompt.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setLabelText(QFileDialog::LookIn, DisplayText(options.Prompt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QStringToPath(dialog.selectedFiles().front());
}

std::optional<std::string> QtDialogs::InputBox(const std::string& title, const std::string& prompt,
                                               const std::string& initialValue) {
  QString text = FromCp1252(initialValue);
  // Asks again until the text fits code page 1252 or the user cancels. The rejected text is
  // offered again as the starting value, so one bad character doesn't cost the user the rest.
  for (;;) {
    bool ok = false;
    text = QInputDialog::getText(parent_, DisplayText(title), DisplayText(prompt),
                                 QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    QString unsupported;
    if (auto bytes = ToCp1252(text, &unsupported)) return bytes;
    QMessageBox::warning(parent_, DisplayText(title), UnsupportedCharactersMessage(unsupported));
  }
}

std::optional<Rgb> QtDialogs::ChooseColor(Rgb initial) {
  const QColor color =
      QColorDialog::getColor(QColor(initial.R, initial.G, initial.B), parent_, "Color");
  // Qt reports a cancelled colour dialog as an invalid colour.
  if (!color.isValid()) return std::nullopt;
  return Rgb{static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue())};
}

void QtDialogs::ShowProgress(const std::string& message, bool withBar) {
  // A further call during the same work reuses the window and its running delay; it just changes
  // the message and bar and sets the position back to zero.
  if (!progress_) {
    progress_ = new Tfrm_mensaje(parent_);
    progressDue_ = false;
    // Work that ends within the delay never flashes a box; longer work shows it once the
    // delay has passed and the work next lets events run.
    auto* delay = new QTimer(progress_);
    delay->setSingleShot(true);
    QObject::connect(delay, &QTimer::timeout, progress_, [this] {
      progressDue_ = true;
      if (boxesShown_ == 0) PopupProgress();
    });
    delay->start(kProgressDelayMs);
  }
  progress_->SetMessage(DisplayText(message));
  progress_->ShowBar(withBar);
  progress_->SetPosition(0);
}

void QtDialogs::SetProgress(int position, int maximum) {
  if (!progress_) return;
  progress_->SetPosition(position, maximum);
  PopupProgress();
}

void QtDialogs::CloseProgress() {
  // The QPointer clears itself on deletion, so a second call does nothing and the next
  // ShowProgress starts afresh with a new delay.
  if (progress_) delete progress_.data();
  progressDue_ = false;
}

void QtDialogs::ProcessEvents() {
  // Brings the window back after a message box hid it, before the events are run that let it
  // paint.
  PopupProgress();
  RunDueEvents();
}

void QtDialogs::PopupProgress() {
  if (progress_ && progressDue_ && boxesShown_ == 0 && !progress_->isVisible()) progress_->Popup();
}

void QtDialogs::BoxShown(bool shown) {
  // A count rather than a flag, since one box can open while another is up; the progress window
  // may return when the last has closed.
  boxesShown_ += shown ? 1 : -1;
  // The box the user must answer is not hidden under the progress window (which stays on
  // top) and shows the ordinary pointer; the window comes back when the work goes on.
  if (shown && progress_) progress_->hide();
  if (busyCursor_) {
    if (shown)
      QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  }
}

void QtDialogs::SetBusyCursor(bool busy) {
  // Override cursors form a stack, so asking twice for the same state must not push or pop twice.
  // Without a GUI application there is no cursor to change, and the state stays as it was.
  if (busy == busyCursor_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  busyCursor_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace korvane
