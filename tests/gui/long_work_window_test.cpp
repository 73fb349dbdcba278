// Long work in the real window: loading a large project, compiling it and importing many
// pictures show the progress window once they take longer than its delay; it paints while
// the work goes on, the pointer is busy meanwhile and the user's input waits for the work's
// end, and the pointer is restored afterwards.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest/QtTest>
#include <filesystem>
#include <memory>

#include "app/held_input.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/qt_dialogs.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "platform/ini_file.h"
#include "support/large_project.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Answers from the script, but the real progress window and pointer.
class RealProgress : public test::ScriptedDialogs {
 public:
  // Must be called before any progress call, since the overrides below use qt_ unchecked. It
  // cannot be set in a constructor: the main window needs the dialogs first, and the real dialogs
  // need the main window as owner.
  void SetOwner(QWidget* owner) { qt_ = std::make_unique<QtDialogs>(owner); }
  void ShowProgress(const std::string& message, bool withBar) override {
    ScriptedDialogs::ShowProgress(message, withBar);
    qt_->ShowProgress(message, withBar);
  }
  void SetProgress(int position, int maximum) override {
    ScriptedDialogs::SetProgress(position, maximum);
    qt_->SetProgress(position, maximum);
  }
  void CloseProgress() override {
    ScriptedDialogs::CloseProgress();
    qt_->CloseProgress();
  }
  void ProcessEvents() override {
    ScriptedDialogs::ProcessEvents();
    qt_->ProcessEvents();
  }
  void SetBusyCursor(bool busy) override {
    ScriptedDialogs::SetBusyCursor(busy);
    qt_->SetBusyCursor(busy);
  }

 private:
  std::unique_ptr<QtDialogs> qt_;
};

// What the progress window showed each time it painted.
struct Painted {
  QString Message;
  bool BusyPointer;
  bool InputHeld;
};

class PaintWatch : public QObject {
 public:
  PaintWatch() { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  std::vector<Painted> Seen;
  bool Showed(const QString& message) const {
    for (const Painted& p : Seen)
      if (p.Message == message) return true;
    return false;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      if (auto* window = qobject_cast<Tfrm_mensaje*>(object)) {
        const QCursor* pointer = QGuiApplication::overrideCursor();
        Seen.push_back({window->Message->text(), pointer && pointer->shape() == Qt::WaitCursor,
                        UserInputHeld()});
      }
    return false;
  }
};

// Side of the model's section and of the project's pictures: 2048 x 2048 is 4,194,304 pixels to
// read for one picture.
constexpr int kSize = 2048;

}  // namespace

class LongWorkWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // One program folder for all: a model of one 2048x2048 section, a project of large
  // pictures, and smaller pictures to import.
  void initTestCase() {
    test::WriteLargeModel(home_.Path(), kSize);

    IniFile ini;
    ini.WriteString("General", "Model", "giant");
    ini.WriteString("Groups", "abcd", "Big");
    // Written once, read as often as named: reading is what the load spends its time on.
    WriteImageFile(home_.File("f0.png"), test::PlasmaPicture(kSize, 3, 0));
    for (int i = 0; i < 10; ++i) {
      const std::string id = "f" + std::to_string(i);
      if (i > 0) fs::copy_file(home_.File("f0.png"), home_.File(id + ".png"));
      const std::string section = "abcd#1#< Default >" + id + " (" + id + ")";
      ini.WriteString(section, "Identifier", id);
      ini.WriteString(section, "Description", "< Default >" + id);
      ini.WriteString(section, "Filename", id + ".png");
    }
    project_ = home_.File("giantSkins_big.kvr");
    ini.Save(project_);
    WriteImageFile(home_.File("small.png"), test::PlasmaPicture(512, 5, 0));
    // Enough files that the import outlasts the progress delay with its pictures read on every
    // core.
    for (int i = 0; i < 160; ++i) {
      imports_.push_back(home_.File("wxyz1g" + std::to_string(i) + ".png"));
      fs::copy_file(home_.File("small.png"), imports_.back());
    }
  }

  void LoadCompileAndImportShowTheirProgressAndRestoreThePointer() {
    RealProgress boxes;
    Tmain_unificada::Options options;
    options.ProgramFolder = home_.Path().string();
    options.UseDialogs = &boxes;
    Tmain_unificada window(options);
    boxes.SetOwner(&window);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    struct Case {
      const char* Name;
      QString Message;
      std::function<void()> Run;
    } cases[] = {
        {"load", "Loading project giantSkins_big.kvr...",
         [&] { window.LoadProjectCommand(project_); }},
        {"compile", "Compiling project giantSkins_big.kvr...",
         [&] { window.Action("compile.files")->trigger(); }},
        {"import", "Importing textures...",
         [&] {
           boxes.OpenAnswers.push_back(imports_);
           window.Action("textures.import")->trigger();
         }},
    };
    for (const Case& c : cases) {
      PaintWatch watch;
      QElapsedTimer took;
      took.start();
      c.Run();
      const qint64 ms = took.elapsed();
      QVERIFY2(ms > 2 * QtDialogs::kProgressDelayMs,
               qPrintable(QString("%1 took only %2 ms").arg(c.Name).arg(ms)));
      QVERIFY2(watch.Showed(c.Message), c.Name);
      for (const Painted& p : watch.Seen) {
        QVERIFY2(p.BusyPointer, qPrintable(p.Message));
        QVERIFY2(p.InputHeld, qPrintable(p.Message));
      }
      QVERIFY2(!QGuiApplication::overrideCursor(), c.Name);
      QVERIFY2(window.isEnabled(), c.Name);
      QVERIFY(!window.findChild<Tfrm_mensaje*>());
    }
    QCOMPARE(window.Work().Tree.Project()->ChildCount(), size_t{2});
    QVERIFY(fs::exists(home_.File("giantSkins_big.utx")));
  }

 private:
  test::TempDir home_;
  std::string project_;
  std::vector<std::string> imports_;
};

QTEST_MAIN(LongWorkWindowTest)
#include "long_work_window_test.moc"
