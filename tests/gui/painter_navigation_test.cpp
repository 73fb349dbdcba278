// The editor window moved about as a painter moves it, over the demo project: panels that
// float, hide and come back after a restart, the layout at small and large windows, panning
// and zooming the flat picture with the usual keys and buttons, strokes begun beside the
// picture, and the brush size keys.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest/QtTest>
#include <cmath>
#include <memory>
#include <optional>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/settings_dialog.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "app/widgets.h"
#include "demo/demo_writer.h"
#include "project/texture_tree.h"
#include "support/demo_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::TextureEditorPanel;
using korvane::Tmain_unificada;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// Searches depth first: a node's children are looked through before its next sibling, so the
// result is the topmost texture as the tree would show it fully expanded. An empty or textureless
// model gives an invalid index, which callers must check.
QModelIndex FirstTexture(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    if (korvane::SkinEditorPage::NodeLevel(index) == 3) return index;
    if (QModelIndex found = FirstTexture(model, index); found.isValid()) return found;
  }
  return {};
}

// The texel under a point of the picture's box.
QPoint TexelAt(TextureEditorPanel& panel, QPoint inBox) {
  // mapFrom takes the scrolling into account, since the picture is moved inside the viewport. With
  // the picture scrolled by 200 and a point at x 40, the picture's own x is 240, and ToTexture
  // turns that into a texel for the current zoom.
  return panel.ImageEditor->ToTexture(
      panel.ImageEditor->mapFrom(panel.ScrollBoxEditor->viewport(), inBox));
}

QPoint Scrolled(TextureEditorPanel& panel) {
  return {panel.ScrollBoxEditor->horizontalScrollBar()->value(),
          panel.ScrollBoxEditor->verticalScrollBar()->value()};
}

// The pointer resting over a widget, as the window system reports it.
void Hover(QWidget* widget, QPoint at) {
  // Neither a changed nor a held button is given, which makes this a plain hover and not a drag.
  // Sending the event directly leaves the real cursor where it is.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// Paint events anywhere in the application while it lives.
struct PaintCounter : QObject {
  // A filter on the application object sees the events of the objects in its thread, so paints of
  // child widgets are counted too. QObject's destructor removes the filter, which limits the count
  // to this object's lifetime.
  PaintCounter() { qApp->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    // Returning false lets the event go on to its receiver; true would swallow it and stop the
    // widgets from drawing.
    return false;
  }
  int Count = 0;
};

}  // namespace

// Tests open a window with Open(), which may be done twice around a Close() to imitate a restart
// over the same demo. cleanup() closes whatever is still open.
class PainterNavigationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
  }

  void init() {
    // A new folder and demo for each test and each data row, so files changed in the program
    // folder by one do not reach the next. data_ is shared by the whole class instead.
    home_ = std::make_unique<TempDir>();
    demo_ = korvane::WriteDemo((home_->Path() / "program").string());
  }

  void cleanup() {
    // The window is closed before its folder is removed, as it still works on the files there.
    Close();
    home_.reset();
  }

  void TheLayoutFitsA512TextureAt1X_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("storedAt");
    // A default QSize is invalid, which the test reads as no earlier session. The third row gives
    // a valid one, so a window is opened and closed at 1600x1000 first and its layout is there to
    // be restored at 1280x720.
    QTest::newRow("1280x720") << QSize(1280, 720) << QSize();
    QTest::newRow("1600x1000") << QSize(1600, 1000) << QSize();
    QTest::newRow("stored at 1600, opened at 1280") << QSize(1280, 720) << QSize(1600, 1000);
  }

  void TheLayoutFitsA512TextureAt1X() {
    QFETCH(QSize, size);
    QFETCH(QSize, storedAt);
    if (storedAt.isValid()) {
      Open(storedAt);
      Close();
    }
    Open(size);
    SelectFirstTexture();
    QTest::qWait(350);  // the layout is placed again once a window manager had its say
    TextureEditorPanel& panel = Panel();
    // maximumViewportSize() gives the room there would be without scroll bars, so bars that happen
    // to be showing do not make the box look too small.
    const QSize box = panel.ScrollBoxEditor->maximumViewportSize();
    QVERIFY2(box.width() >= 512 && box.height() >= 512,
             qPrintable(QString("%1x%2").arg(box.width()).arg(box.height())));
    QVERIFY(window_->Panel("project")->width() < 320);
    QVERIFY(window_->Panel("preview")->width() >=
            window_->Panel("preview")->minimumSizeHint().width());
  }

  void AFloatedPanelSurvivesARestart() {
    Open({1280, 720});
    window_->Panel("preview")->setFloating(true);
    window_->Panel("preview")->move(200, 150);
    QTest::qWait(50);
    QVERIFY(window_->Panel("preview")->isVisible());
    // The window object is destroyed and a new one made, so a floating panel afterwards can only
    // come from what was stored in between.
    Close();
    Open({1280, 720});
    QVERIFY(window_->Panel("preview")->isFloating());
    QVERIFY(window_->Panel("preview")->isVisible());
    QVERIFY(window_->Action("view.preview_panel")->isChecked());
    QVERIFY(window_->Panel("project")->isVisible());
  }

  // A panel hidden, or floated where no screen is any more, is back where it can be seen.
  void AStoredLayoutThatLosesAPanelFallsBackToTheDefault_data() {
    QTest::addColumn<bool>("offScreen");
    QTest::newRow("panel hidden") << false;
    QTest::newRow("panel off every screen") << true;
  }

  void AStoredLayoutThatLosesAPanelFallsBackToTheDefault() {
    QFETCH(bool, offScreen);
    Open({1280, 720});
    if (offScreen) {
      window_->Panel("project")->setFloating(true);
      QRect all;
      // Joins the rectangles of the screens and goes 500 pixels past the lower right corner. With
      // one 1920x1080 screen at the origin, right() is 1919 and bottom() 1079, so the panel moves
      // to (2419, 1579), which no screen holds.
      for (QScreen* screen : QGuiApplication::screens()) all |= screen->geometry();
      window_->Panel("project")->move(all.right() + 500, all.bottom() + 500);
    } else {
      QAction* toggle = window_->Action("view.project_panel");
      QVERIFY(toggle->isEnabled() && toggle->isChecked());
      toggle->trigger();
      QVERIFY(!window_->Panel("project")->isVisible());
    }
    QTest::qWait(50);
    Close();
    Open({1280, 720});
    QVERIFY(window_->Panel("project")->isVisible());
    QVERIFY(window_->Panel("preview")->isVisible());
    if (offScreen) {
      // Brought back onto a screen, whole enough to take hold of.
      bool onScreen = false;
      // It is enough for one screen to contain the frame's top left corner. availableGeometry()
      // leaves out the space taken by task bars and the like.
      for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().contains(
                                   window_->Panel("project")->frameGeometry().topLeft());
      QVERIFY(onScreen);
    } else {
      // A hidden panel is expected back docked on the left, unlike the lost floating one, which
      // may stay floating as long as it can be reached.
      QVERIFY(!window_->Panel("project")->isFloating());
      QCOMPARE(window_->dockWidgetArea(window_->Panel("project")), Qt::LeftDockWidgetArea);
    }
  }

  void ResetLayoutBringsEveryPanelBack() {
    Open({1280, 720});
    // Three different disturbances are made before the reset: one panel floats, the other is
    // hidden, and the tool bar is hidden directly and not through an action.
    window_->Panel("preview")->setFloating(true);
    window_->Action("view.project_panel")->trigger();
    window_->ToolBar()->hide();
    QVERIFY(!window_->Panel("project")->isVisible());
    window_->Action("view.reset_layout")->trigger();
    QTest::qWait(50);
    for (QDockWidget* dock : {window_->Panel("project"), window_->Panel("preview")}) {
      QVERIFY(dock->isVisible());
      QVERIFY(!dock->isFloating());
    }
    QCOMPARE(window_->dockWidgetArea(window_->Panel("preview")), Qt::RightDockWidgetArea);
    QVERIFY(window_->ToolBar()->isVisible());
    QVERIFY(window_->Action("view.project_panel")->isChecked());
  }

  void MiddleDragAndSpaceDragPanThePicture_data() {
    QTest::addColumn<bool>("space");
    QTest::newRow("middle button") << false;
    QTest::newRow("Space and left button") << true;
  }

  void MiddleDragAndSpaceDragPanThePicture() {
    QFETCH(bool, space);
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    panel.SetZoomText("4X");  // larger than the box both ways
    QWidget* picture = panel.ImageEditor;
    const QPoint from(300, 300);
    // Both bars start well away from zero, so a change in either direction would show.
    panel.ScrollBoxEditor->horizontalScrollBar()->setValue(200);
    panel.ScrollBoxEditor->verticalScrollBar()->setValue(200);
    const QPoint before = Scrolled(panel);
    const korvane::Bitmap image = *panel.Editor().Texture()->Image;
    const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
    // The pointer is placed over the picture before Space goes down, as it would be for a painter
    // about to drag.
    Hover(picture, from);
    if (space) QTest::keyPress(picture, Qt::Key_Space);
    QTest::mousePress(picture, button, {}, from);
    QTest::mouseMove(picture, from + QPoint(-60, -40));
    QTest::mouseRelease(picture, button, {}, from + QPoint(-60, -40));
    if (space) QTest::keyRelease(picture, Qt::Key_Space);
    // The picture follows the hand, so dragging left and up raises the bars: -60 and -40 take 200,
    // 200 to 260, 240.
    QCOMPARE(Scrolled(panel), before + QPoint(60, 40));
    QVERIFY(!panel.Editor().Texture()->Modified);
    // The flag alone could miss a painted texel and the pixels alone a wrongly set flag, so both
    // are checked after the pan.
    QCOMPARE(*panel.Editor().Texture()->Image, image);
    // Space let go: the left button paints again.
    QTest::mouseClick(picture, Qt::LeftButton, {}, from);
    QVERIFY(panel.Editor().Texture()->Modified);
  }

  void ZoomKeysAndTheViewMenu() {
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    QCOMPARE(panel.cb_zoom->currentText(), QString("1X"));
    // The keys are pressed in turn, each starting from the zoom the last one left: 1X, 2X, 4X, 2X,
    // Fit, 1X. Changing the order of the rows changes the expected texts.
    const struct {
      QKeySequence Key;
      const char* Zoom;
    } keys[] = {{QKeySequence("Ctrl++"), "2X"},
                {QKeySequence("Ctrl+="), "4X"},
                {QKeySequence("Ctrl+-"), "2X"},
                {QKeySequence("Ctrl+9"), "Fit"},
                {QKeySequence("Ctrl+0"), "1X"}};
    for (const auto& k : keys) {
      QTest::keySequence(window_.get(), k.Key);
      QCOMPARE(panel.cb_zoom->currentText(), QString(k.Zoom));
    }
    // From the keyboard with the pointer elsewhere: around the box's middle.
    panel.SetZoomText("4X");
    // Tells the box that the pointer has left, so the zoom cannot centre on an earlier pointer
    // position.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.ScrollBoxEditor->viewport(), &leave);
    const QPoint middle = panel.ScrollBoxEditor->viewport()->rect().center();
    const QPoint texel = TexelAt(panel, middle);
    QTest::keySequence(window_.get(), QKeySequence("Ctrl++"));
    QCOMPARE(panel.cb_zoom->currentText(), QString("8X"));
    // The texel in the middle is read before and after the step, so the scroll bars must have been
    // moved along with the zoom.
    QCOMPARE(TexelAt(panel, middle), texel);
    // With the pointer over the picture: around the pointer.
    const QPoint pointer(141, 97);
    Hover(panel.ScrollBoxEditor->viewport(), pointer);
    const QPoint under = TexelAt(panel, pointer);
    QTest::keySequence(window_.get(), QKeySequence("Ctrl+-"));
    QCOMPARE(panel.cb_zoom->currentText(), QString("4X"));
    QCOMPARE(TexelAt(panel, pointer), under);
    QStringList shortcuts;
    for (const char* id : {"view.zoom_in", "view.zoom_out", "view.zoom_actual", "view.zoom_fit"})
      shortcuts << window_->Action(id)->shortcut().toString();
    // shortcut() returns an action's primary key, so "Ctrl+=" does not appear here although the
    // table above shows that it zooms in too.
    QCOMPARE(shortcuts, (QStringList{"Ctrl++", "Ctrl+-", "Ctrl+0", "Ctrl+9"}));
  }

  void CtrlWheelKeepsTheTexelUnderThePointer_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QPoint>("at");
    // A delta of 120 is one notch of an ordinary wheel, and -120 one notch back. The points are
    // uneven numbers on purpose of coverage, so that rounding in the scroll position would show as
    // a neighbouring texel.
    QTest::newRow("2X in, near the corner") << "2X" << 120 << QPoint(37, 41);
    QTest::newRow("4X in, middle") << "4X" << 120 << QPoint(251, 263);
    QTest::newRow("4X in, odd place") << "4X" << 120 << QPoint(413, 129);
    QTest::newRow("8X in to 16X") << "8X" << 120 << QPoint(300, 301);
    QTest::newRow("16X out") << "16X" << -120 << QPoint(199, 377);
  }

  void CtrlWheelKeepsTheTexelUnderThePointer() {
    QFETCH(QString, start);
    QFETCH(int, delta);
    QFETCH(QPoint, at);
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    panel.SetZoomText(start);
    QScrollBar* h = panel.ScrollBoxEditor->horizontalScrollBar();
    QScrollBar* v = panel.ScrollBoxEditor->verticalScrollBar();
    // Half way along, each bar has room to move both ways, so the correction after zooming is not
    // cut off at an end.
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 2);
    QWidget* viewport = panel.ScrollBoxEditor->viewport();
    const QPoint texel = TexelAt(panel, at);
    // The pixel delta is left empty and just the angle is filled in, as for a wheel with notches.
    // The Control modifier is what makes this a zoom.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(panel.cb_zoom->currentText() != start);
    // Suppose the picture is scrolled by 200 and the point is at 40: at 4X that is picture x 240,
    // texel 60. At 8X texel 60 begins at 480, so the scroll has to become 440. The check above
    // matters here, since without a zoom change this one would hold by itself.
    QCOMPARE(TexelAt(panel, at), texel);
  }

  void CtrlYRedoes() {
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    const korvane::Bitmap before = *panel.Editor().Texture()->Image;
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, {}, QPoint(60, 60));
    const korvane::Bitmap painted = *panel.Editor().Texture()->Image;
    // Makes sure the click really painted. If it had not, the two comparisons below would pass
    // without undoing or redoing anything.
    QVERIFY(!(painted == before));
    QTest::keySequence(window_.get(), QKeySequence("Ctrl+Z"));
    // QTRY_VERIFY runs the event loop until the condition holds or its time is up, so the undo
    // need not be finished when the key press returns.
    QTRY_VERIFY(*panel.Editor().Texture()->Image == before);
    QTest::keySequence(window_.get(), QKeySequence("Ctrl+Y"));
    QTRY_VERIFY(*panel.Editor().Texture()->Image == painted);
  }

  void ADragBegunBesideThePicturePaintsWhereItCrosses() {
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    // Size 1 keeps the stroke to a single row, which lets the later check two rows below expect
    // untouched texels.
    panel.sb_brushsize->Slider->setValue(1);
    panel.sb_brushintensity->Slider->setValue(100);
    panel.Editor().SetPaintColour({255, 0, 255});
    QWidget* viewport = panel.ScrollBoxEditor->viewport();
    // The picture's rectangle in viewport coordinates, because the mouse events below go to the
    // viewport and not to the picture.
    const QRect picture(panel.ImageEditor->mapTo(viewport, QPoint(0, 0)),
                        panel.ImageEditor->size());
    QVERIFY2(picture.left() > 4, "the picture has a margin beside it at 1X");
    const int y = picture.top() + 100;
    const korvane::Bitmap before = *panel.Editor().Texture()->Image;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(viewport, QPoint(picture.left() - 1, y));
    // This move jumps from the left margin to the right one, so no event falls on the picture
    // itself. The row can be filled only if the points are joined by a line and clipped to the
    // picture.
    QTest::mouseMove(viewport, QPoint(picture.right() + 3, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 2, y));
    const korvane::Bitmap& after = *panel.Editor().Texture()->Image;
    // At 1X a pixel is a texel, so y = top + 100 gives row 100. The loop then requires every
    // column of that row to be the paint colour, the first and last included.
    const int row = y - picture.top();
    for (int x = 0; x < after.Width(); ++x)
      QVERIFY2(after.Pixel(x, row) == (korvane::Rgb{255, 0, 255}), qPrintable(QString::number(x)));
    QCOMPARE(after.Pixel(5, row + 2), before.Pixel(5, row + 2));
    QVERIFY(panel.Editor().Texture()->Modified);
    // A drag that stays beside it is no edit.
    panel.Editor().Texture()->Modified = false;
    // The flag was cleared just before, so it would show an edit made by this drag, which runs
    // down the margin at x 2 to 3.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(viewport, QPoint(2, viewport->height() - 5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(3, viewport->height() - 5));
    QVERIFY(!panel.Editor().Texture()->Modified);
  }

  void SettingsListTheGameFoldersFoundAndTakeTheOneChosen() {
    // A native installation in the home folder, another in Steam's library.
    const std::filesystem::path home = home_->Path() / "user";
    const std::filesystem::path native = home / "UnrealTournament";
    const std::filesystem::path steam = home / ".steam/steam/steamapps/common/Unreal Tournament";
    // Both folders get the same two subfolders. Only the native one also gets System/ut-bin, and
    // the expected captions differ accordingly.
    for (const auto& game : {native, steam}) {
      std::filesystem::create_directories(game / "System");
      std::filesystem::create_directories(game / "Textures");
    }
    korvane::test::WriteFileText(native / "System/ut-bin", "");
    const QByteArray oldHome = qgetenv("HOME");
    // HOME is changed before the window is opened, so the search finds these two folders and not
    // the games of whoever runs the test.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    Open({1280, 720});
    QStringList listed;
    QString chosen;
    bool ran = false;
    // A local timer and captures by reference will do here, because trigger() returns after the
    // dialog has closed and the locals outlive it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<korvane::SettingsDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll.stop();
      ran = true;
      for (int i = 0; i < dialog->FoundFolders->count(); ++i)
        listed << dialog->FoundFolders->item(i)->text();
      // Row 1 is the Steam folder. Selecting it must fill the edit field at once, which is read
      // before OK is pressed.
      dialog->FoundFolders->setCurrentRow(1);
      chosen = dialog->edt_gamefolder->text();
      dialog->btn_ok->click();
    });
    poll.start(20);
    window_->Action("edit.preferences")->trigger();
    // Restored before the first check, since a failing check returns from the function and would
    // leave the changed HOME to the tests after it.
    qputenv("HOME", oldHome);
    QVERIFY(ran);
    QCOMPARE(listed,
             (QStringList{QString::fromStdString(native.string()) + "  (Home folder, native Linux)",
                          QString::fromStdString(steam.string()) +
                              "  (Steam library, Windows under Wine)"}));
    QCOMPARE(chosen, QString::fromStdString(steam.string()));
    // The edit field showed the choice inside the dialog; this checks that OK carried it through
    // to the workspace.
    QCOMPARE(window_->Work().GameFolder, steam.string());
  }

  // Idle is idle: with the animation stopped the preview draws only when something changes.
  void ThePreviewDrawsOnlyOnChange() {
    Open({1280, 720});
    QToolButton* stop = window_->PreviewControls().btn_animationstopped;
    if (!stop->isChecked()) stop->click();
    // Leaves time for the layout to settle and the last paints to finish, so they are not counted
    // as idle drawing.
    QTest::qWait(400);
    korvane::PreviewView& view = *window_->PreviewControls().View();
    const long before = view.FramesDrawn();
    // No widget of the window repaints either: each repaint composites the preview again.
    PaintCounter paints;
    // For one second nothing is sent to the window. Afterwards the view's own frame count must be
    // unchanged and the application must have had no paint event.
    QTest::qWait(1000);
    QCOMPARE(view.FramesDrawn(), before);
    QCOMPARE(paints.Count, 0);
    // A stroke on the flat picture shows on the model.
    SelectFirstTexture();
    QTest::mouseClick(Panel().ImageEditor, Qt::LeftButton, {}, QPoint(30, 30));
    // The frame count from before the idle second still serves as the base, as it was just shown
    // not to have moved.
    QTRY_VERIFY(view.FramesDrawn() > before);
  }

  void BrushSizeReaches512AndTheKeysStepATenth() {
    Open({1280, 720});
    SelectFirstTexture();
    TextureEditorPanel& panel = Panel();
    QCOMPARE(panel.sb_brushsize->Slider->maximum(), 512);
    // A step is a tenth of the size, rounded, and at least 1, kept within 1 to 512. So 100 goes to
    // 110 or 90, 15 to 17 because 1.5 rounds up, 3 to 2 because 0.3 is raised to 1, 500 to 512 and
    // not 550, and 1 stays 1.
    const struct {
      int From;
      Qt::Key Key;
      int To;
    } steps[] = {{100, Qt::Key_BracketRight, 110}, {100, Qt::Key_BracketLeft, 90},
                 {500, Qt::Key_BracketRight, 512}, {3, Qt::Key_BracketLeft, 2},
                 {1, Qt::Key_BracketLeft, 1},      {15, Qt::Key_BracketRight, 17}};
    // The focus is put in the tree on purpose: the bracket keys have to work without the picture
    // being clicked first.
    window_->SkinPage().ArbolTexturas->setFocus();
    for (const auto& s : steps) {
      panel.sb_brushsize->SetValue(s.From);
      QTest::keyClick(window_.get(), s.Key);
      QCOMPARE(panel.sb_brushsize->Value(), s.To);
      // The slider and the editor each hold the size, so both are checked.
      QCOMPARE(panel.Editor().BrushSize(), s.To);
    }
  }

 private:
  TextureEditorPanel& Panel() { return window_->Editor(); }

  void Open(QSize size) {
    // Takes the same demo and folder on each call within a test, so a second call after Close()
    // behaves as a restart.
    window_ = korvane::test::OpenDemoWindow(demo_, boxes_, home_->File("no-wine"), size, true);
    QVERIFY(window_);
    // The layout is placed once the window has its size, and may be placed again 300 ms later.
    QTest::qWait(400);
  }

  void Close() {
    // Does nothing without a window, so a test may call this itself and cleanup() may call it
    // again.
    if (!window_) return;
    window_->Work().ProjectModified = false;
    // The flag is cleared on each texture in the tree, as a test may have painted one without
    // keeping track of it. Nodes without a texture give null and are passed over.
    window_->Work().Tree.ForEach([](korvane::TreeNode& node) {
      if (node.Texture()) node.Texture()->Modified = false;
    });
    window_->close();
    window_.reset();
    boxes_.Log.clear();
    boxes_.Answers.clear();
  }

  void SelectFirstTexture() {
    const QModelIndex texture = FirstTexture(window_->TreeItems());
    QVERIFY(texture.isValid());
    // Selecting goes through the tree view, as for a user, and the next line checks that the
    // editor took up a texture. Open() must have come first.
    window_->SkinPage().ArbolTexturas->setCurrentIndex(texture);
    QVERIFY(Panel().Editor().Texture());
    QCoreApplication::processEvents();
  }

  // window_ is declared after the dialogs and folders, so it is also destroyed before them should
  // a test object end with a window still open.
  TempDir data_;
  std::unique_ptr<TempDir> home_;
  korvane::DemoOutput demo_;
  ScriptedDialogs boxes_;
  std::unique_ptr<Tmain_unificada> window_;
};

QTEST_MAIN(PainterNavigationTest)
#include "painter_navigation_test.moc"
