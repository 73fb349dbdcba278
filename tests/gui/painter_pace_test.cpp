// A painter's pace in the real window: quick strokes one after another, a save at once,
// quick undos. Every pointer and key event lands, on the demo and on a project of 24 large
// textures, because palettes are made aside while the window keeps taking input.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/editor_area.h"
#include "app/main_window.h"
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
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using namespace korvane;

namespace {

// Actions at set times after the start, run by the window's own event loop as a user's
// input arrives: whatever holds the loop delays them, and a window that is disabled when
// one comes loses it.
void RunAtPace(const std::vector<std::pair<int, std::function<void()>>>& script) {
  // A precise timer per action, as input arrives on its own: an action due while the window
  // is busy runs inside the busy loop's event processing, as a real event would (coarse
  // timers may fire out of order, and one timer never fires inside its own action).
  size_t done = 0;
  QObject context;
  for (const auto& [at, act] : script)
    QTimer::singleShot(at, Qt::PreciseTimer, &context, [&done, act = act] {
      act();
      ++done;
    });
  QTRY_VERIFY_WITH_TIMEOUT(done == script.size(), 120000);
}

uint64_t PixelHash(const Bitmap& picture) {
  return test::Fnv1a(picture.Pixels().data(), picture.Pixels().size());
}

}  // namespace

class PainterPaceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    demo_ = WriteDemo((demoHome_.Path() / "program").string());
    large_ = std::make_unique<test::LargeProject>(largeHome_.Path());
  }

  void cleanup() {
    test::CloseDiscardingEdits(window_);
    boxes_.Log.clear();
  }

  void EveryQuickStrokeLandsAndASaveRightAfterWritesThem_data() {
    QTest::addColumn<bool>("large");
    QTest::newRow("demo") << false;
    QTest::newRow("24 x 2048^2") << true;
  }
  void EveryQuickStrokeLandsAndASaveRightAfterWritesThem() {
    QFETCH(bool, large);
    TObjetoTextura& texture = OpenAndSelect(large);
    TextureEditorPanel& panel = window_->Editor();
    const Bitmap before = *texture.Image;
    // 20 strokes at 10 a second, each down its own column, then Ctrl+S 100 ms after the last.
    std::vector<std::pair<int, std::function<void()>>> script;
    for (int i = 0; i < 20; ++i)
      script.emplace_back(i * 100, [&panel, i] { Stroke(panel, Column(i)); });
    script.emplace_back(19 * 100 + 100,
                        [this] { QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier); });
    RunAtPace(script);
    for (int i = 0; i < 20; ++i)
      QVERIFY2(texture.Image->Pixel(Column(i), 100) != before.Pixel(Column(i), 100),
               qPrintable(QString("stroke %1 was lost").arg(i)));
    // The file holds exactly what the window holds.
    QVERIFY(!texture.Modified);
    const Bitmap saved = ReadImageFile(texture.Filename);
    QCOMPARE(PixelHash(saved), PixelHash(*texture.Image));
    QTRY_VERIFY_WITH_TIMEOUT(window_->Controller().PalettesCurrent(), 60000);
  }

  void QuickUndosTakeBackEveryStrokeExactly_data() {
    QTest::addColumn<bool>("large");
    QTest::newRow("demo") << false;
    QTest::newRow("24 x 2048^2") << true;
  }
  void QuickUndosTakeBackEveryStrokeExactly() {
    QFETCH(bool, large);
    TObjetoTextura& texture = OpenAndSelect(large);
    TextureEditorPanel& panel = window_->Editor();
    const uint64_t first = PixelHash(*texture.Image);
    // 40 strokes then 40 Ctrl+Z, 20 a second.
    std::vector<std::pair<int, std::function<void()>>> script;
    for (int i = 0; i < 40; ++i)
      script.emplace_back(i * 50, [&panel, i] { Stroke(panel, Column(i % 20) + i / 20); });
    for (int i = 0; i < 40; ++i)
      script.emplace_back(2000 + i * 50, [this] {
        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
      });
    RunAtPace(script);
    QCOMPARE(PixelHash(*texture.Image), first);
    // Nothing more to take back: no step of another texture was walked into.
    QVERIFY(!window_->Work().History.CanUndo());
    QTRY_VERIFY_WITH_TIMEOUT(window_->Controller().PalettesCurrent(), 60000);
  }

 private:
  static int Column(int i) { return 12 + i * 11; }

  static void Stroke(TextureEditorPanel& panel, int x) {
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(x, 20));
    QTest::mouseMove(panel.ImageEditor, QPoint(x, 120));
    QTest::mouseMove(panel.ImageEditor, QPoint(x, 200));
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(x, 200));
  }

  TObjetoTextura& OpenAndSelect(bool large) {
    static TObjetoTextura none;
    DemoOutput target = demo_;
    if (large) {
      target.ProgramFolder = largeHome_.Path().string();
      target.Project = large_->Project;
    }
    window_ = test::OpenDemoWindow(target, boxes_, demoHome_.File("no-wine"), {1280, 720}, true);
    if (!window_) {
      QTest::qFail("the window did not show", __FILE__, __LINE__);
      return none;
    }
    TreeNode* chosen = nullptr;
    window_->Work().Tree.ForEach([&](TreeNode& node) {
      if (!chosen && node.Level() == 3 && node.Texture() && node.Texture()->Image) chosen = &node;
    });
    if (!chosen) {
      QTest::qFail("no texture", __FILE__, __LINE__);
      return none;
    }
    window_->SkinPage().ArbolTexturas->setCurrentIndex(window_->TreeItems().IndexOf(chosen));
    TextureEditorPanel& panel = window_->Editor();
    panel.SetZoomText("1X");
    panel.sb_brushsize->Slider->setValue(3);
    panel.sb_brushintensity->Slider->setValue(100);
    panel.Editor().SetPaintColour({255, 0, 255});
    QTest::qWait(50);
    return *chosen->Texture();
  }

  test::TempDir data_;
  test::TempDir demoHome_;
  test::TempDir largeHome_;
  DemoOutput demo_;
  std::unique_ptr<test::LargeProject> large_;
  test::LiveDialogs boxes_;
  std::unique_ptr<Tmain_unificada> window_;
};

QTEST_MAIN(PainterPaceTest)
#include "painter_pace_test.moc"
