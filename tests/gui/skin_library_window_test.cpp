// File > "Skin Library..." in a real window: the grid of the installed skins with their
// pictures, the filters, the faces and teams on hover, and opening one as open-package does.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QtTest>
#include <filesystem>

#include "app/main_window.h"
#include "app/skin_library_window.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/open_skin_package.h"
#include "support/cli_runner.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::LibrarySkin;
using korvane::SkinLibraryWindow;
namespace fs = std::filesystem;

namespace {

// The demo compiled and installed into a game folder, with a second model's skins whose model
// is not installed.
struct InstalledDemo {
  // Must stay the first member: Home and Game are built from it, and members are initialised in
  // the order they are declared.
  korvane::test::TempDir Dir;
  std::string Home = Dir.File("home"), Game = Dir.File("game");
  InstalledDemo() {
    QCOMPARE(korvane::test::RunCli({"demo", Home}).Code, 0);
    fs::create_directories(Game + "/Textures");
    fs::create_directories(Game + "/System");
    // Names the game folder the compile step installs into, so it has to be written before that
    // step runs.
    korvane::test::WriteFileText(Home + "/korvane.ini",
                                 "[Configuration]\r\nUnrealTournamentDirectory=" + Game + "\r\n");
    const auto r = korvane::test::RunCli(
        {"compile", Home + "/KorvaneDemoSkins_Demo.kvr", "--install", "--yes", "--home", Home});
    QVERIFY2(r.Code == 0, r.Err.c_str());
    // Only the listing of this skin is written, with no model for it, which gives the grid an
    // entry marked "model not installed".
    korvane::test::WriteFileText(
        Game + "/System/SoldierSkins.int",
        "[Public]\r\nObject=(Name=SoldierSkins.blkt1,Class=Texture,Description=\"Marine\")\r\n");
  }
  // The cache lies in this demo's own temporary folder, so a run does not pick up pictures drawn
  // by an earlier one. The width and height are what the picture size check expects.
  SkinLibraryWindow::Settings Settings() const {
    SkinLibraryWindow::Settings s;
    s.GameFolder = Game;
    s.Thumbnails.ProgramFolder = Home;
    s.Thumbnails.CacheFolder = Dir.File("cache");
    s.Thumbnails.CliProgram = KORVANE_CLI_PATH;
    s.Thumbnails.Width = 80;
    s.Thumbnails.Height = 100;
    return s;
  }
};

// Lists the items a filter leaves showing, in grid order, with line breaks turned into "|" so that
// each fits on one line: "Marine", "Soldier" and "model not installed" become
// "Marine|Soldier|model not installed".
QStringList VisibleTexts(const QListWidget& grid) {
  QStringList out;
  for (int i = 0; i < grid.count(); ++i)
    if (!grid.item(i)->isHidden()) out << grid.item(i)->text().replace('\n', '|');
  return out;
}

}  // namespace

// Both tests go through the real command line program: it builds and installs the demo, and it is
// also what the window is told to use for its thumbnails. That is why the waits are up to a minute
// long.
class SkinLibraryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the tests. Pointing WINEPREFIX at a folder that does not exist
  // keeps a Wine setup on the machine out of the results.
  void initTestCase() { qputenv("WINEPREFIX", "/nonexistent"); }

  void TheGridShowsEverySkinDrawnOnItsModel() {
    InstalledDemo demo;
    SkinLibraryWindow window(demo.Settings());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Working(), 60000);
    QCOMPARE(VisibleTexts(*window.Grid),
             (QStringList{"Desert Ranger|Korvane Demo Figure", "Steel Guard|Korvane Demo Figure",
                          "Marine|Soldier|model not installed"}));
    QCOMPARE(window.ModelFilter->count(), 3);  // all, the demo's, the soldier's
    // Every view of the installed model's skins drawn, the right size.
    for (size_t i = 0; i < 2; ++i)
      for (const std::string& picture : window.Pictures(i)) {
        // An empty path means no picture was drawn. QSKIP leaves the whole test, so the tooltip
        // and filter checks below do not run either on such a machine.
        if (picture.empty()) QSKIP("the renderer draws nothing here (no OpenGL)");
        QCOMPARE(QImage(QString::fromStdString(picture)).size(), QSize(80, 100));
      }
    QCOMPARE(window.Pictures(1).size(), size_t{2});  // Steel Guard and its red team
    QVERIFY(window.Grid->item(1)->toolTip().contains("Red team"));
    QVERIFY(window.Grid->item(1)->toolTip().contains("<img src="));
    QVERIFY(window.Grid->item(2)->toolTip().contains("model not installed"));
    // With this variable set to a folder, the test also leaves a picture of the window there;
    // unset, nothing is saved.
    const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!shots.isEmpty()) window.grab().save(shots + "/skin_library.png");

    // Typed in lower case to check that the filter ignores case.
    window.TextFilter->setText("steel");
    QCOMPARE(VisibleTexts(*window.Grid), QStringList{"Steel Guard|Korvane Demo Figure"});
    // Cleared first so that the model filter is tested alone.
    window.TextFilter->clear();
    window.ModelFilter->setCurrentText("Soldier");
    QCOMPARE(VisibleTexts(*window.Grid), QStringList{"Marine|Soldier|model not installed"});
    // A skin without its model cannot be opened.
    window.Grid->setCurrentItem(window.Grid->item(2));
    QVERIFY(!window.OpenButton->isEnabled());
  }

  // The command line's result serves as the expected value: the same package is opened once by
  // open-package and once through the window, and the two project files must have the same text.
  void OpeningASkinGivesTheProjectOpenPackageGives() {
    InstalledDemo demo;
    const auto cli =
        korvane::test::RunCli({"open-package", demo.Game + "/Textures/KorvaneDemoSkins_Demo.utx",
                               "-o", demo.Dir.File("cli"), "--home", demo.Home});
    QVERIFY2(cli.Code == 0, cli.Err.c_str());

    korvane::test::ScriptedDialogs boxes;
    korvane::Tmain_unificada::Options options;
    options.ProgramFolder = demo.Home;
    // The main window is given a pointer to boxes, so boxes is declared first and is destroyed
    // after it.
    options.UseDialogs = &boxes;
    korvane::Tmain_unificada main(options);
    QCOMPARE(main.Action("file.skin_library")->text(), QString("Skin Library..."));

    SkinLibraryWindow window(demo.Settings(), &main);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits only for the three entries, since opening a skin does not need its picture.
    QTRY_VERIFY_WITH_TIMEOUT(window.Grid->count() == 3, 60000);
    bool opened = false;
    window.OnOpen = [&](const LibrarySkin& skin) {
      // Queues the folder to answer with before the call that asks for it.
      boxes.FolderAnswers.push_back(demo.Dir.File("window"));
      opened = korvane::OpenSkinPackageFrom(main.Work(), boxes, {},
                                            {skin.Location.File, skin.Location.Member});
    };
    window.Grid->setCurrentItem(window.Grid->item(1));
    QVERIFY(window.OpenButton->isEnabled());
    window.Grid->scrollToItem(window.Grid->item(1));
    QTest::qWait(50);  // the grid lays its cells out when idle
    // The rectangle is in viewport coordinates, so the mouse events below go to the viewport and
    // not to the grid itself.
    const QRect cell = window.Grid->visualItemRect(window.Grid->item(1));
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(window.Grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(window.Grid->viewport(), Qt::LeftButton, {}, cell.center());
    // On failure this reports the last box shown, which usually tells why the skin was not opened.
    QVERIFY2(opened, boxes.Log.empty()
                         ? "nothing shown"
                         : (boxes.Log.back().Kind + ": " + boxes.Log.back().Text).c_str());
    QVERIFY(korvane::SaveProject(main.Work(), boxes, false));
    // The window's project lies in a subfolder named after the package, the command line's
    // directly in the folder given with -o. The texts must be equal in spite of the different
    // places.
    QCOMPARE(korvane::test::ReadFileText(
                 demo.Dir.File("window/KorvaneDemoSkins_Demo/KorvaneDemoSkins_Demo.kvr")),
             korvane::test::ReadFileText(demo.Dir.File("cli/KorvaneDemoSkins_Demo.kvr")));
  }
};

QTEST_MAIN(SkinLibraryWindowTest)
#include "skin_library_window_test.moc"
