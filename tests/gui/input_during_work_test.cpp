// Keys and strokes a painter sends while the program loads, compiles or imports into a large
// project all take effect, in the order sent, once the work ends. The input is real: it goes
// through the X server (xdotool's XTEST), as a user's does, not straight to a widget.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_area.h"
#include "app/held_input.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "app/widgets.h"
#include "demo/demo_writer.h"
#include "image/image_io.h"
#include "project/project_controller.h"
#include "project/texture_tree.h"
#include "support/byte_hash.h"
#include "support/demo_window.h"
#include "support/large_project.h"
#include "support/live_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

using namespace korvane;

namespace {

uint64_t PixelHash(const Bitmap& picture) {
  return test::Fnv1a(picture.Pixels().data(), picture.Pixels().size());
}

enum class Work { Load, Compile, Import };

}  // namespace

Q_DECLARE_METATYPE(Work)

class InputDuringWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
      QSKIP("xdotool is not installed (apt-get install xdotool): real input cannot be sent");
    if (QGuiApplication::platformName() != "xcb")
      QSKIP("real input needs an X server (run under xvfb-run)");
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    demo_ = WriteDemo((demoHome_.Path() / "program").string());
    large_ = std::make_unique<test::LargeProject>(largeHome_.Path());
    // Pictures of another skin to import, as large.
    const Bitmap picture = test::PlasmaPicture(test::LargeProject::kSize, 7, 0);
    for (int i = 0; i < 6; ++i) {
      imports_.push_back(largeHome_.File("wxyz1g" + std::to_string(i) + ".bmp"));
      WriteImageFile(imports_.back(), picture);
    }
  }

  void cleanup() {
    boxes_.OnProgress = nullptr;
    test::CloseDiscardingEdits(window_);
    boxes_.Log.clear();
  }

  void KeysAndStrokesDuringLongWorkAllLandInOrder_data() {
    QTest::addColumn<Work>("work");
    QTest::newRow("load") << Work::Load;
    QTest::newRow("compile") << Work::Compile;
    QTest::newRow("import") << Work::Import;
  }
  void KeysAndStrokesDuringLongWorkAllLandInOrder() {
    QFETCH(Work, work);
    // Both start from the large project open (the load reads it again), the tree focused.
    DemoOutput target = demo_;
    target.ProgramFolder = largeHome_.Path().string();
    target.Project = large_->Project;
    window_ = test::OpenDemoWindow(target, boxes_, demoHome_.File("no-wine"), {1280, 720}, true);
    QVERIFY(window_);
    TextureEditorPanel& panel = window_->Editor();
    panel.SetZoomText("1X");
    panel.sb_brushsize->Slider->setValue(5);
    panel.sb_brushintensity->Slider->setValue(100);
    QTRY_VERIFY_WITH_TIMEOUT(window_->Controller().PalettesCurrent(), 60000);
    QTreeView& tree = *window_->SkinPage().ArbolTexturas;
    if (work != Work::Load) tree.setCurrentIndex(window_->TreeItems().IndexOf(FirstTexture()));
    tree.setFocus();
    const std::string file = FirstTexture()->Texture()->Filename;
    const Bitmap before = ReadImageFile(file);

    std::vector<QString> tools;
    for (const char* id : {"tool.brush", "tool.tint", "tool.lighten", "tool.darken"})
      connect(window_->Action(id), &QAction::triggered, this,
              [&tools, id] { tools.push_back(id); });

    // On a load, three steps down the tree from the project to its first texture; then three
    // tools in turn, a stroke down the editor with the last, and Ctrl+S to save the texture.
    // A key lost or taken out of order shows: the tools stay disabled, the stroke darkens or
    // tints, or the file keeps its old picture.
    const QWidget& viewport = *panel.ScrollBoxEditor->viewport();
    // Each case strokes a column of its own: the files are shared.
    const int column = 40 + 80 * static_cast<int>(work);
    QStringList input{"key", "--delay", "20"};
    if (work == Work::Load)
      input << "Down"
            << "Down"
            << "Down";
    input << "t"
          << "d"
          << "l";
    for (const auto& [command, y] :
         {std::pair{"mousedown", 30}, {"mousemove", 100}, {"mousemove", 180}, {"mouseup", 180}}) {
      const QPoint at = viewport.mapToGlobal(QPoint(column, y));
      input << "mousemove" << QString::number(at.x()) << QString::number(at.y());
      if (QString(command) != "mousemove") input << command << "1";
    }
    input << "key"
          << "ctrl+s";
    bool sent = false;
    boxes_.OnProgress = [&](const std::string& message) {
      const char* const expected = work == Work::Load      ? "Loading project"
                                   : work == Work::Compile ? "Compiling project"
                                                           : "Importing textures";
      if (sent || message.rfind(expected, 0) != 0) return;
      sent = true;
      QCOMPARE(QProcess::execute("xdotool", input), 0);
      // The X server has the input; the window's connection reads it while the work goes on.
      QThread::msleep(200);
    };
    window_->Guard([&] {
      if (work == Work::Load) {
        window_->LoadProjectCommand(large_->Project);
      } else if (work == Work::Compile) {
        window_->CompileCommand(CompileTarget::Files);
      } else {
        boxes_.OpenAnswers.push_back(imports_);
        window_->ImportTexturesCommand();
      }
    });
    QVERIFY2(sent, "the work showed no progress message to send the input during");

    TreeNode* first = FirstTexture();
    QVERIFY(first);
    TObjetoTextura& texture = *first->Texture();
    QTRY_VERIFY_WITH_TIMEOUT(!texture.Modified && PixelHash(*texture.Image) != PixelHash(before),
                             20000);
    QCOMPARE(window_->Work().Tree.FirstSelected(), first);
    QCOMPARE(tools, (std::vector<QString>{"tool.tint", "tool.darken", "tool.lighten"}));
    // Saved after the stroke, and the stroke made with the lightening tool.
    QCOMPARE(PixelHash(ReadImageFile(file)), PixelHash(*texture.Image));
    int changed = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const Rgb was = before.Pixel(x, y), now = texture.Image->Pixel(x, y);
        if (was == now) continue;
        ++changed;
        QVERIFY2(now.R + now.G + now.B > was.R + was.G + was.B,
                 qPrintable(QString("%1,%2").arg(x).arg(y)));
      }
    QVERIFY(changed > 100);
  }

  // The box reporting the work's end comes after the keys typed during the work instead of
  // taking them; a question still comes at once.
  void AReportOfTheWorkShowsAfterTheInputHeldBack() {
    QWidget owner;
    auto* field = new QLineEdit(&owner);
    owner.resize(300, 100);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    field->setFocus();
    QtDialogs dialogs(&owner);

    HoldUserInput(true);
    QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "20", "abc"}), 0);
    QThread::msleep(200);
    for (int i = 0; i < 5; ++i) RunDueEvents();
    QCOMPARE(field->text(), QString());
    // Watches for the box from inside its own event loop, then closes it.
    QString typedWhenShown;
    bool shown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || shown) return;
      shown = true;
      typedWhenShown = field->text();
      QCOMPARE(box->text(), QString("Project compiled!"));
      box->accept();
    });
    watch.start(20);
    // The report waits, answered OK.
    QVERIFY(dialogs.MessageBox("Project compiled!", "Compilation", MsgIcon::Information) ==
            MsgResult::Ok);
    QVERIFY(!shown);
    HoldUserInput(false);
    QTRY_VERIFY(shown);
    QCOMPARE(typedWhenShown, QString("abc"));
  }

 private:
  TreeNode* FirstTexture() const {
    TreeNode* first = nullptr;
    window_->Work().Tree.ForEach([&](TreeNode& node) {
      if (!first && node.Level() == 3 && node.Texture() && node.Texture()->Image) first = &node;
    });
    return first;
  }

  test::TempDir data_;
  test::TempDir demoHome_;
  test::TempDir largeHome_;
  DemoOutput demo_;
  std::unique_ptr<test::LargeProject> large_;
  std::vector<std::string> imports_;
  test::LiveDialogs boxes_;
  std::unique_ptr<Tmain_unificada> window_;
};

QTEST_MAIN(InputDuringWorkTest)
#include "input_during_work_test.moc"
