// The Qt side of the core's dialogs: message boxes and their answers, file filters, the
// progress window, the code page 1252 edge and the help page's address.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/QtTest>
#include <functional>
#include <utility>
#include <vector>

#include "app/help.h"
#include "app/progress_window.h"
#include "app/qt_dialogs.h"
#include "app/text_codec.h"
#include "support/temp_dir.h"

using namespace korvane;

namespace {

// Runs action on the next modal box to open, once the event loop shows it.
void OnNextBox(std::function<void(QMessageBox*)> action) {
  // The timer fires once an event loop runs, and the first to run after this call is normally the
  // one the modal box starts. So call this before the line that opens the box. The action is
  // copied into the timer's lambda, but locals it captured by reference must still exist when the
  // box opens.
  QTimer::singleShot(0, [action] {
    // The cast gives null when no modal widget is open or when it is not a message box, and then
    // the action is skipped and nothing here answers the box.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) action(box);
  });
}

// The window a progress box is centred over, shown on the screen.
bool ShowOwner(QWidget& owner) {
  owner.resize(800, 600);
  owner.show();
  // False when the window system has not shown the window in time, so callers wrap this in
  // QVERIFY.
  return QTest::qWaitForWindowExposed(&owner);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. The tests build their own owner and QtDialogs, so they share little but
// the application-wide state, such as the override cursor. A modal call blocks until the box is
// answered, so a test first queues an action that notes what the box shows and closes it, then
// makes the call, then compares.
class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void MessageBoxTitleIconAndAnswers() {
    QWidget owner;
    QtDialogs dialogs(&owner);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // The values are copied out before the click, which ends the box. They are compared after
    // MessageBox returns because a failing QCOMPARE inside the lambda would leave only the lambda,
    // not the test.
    OnNextBox([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(dialogs.MessageBox("Save the project?", "Save Project", MsgIcon::Question,
                                MsgButtons::YesNo),
             MsgResult::Yes);
    QCOMPARE(title, QString("Save Project"));
    QCOMPARE(text, QString("Save the project?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, 2);  // Yes and No only

    // Closing a Yes/No box answers No.
    OnNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(dialogs.MessageBox("Q?", "T", MsgIcon::Question, MsgButtons::YesNo), MsgResult::No);

    // Overwrites the count and icon left by the first box, so the checks below see this one.
    OnNextBox([&](QMessageBox* box) {
      buttons = static_cast<int>(box->buttons().size());
      icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    // The buttons argument is left out here, and the default is a single Ok.
    QCOMPARE(dialogs.MessageBox("Failed", "ERROR", MsgIcon::Error), MsgResult::Ok);
    QCOMPARE(buttons, 1);
    QCOMPARE(icon, QMessageBox::Critical);
  }

  // Boxes with named buttons: the texts shown, what each answers, and what Enter and Escape
  // answer (Enter never the choice that loses work).
  void NamedButtonsAnswerAsTheySay() {
    // Named pairs each button's text with the answer it must give, and Enter holds the answer to
    // the Return key. Cancel is not listed because every case has it: it is counted separately and
    // tested through Escape. In the overwrite case Enter must give No, which is "Save As...", so
    // that a stray Return does not overwrite.
    const struct {
      MsgButtons Buttons;
      std::vector<std::pair<QString, MsgResult>> Named;
      MsgResult Enter;
    } cases[] = {
        {MsgButtons::SaveAllDiscardChooseCancel,
         {{"Save All", MsgResult::Yes},
          {"Discard", MsgResult::No},
          {"Choose...", MsgResult::Choose}},
         MsgResult::Yes},
        {MsgButtons::ReadOnlyAnywayCancel,
         {{"Open Read-Only", MsgResult::Yes}, {"Open Anyway", MsgResult::No}},
         MsgResult::Yes},
        {MsgButtons::OverwriteSaveAsCancel,
         {{"Overwrite", MsgResult::Yes}, {"Save As...", MsgResult::No}},
         MsgResult::No},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
      // One box gives one answer, so the box is opened again for each named button.
      for (const auto& [text, answer] : c.Named) {
        QStringList shown;
        // C++17 does not let a lambda capture a structured binding directly, so text = text makes
        // a copy of it.
        OnNextBox([&, text = text](QMessageBox* box) {
          // All the texts are gathered before any button is clicked. The match below is exact, so
          // a text with a mnemonic ampersand in it would find no button.
          for (QAbstractButton* button : box->buttons()) shown << button->text();
          for (QAbstractButton* button : box->buttons())
            if (button->text() == text) button->click();
        });
        QCOMPARE(dialogs.MessageBox("Q?", "T", MsgIcon::Question, c.Buttons), answer);
        // The extra button is Cancel: three named buttons make four, two make three.
        QCOMPARE(shown.size(), static_cast<qsizetype>(c.Named.size() + 1));
        QVERIFY(shown.contains(text));
      }
      OnNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
      QCOMPARE(dialogs.MessageBox("Q?", "T", MsgIcon::Question, c.Buttons), c.Enter);
      OnNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
      QCOMPARE(dialogs.MessageBox("Q?", "T", MsgIcon::Question, c.Buttons), MsgResult::Cancel);
    }
  }

  // A long list (every texture of a package that could not be read) keeps the box on a
  // 1280x720 screen with its button reachable; the whole text is in the detail area.
  void ALongMessageFitsASmallScreen_data() {
    // The order of the columns is the order in which each row streams its values. The cut column
    // says whether the box is expected to shorten the text and move the whole of it to the
    // details.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QStringList many;
    for (int i = 1; i <= 300; ++i)
      many << QString("/home/p/skins/Texture%1.pcx: the picture data ends early").arg(i);
    // The rows are long in different ways: 301 lines with the heading, 10,000 characters with no
    // line break, and 3,001 characters with no space to wrap at. The short row checks that an
    // ordinary message is left alone.
    QTest::newRow("300 lines") << ("These textures could not be read:\n" + many.join('\n')) << true;
    QTest::newRow("one long line") << QString("word ").repeated(2000) << true;
    QTest::newRow("long path without spaces") << ("/" + QString("x").repeated(3000)) << true;
    QTest::newRow("short") << QString("The project was saved.") << false;
  }

  void ALongMessageFitsASmallScreen() {
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QtDialogs dialogs;
    QSize size;
    QString shown, details;
    bool okVisible = false;
    OnNextBox([&](QMessageBox* box) {
      // Makes the box take its final size before it is measured. The frame geometry includes the
      // window's border and title bar, which also have to fit on the screen.
      box->adjustSize();
      size = box->frameGeometry().size();
      shown = box->text();
      details = box->detailedText();
      okVisible = box->button(QMessageBox::Ok)->isVisible();
      box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(dialogs.MessageBox(text.toStdString(), "Open Skin Package", MsgIcon::Warning),
             MsgResult::Ok);
    // Prints the measured size when the check fails, for example 1400x300.
    QVERIFY2(size.width() <= 1280 && size.height() <= 720,
             qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY(okVisible);
    // The details are filled exactly when the text was cut, so a short message gets no needless
    // detail area.
    QCOMPARE(details.isEmpty(), !cut);
    if (cut) {
      QCOMPARE(details, text);
      // This counts line breaks, and a text with n breaks has n + 1 lines, so the text may be one
      // line longer than kBoxShownLines.
      QVERIFY(shown.count('\n') <= kBoxShownLines);
      QVERIFY(shown.contains("\"Show Details...\""));
    } else {
      QCOMPARE(shown, text);
    }
    // Long runs without spaces wrap in the box.
    QVERIFY(!shown.contains(QString("x").repeated(130)));
  }

  void MessageBoxOverABusyWindowTakesInput() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Qt passes the disabled state of a widget on to its children, and the box has this window as
    // its owner. The box must take input all the same.
    owner.setEnabled(false);
    QtDialogs dialogs(&owner);
    bool enabled = false;
    OnNextBox([&](QMessageBox* box) {
      // Read before the click, because click() does nothing on a disabled button.
      enabled = box->isEnabled();
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.MessageBox("Working", "NOTE", MsgIcon::Information);
    QVERIFY(enabled);
  }

  void FolderBrowserShowsItsPrompt() {
    test::TempDir dir;
    QtDialogs dialogs;
    QString title, prompt;
    bool directories = false;
    // OnNextBox only acts on a QMessageBox, so the folder dialog needs a timer of its own.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->windowTitle();
      prompt = dialog->labelText(QFileDialog::LookIn);
      directories = dialog->fileMode() == QFileDialog::Directory;
      // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
      // possible, and since the function is virtual, QFileDialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();
    });
    // Nothing is selected in the dialog, so accepting it must give back the folder it was opened
    // on.
    const auto chosen = dialogs.ChooseFolder(FolderDialogOptions{
        "Exporting Template Textures", dir.Path().string(), "Select save directory"});
    QCOMPARE(title, QString("Exporting Template Textures"));
    QCOMPARE(prompt, QString("Select save directory"));
    QVERIFY(directories);
    QVERIFY(chosen);
    QCOMPARE(std::filesystem::path(*chosen), dir.Path());
  }

  // The input alternates descriptions and patterns, split by "|". Each pair becomes "description
  // (patterns)", with spaces for the semicolons between patterns and ";;" between pairs. A
  // description keeps its own parentheses, so "Korvane Projects (*.kvr)|*.kvr" shows the pattern
  // twice. "*.*" turns into "*", and so does an empty pattern.
  void FileFiltersInQtForm() {
    const struct {
      const char* Filter;
      const char* Expected;
    } cases[] = {
        {"", ""},
        {"Korvane Projects (*.kvr)|*.kvr", "Korvane Projects (*.kvr) (*.kvr)"},
        {"Read me files (*.txt, *.htm)|*.txt;*.htm|All files (*.*)|*.*",
         "Read me files (*.txt, *.htm) (*.txt *.htm);;All files (*.*) (*)"},
        {"All pictures|*.bmp;*.jpg", "All pictures (*.bmp *.jpg)"},
        {"Odd|", "Odd (*)"},
    };
    for (const auto& c : cases) QCOMPARE(ConvertFileFilter(c.Filter), QString(c.Expected));
  }

  void ProgressWindow() {
    QWidget owner;
    QVERIFY(ShowOwner(owner));
    QtDialogs dialogs(&owner);
    dialogs.ShowProgress("Loading project Skins.kvr...", false);
    // Handling events at once must not bring the window up early; QTRY_VERIFY below then keeps the
    // event loop running until it appears.
    dialogs.ProcessEvents();
    auto* window = owner.findChild<Tfrm_mensaje*>();
    QVERIFY(window);
    // Shown once the work has taken longer than the delay, modal while it lasts.
    QVERIFY(!window->isVisible());
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->size(), QSize(339, 63));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->Message->text(), QString("Loading project Skins.kvr..."));
    QVERIFY(window->Message->alignment() & Qt::AlignHCenter);
    QVERIFY(window->Bar->isHidden());
    // Centred over its owner.
    const QPoint ownerCentre = owner.mapToGlobal(owner.rect().center());
    // The few pixels of slack allow for rounding, as a window of 339 by 63 has odd sides and its
    // owner even ones.
    QVERIFY((window->geometry().center() - ownerCentre).manhattanLength() <= 4);

    // A second call while the window is open changes that same window: the pointer found above is
    // used for the checks that follow. The second argument turns the bar on.
    dialogs.ShowProgress("Generating palettes...", true);
    dialogs.SetProgress(30, 100);
    QVERIFY(!window->Bar->isHidden());
    QCOMPARE(window->Bar->value(), 30);
    dialogs.CloseProgress();
    // A deferred deletion waits for the event loop to come round. Delivering it here makes sure
    // the window is gone before findChild looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!owner.findChild<Tfrm_mensaje*>());
  }

  void MessageBoxDuringProgressIsNotCovered() {
    QWidget owner;
    QVERIFY(ShowOwner(owner));
    QtDialogs dialogs(&owner);
    dialogs.SetBusyCursor(true);
    dialogs.ShowProgress("Generating palettes...", false);
    auto* window = owner.findChild<Tfrm_mensaje*>();
    // Wait until the window is really up, or the check that the box hides it would prove nothing.
    QTRY_VERIFY(window->isVisible());
    // Both start at the failing value, so the test cannot pass if the action never runs.
    bool coveredDuringBox = true;
    Qt::CursorShape pointerDuringBox = Qt::WaitCursor;
    OnNextBox([&](QMessageBox* box) {
      coveredDuringBox = window->isVisible();
      pointerDuringBox = QGuiApplication::overrideCursor()->shape();
      box->accept();
    });
    dialogs.MessageBox("Texture too big", "ERROR", MsgIcon::Error);
    QVERIFY(!coveredDuringBox);
    QCOMPARE(pointerDuringBox, Qt::ArrowCursor);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The work goes on: the window is back.
    dialogs.ProcessEvents();
    QVERIFY(window->isVisible());
    dialogs.CloseProgress();
    // The override cursor belongs to the whole application, so one left behind would carry over
    // into later tests.
    dialogs.SetBusyCursor(false);
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  void Cp1252Edge() {
    // In code page 1252, E9 is the accented e, 80 the euro sign, and 93 and 94 the curly quotes.
    // 81 has no character assigned; it becomes U+0081 so that it can turn back into the same byte.
    const std::string bytes = "Caf\xE9 \x80 \x93quoted\x94 \x81";
    const QString text = FromCp1252(bytes);
    QCOMPARE(text, QString::fromUtf8("Caf\u00e9 \u20ac \u201cquoted\u201d \u0081"));
    QCOMPARE(ToCp1252(text).value(), bytes);

    QString unsupported;
    QVERIFY(!ToCp1252(QString::fromUtf8("\u65e5\u672c \u65e5 \u0416"), &unsupported));
    // Each character that does not fit is reported once, in order of first appearance. The second
    // U+65E5 is left out, and so are the spaces, which do fit.
    QCOMPARE(unsupported, QString::fromUtf8("\u65e5\u672c\u0416"));
    QVERIFY_THROWS_EXCEPTION(TextEncodingError, ToCp1252OrThrow(QString::fromUtf8("\u0416")));

    QLineEdit edit;
    edit.setValidator(new Cp1252Validator(&edit));
    edit.insert(QString::fromUtf8("ok\u00e9"));
    // QLineEdit drops an insertion its validator rejects, so the text stays as it was.
    edit.insert(QString::fromUtf8("\u0416"));
    QCOMPARE(edit.text(), QString::fromUtf8("ok\u00e9"));
  }

  void MessagesCarryingPathsShowAsUtf8() {
    QCOMPARE(DisplayText("plain"), QString("plain"));
    // C3 A9 is valid UTF-8 and is read as such. The lone E9 on the next line is not, so it is read
    // as code page 1252, and both show the same letter.
    QCOMPARE(DisplayText("/home/u/caf\xC3\xA9.kvr"), QString::fromUtf8("/home/u/caf\u00e9.kvr"));
    QCOMPARE(DisplayText("Caf\xE9"), QString::fromUtf8("Caf\u00e9"));
    QCOMPARE(QStringToPath(PathToQString("/tmp/\xC3\xA9")), std::string("/tmp/\xC3\xA9"));
  }

  void HelpAddressCarriesTheTopic() {
    // Neither folder exists, so the page has to be found without the help of these two arguments.
    const QString file = FindHelpFile("/no/such/folder", "/no/such/exe");
    QVERIFY(!file.isEmpty());
    QFile page(file);
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The fragment checked below has to match an id in the page, or the browser would have nowhere
    // to jump to.
    QVERIFY(page.readAll().contains("id=\"main-window\""));
    const QUrl url = HelpUrl(file, kHelpContents);
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.fragment(), QString("main-window"));
    QCOMPARE(url.toLocalFile(), file);
  }
};

// Makes a main() that creates the QApplication and runs the slots. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
