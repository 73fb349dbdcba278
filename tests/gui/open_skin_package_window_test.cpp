// File > "Open Skin Package..." in the real window: the model dialog, and the new project in
// the tree, unsaved, with its pictures written.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/skin_model_dialog.h"
#include "app/texture_tree_view.h"
#include "support/cli_runner.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::SkinModelDialog;
using korvane::Tmain_unificada;
namespace fs = std::filesystem;

namespace {

// The demo in a program folder, its project compiled beside it.
struct CompiledDemo {
  // Dir has to come first: the initialisers of Home and Utx below build their paths from it, and
  // members are initialised in the order they are declared.
  korvane::test::TempDir Dir;
  std::string Home = Dir.File("home");
  std::string Utx = Home + "/KorvaneDemoSkins_Demo.utx";
  CompiledDemo() {
    QCOMPARE(korvane::test::RunCli({"demo", Home}).Code, 0);
    // Utx is not returned by the command. It is the path where the compiled package is expected,
    // in the same folder that is passed as --home.
    auto compiled =
        korvane::test::RunCli({"compile", Home + "/KorvaneDemoSkins_Demo.kvr", "--home", Home});
    QVERIFY2(compiled.Code == 0, compiled.Err.c_str());
  }
};

// Runs act on the model dialog once it is shown; rejects any other modal window.
void WhenModelDialog(std::function<void(SkinModelDialog*)> act) {
  // The timer is on the heap because this function returns before the first tick. It must be armed
  // before the action is triggered, as the modal dialog then holds up the caller while its own
  // event loop keeps the timer running.
  auto* poll = new QTimer;
  auto started = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
    // A modal window of another type gives null here and is left alone; polling goes on until the
    // dialog appears or ten seconds have passed.
    if (auto* dialog = qobject_cast<SkinModelDialog*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, because waiting for the window to become active processes events,
      // and another tick would find the same dialog and run act twice.
      poll->stop();
      poll->deleteLater();
      dialog->activateWindow();
      if (QTest::qWaitForWindowActive(dialog)) act(dialog);
      // Closes a dialog that act left open, or that never became active, so that the blocked
      // caller gets control back.
      if (dialog->isVisible()) dialog->reject();
    } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      poll->stop();
      poll->deleteLater();
      qWarning("no model dialog was shown");
    }
  });
  poll->start(10);
}

// Gives the caption of the first top row, then those of its direct children in order. Deeper
// levels are not visited.
QStringList TopCaptions(const QAbstractItemModel& model) {
  QStringList lines;
  const QModelIndex project = model.index(0, 0);
  lines << project.data().toString();
  for (int row = 0; row < model.rowCount(project); ++row)
    lines << model.index(row, 0, project).data().toString();
  return lines;
}

// The window over the demo's program folder, shown, with scripted boxes.
struct Session {
  // Window is declared last so that it is destroyed first: it holds the address of Boxes and works
  // in Demo's folder.
  CompiledDemo Demo;
  korvane::test::ScriptedDialogs Boxes;
  std::unique_ptr<Tmain_unificada> Window;
  Session() {
    Tmain_unificada::Options options;
    options.ProgramFolder = Demo.Home;
    options.UseDialogs = &Boxes;
    Window = std::make_unique<Tmain_unificada>(options);
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
  }
};

}  // namespace

// Each test builds its own Session, so a project opened in one cannot be seen in the next. Answers
// and the dialog handler are queued first, then the menu action is triggered.
class OpenSkinPackageWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
  }

  void OpensTheCompiledDemoAsANewProject() {
    Session s;
    CompiledDemo& demo = s.Demo;
    korvane::test::ScriptedDialogs& boxes = s.Boxes;
    Tmain_unificada& window = *s.Window;
    QCOMPARE(window.Action("file.open_package")->text(), QString("Open Skin Package..."));
    QCOMPARE(window.Action("file.open_package")->shortcut(), QKeySequence("Ctrl+Shift+O"));

    boxes.OpenAnswers.push_back({demo.Utx});
    boxes.FolderAnswers.push_back(demo.Dir.File("pictures"));
    QStringList offered;
    QString selected, hint;
    // The handler runs inside trigger() below and writes to these locals by reference. It mostly
    // records what the dialog shows, and the comparisons follow once the dialog has closed.
    WhenModelDialog([&](SkinModelDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Model of the Skin Package"));
      for (int i = 0; i < dialog->Models->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dialog->Models->topLevelItem(i);
        // The three columns are joined with a bar, so one comparison with "Korvane Demo
        // Figure|KorvaneDemo|9" checks the texts, their order and that a single model is offered.
        offered << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
      }
      selected = dialog->Models->currentItem() ? dialog->Models->currentItem()->text(1) : QString();
      hint = dialog->Hint->text();
      // A picture of the dialog is saved only when this variable names a folder; an ordinary run
      // writes none.
      const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
      if (!shots.isEmpty()) dialog->grab().save(shots + "/skin_model.png");
      dialog->btn_ok->click();
    });
    window.Action("file.open_package")->trigger();

    QCOMPARE(offered, QStringList{"Korvane Demo Figure|KorvaneDemo|9"});
    QCOMPARE(selected, QString("KorvaneDemo"));
    QCOMPARE(
        hint,
        QString(
            "The model that explains the most texture names is selected; you may choose another."));
    QVERIFY2(boxes.Messages().empty(),
             boxes.Messages().empty() ? "" : boxes.Messages().back().Text.c_str());
    const std::string folder = demo.Dir.File("pictures/KorvaneDemoSkins_Demo");
    QCOMPARE(window.Work().ProjectFile, folder + "/KorvaneDemoSkins_Demo.kvr");
    QVERIFY(window.Work().ProjectModified);
    QVERIFY(fs::exists(folder + "/stel1.png"));
    // The project already has a path but no file there, while its pictures are on disk. That is
    // why it counts as modified and why Save must be enabled.
    QVERIFY(!fs::exists(window.Work().ProjectFile));
    QCOMPARE(TopCaptions(window.TreeItems()),
             (QStringList{"KorvaneDemoSkins_Demo (KorvaneDemo)", "Desert Ranger (dsrt)",
                          "Steel Guard (stel)"}));
    QVERIFY(window.Action("file.save")->isEnabled());
  }

  void CancellingTheModelLeavesEverythingAsItWas() {
    Session s;
    CompiledDemo& demo = s.Demo;
    korvane::test::ScriptedDialogs& boxes = s.Boxes;
    Tmain_unificada& window = *s.Window;
    boxes.OpenAnswers.push_back({demo.Utx});
    WhenModelDialog([](SkinModelDialog* dialog) { dialog->btn_cancel->click(); });
    window.Action("file.open_package")->trigger();
    // The session starts without a project, so an empty path means that cancelling did not leave a
    // half-made one behind.
    QVERIFY(window.Work().ProjectFile.empty());
    QVERIFY(boxes.FolderAnswers.empty());
    QVERIFY(boxes.Messages().empty());
  }

 private:
  korvane::test::TempDir data_;
};

QTEST_MAIN(OpenSkinPackageWindowTest)
#include "open_skin_package_window_test.moc"
