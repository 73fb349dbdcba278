// The skin editor window as a painter uses it, over the demo project: the docks and their
// remembered layout, the tool bar and the shortcuts, the tree driving the preview, the
// preview following a stroke, the status messages and the titles.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest/QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/settings_dialog.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "app/widgets.h"
#include "demo/demo_writer.h"
#include "platform/files.h"
#include "preview/preview_texturing.h"
#include "project/app_config.h"
#include "project/texture_tree.h"
#include "support/demo_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::Tmain_unificada;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// Runs act on the next modal dialog of type D once it is up; false when none came.
template <typename D>
bool WhenModal(std::function<void(D*)> act, std::function<void()> open) {
  // A modal dialog holds open() in its own event loop, so act can only run from a timer that was
  // started beforehand.
  bool ran = false;
  auto* poll = new QTimer;
  const auto started = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, [&ran, poll, act, started] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // The timer stops before act runs: if act lets events through, another tick would find the
      // same dialog and run act twice.
      poll->stop();
      poll->deleteLater();
      ran = true;
      act(dialog);
      // A dialog that act left open is rejected here; otherwise open() would not return and the
      // test would hang.
      if (dialog->isVisible()) dialog->reject();
    } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      // After ten seconds without such a dialog the polling ends and ran stays false.
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
  open();
  return ran;
}

// The first texture node of the tree, in tree order.
QModelIndex FirstTexture(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
  // Walks depth first, looking at a row before its children, and gives an invalid index when no
  // node of level 3 exists.
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    if (korvane::SkinEditorPage::NodeLevel(index) == 3) return index;
    if (QModelIndex found = FirstTexture(model, index); found.isValid()) return found;
  }
  return {};
}

// Collects the text of the buttons that show it beside their icon. Icon-only buttons, separators
// and other widgets in the bar are left out, so a caption in the list is one the user can read.
QStringList ToolBarCaptions(QToolBar* bar) {
  QStringList captions;
  for (QAction* action : bar->actions()) {
    if (action->isSeparator()) continue;
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button && button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
      captions << button->text();
  }
  return captions;
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test. Each test therefore gets
// a new window, but all of them work on the same demo files and the same stored settings, so a
// test that changes what is stored has to put it back.
class EditorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The environment is set before the first window opens, and XDG_DATA_HOME leads to a temporary
    // folder instead of the account's own data.
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    demo_ = korvane::WriteDemo((home_.Path() / "program").string());
  }

  void init() { Open(); }

  void cleanup() { Close(); }

  void DefaultLayoutGivesTheEditorAndThePreviewEqualRoom() {
    Tmain_unificada& w = *window_;
    const int tree = w.Panel("project")->width();
    const int editor = w.centralWidget()->width();
    const int preview = w.Panel("preview")->width();
    QVERIFY2(tree < 320, qPrintable(QString::number(tree)));
    // The two widths may differ by less than a fifth of their sum: 560 and 400 pass (160 against
    // 192), 600 and 360 don't (240 against 192).
    QVERIFY2(std::abs(editor - preview) < (editor + preview) / 5,
             qPrintable(QString("editor %1, preview %2").arg(editor).arg(preview)));
    // A 256-pixel texture at 1X is seen whole, without scroll bars.
    SelectFirstTexture();
    korvane::TextureEditorPanel& panel = w.Editor();
    QCOMPARE(panel.cb_zoom->currentText(), QString("1X"));
    // At 1X one picture pixel is one widget pixel; other tests rely on this when they click at
    // picture coordinates.
    QCOMPARE(panel.ImageEditor->size(), QSize(256, 256));
    QCOMPARE(panel.ScrollBoxEditor->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(panel.ScrollBoxEditor->verticalScrollBar()->maximum(), 0);
  }

  void DraggingTheSeparatorWidensTheTree() {
    Tmain_unificada& w = *window_;
    const int before = w.Panel("project")->width();
    // The separator is the gap between the dock and the centre.
    const int x =
        (w.Panel("project")->geometry().right() + w.centralWidget()->geometry().left()) / 2;
    // The grip is a point of the main window itself, so the mouse events go to the window and not
    // to the dock or the centre.
    const QPoint grip(x, w.Panel("project")->geometry().center().y());
    QTest::mouseMove(&w, grip);
    QTest::mousePress(&w, Qt::LeftButton, {}, grip);
    // The window applies a separator move on its next timer tick, which a loaded machine may
    // be late for: each step waits until it has been applied.
    QTest::mouseMove(&w, grip + QPoint(40, 0));
    QTRY_VERIFY(w.Panel("project")->width() > before);
    QTest::mouseMove(&w, grip + QPoint(80, 0));
    // The first step moved the mouse by 40 pixels only, so a width more than 40 above the start
    // shows that the second step was applied too.
    QTRY_VERIFY2(w.Panel("project")->width() > before + 40,
                 qPrintable(QString("%1 -> %2").arg(before).arg(w.Panel("project")->width())));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, grip + QPoint(80, 0));
    QTest::qWait(20);
    // Measured again after the release, since the dock must keep its width and not spring back.
    QVERIFY2(w.Panel("project")->width() > before + 40,
             qPrintable(QString("%1 -> %2").arg(before).arg(w.Panel("project")->width())));
  }

  void LayoutAdvancedModeAndZoomSurviveARestart() {
    Tmain_unificada& w = *window_;
    w.resizeDocks({w.Panel("project")}, {380}, Qt::Horizontal);
    QCoreApplication::processEvents();
    // The width is read back once the layout has settled, because the docks need not get exactly
    // the 380 asked for.
    const int tree = w.Panel("project")->width();
    w.Action("file.advanced_mode")->trigger();
    w.Editor().SetZoomText("2X");
    // Closing comes before the file is read: the settings are checked as a closed window leaves
    // them.
    Close();
    const std::string ini = korvane::test::ReadFileText(demo_.ProgramFolder + "/korvane.ini");
    QVERIFY(ini.find("[Window]") != std::string::npos);
    Open();
    Tmain_unificada& again = *window_;
    // A few pixels of difference are allowed, as the restored layout is fitted to the window
    // again.
    QVERIFY(std::abs(again.Panel("project")->width() - tree) <= 4);
    QVERIFY(again.Action("file.advanced_mode")->isChecked());
    QVERIFY(again.PreviewControls().btn_defaultposition->isVisible());
    QCOMPARE(again.Editor().cb_zoom->currentText(), QString("2X"));
    // Advanced mode and zoom go back to their usual values, which the next windows would otherwise
    // take over from the stored settings.
    again.Action("file.advanced_mode")->trigger();
    again.Editor().SetZoomText("1X");
  }

  void ToolBarShowsCaptionsAndShortcuts() {
    Tmain_unificada& w = *window_;
    QVERIFY(w.ToolBar()->isMovable());
    const QStringList captions = ToolBarCaptions(w.ToolBar());
    for (const char* caption :
         {"Brush", "Tint", "Lighten", "Darken", "Picker", "Save", "Revert", "Undo"})
      QVERIFY2(captions.contains(caption), caption);
    QVERIFY(captions.contains("Save Project"));
    QVERIFY(captions.contains("Compile"));
    const struct {
      const char* Id;
      const char* Tip;
    } tips[] = {{"tool.brush", "Brush (B)"},
                {"tool.tint", "Tint (T)"},
                {"tool.lighten", "Lighten (L)"},
                {"tool.darken", "Darken (D)"},
                {"texture.save", "Save the Texture (Ctrl+S)"}};
    for (const auto& tip : tips) QCOMPARE(w.Action(tip.Id)->toolTip(), QString(tip.Tip));
    // Only the end is compared, so the picker's tip may say more than its name.
    QVERIFY(w.Action("tool.picker")->toolTip().endsWith("(P)"));
  }

  void ShortcutsChooseToolsSizeAndSave() {
    Tmain_unificada& w = *window_;
    SelectFirstTexture();
    korvane::TextureEditorPanel& panel = w.Editor();
    QVERIFY(w.Action("tool.brush")->isEnabled());
    // With the focus in the tree, letter keys could be taken as a search for a row; the shortcuts
    // must win over that.
    w.SkinPage().ArbolTexturas->setFocus();
    const struct {
      Qt::Key Key;
      korvane::EditorTool Tool;
      const char* Id;
    } tools[] = {{Qt::Key_T, korvane::EditorTool::Tint, "tool.tint"},
                 {Qt::Key_L, korvane::EditorTool::Lighten, "tool.lighten"},
                 {Qt::Key_D, korvane::EditorTool::Darken, "tool.darken"},
                 {Qt::Key_P, korvane::EditorTool::Picker, "tool.picker"},
                 {Qt::Key_B, korvane::EditorTool::Brush, "tool.brush"}};
    // Brush is the starting tool and comes last in the table, so each key has to change the tool
    // and a dead key can't pass. The editor, the panel's button and the tool bar action must all
    // agree.
    for (const auto& t : tools) {
      QTest::keyClick(&w, t.Key);
      QCOMPARE(panel.Editor().Tool(), t.Tool);
      QVERIFY(panel.PaintTools->button(static_cast<int>(t.Tool))->isChecked());
      QVERIFY2(w.Action(t.Id)->isChecked(), t.Id);
    }
    // One step up and two down must end below the start, which needs a starting size with room on
    // both sides.
    const int size = panel.sb_brushsize->Value();
    QTest::keyClick(&w, Qt::Key_BracketRight);
    QVERIFY(panel.sb_brushsize->Value() > size);
    QCOMPARE(panel.Editor().BrushSize(), panel.sb_brushsize->Value());
    QTest::keyClick(&w, Qt::Key_BracketLeft);
    QTest::keyClick(&w, Qt::Key_BracketLeft);
    QVERIFY(panel.sb_brushsize->Value() < size);

    // A stroke, then Ctrl+S writes the texture.
    korvane::TObjetoTextura* texture = panel.Editor().Texture();
    QVERIFY(texture);
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(texture->Modified);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!texture->Modified);
  }

  void AltPicksWithAnyTool() {
    Tmain_unificada& w = *window_;
    SelectFirstTexture();
    korvane::TextureEditorPanel& panel = w.Editor();
    QCOMPARE(panel.Editor().Tool(), korvane::EditorTool::Brush);
    korvane::TObjetoTextura* texture = panel.Editor().Texture();
    // A copy of the whole picture, so that a single painted pixel would show in the comparison at
    // the end.
    const korvane::Bitmap before = *texture->Image;
    const korvane::Rgb under = before.Pixel(100, 120);
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, Qt::AltModifier, QPoint(100, 120));
    QCOMPARE(panel.btn_color->Color(), under);
    // The colour has to reach the editor as well as the button, or the next stroke would still
    // paint with the old one.
    QCOMPARE(panel.Editor().PaintColour(), under);
    QCOMPARE(panel.Editor().Tool(), korvane::EditorTool::Brush);
    QVERIFY(!texture->Modified);
    QCOMPARE(*texture->Image, before);
  }

  void SelectingATextureShowsItOnTheModel() {
    Tmain_unificada& w = *window_;
    QVERIFY(w.PreviewControls().ToolColumn->isEnabled());
    int checked = 0;
    // The checks inside the lambda leave only the lambda when they fail, so the walk goes on to
    // the next node and the failed one isn't counted.
    w.Work().Tree.ForEach([&](korvane::TreeNode& node) {
      if (node.Level() != 3) return;
      w.SkinPage().ArbolTexturas->setCurrentIndex(w.TreeItems().IndexOf(&node));
      const korvane::TextureListEntries entries = korvane::ListEntriesOfTexture(node);
      const QString where = QString::fromStdString(node.Caption());
      // The skin is two levels above the texture, hence the parent's parent.
      QVERIFY2(w.PreviewControls().skin_selection->currentText().toStdString() ==
                   node.Parent()->Parent()->Caption(),
               qPrintable(where));
      QVERIFY2(w.PreviewControls().team_selection->currentText().toStdString() == entries.Team,
               qPrintable(where));
      QVERIFY2(w.PreviewControls().face_selection->currentText().toStdString() == entries.Face,
               qPrintable(where));
      ++checked;
    });
    // With fewer than two textures the choice might never have had to change, and the test would
    // prove little.
    QVERIFY(checked >= 2);
  }

  void AStrokeShowsOnTheModelWhileItGoesOn() {
    Tmain_unificada& w = *window_;
    // An animated model would differ from frame to frame by itself; at rest, a changed pixel comes
    // from the stroke.
    w.PreviewControls().animseq_selection->setCurrentIndex(0);  // at rest
    SelectFirstTexture();
    korvane::TextureEditorPanel& panel = w.Editor();
    QTest::qWait(50);
    const QImage before = Grab();
    // A large brush at full intensity in a strong magenta makes the change easy to see in the
    // rendered picture.
    panel.sb_brushsize->Slider->setValue(64);
    panel.sb_brushintensity->Slider->setValue(100);
    panel.Editor().SetPaintColour({255, 0, 255});
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(2, 2));
    // The button stays down while the stroke crosses the top and then runs down the right side,
    // through y = 2, 42, 82 and so on to 242.
    for (int y = 2; y < 256; y += 40) QTest::mouseMove(panel.ImageEditor, QPoint(250, y));
    QTest::mouseMove(panel.ImageEditor, QPoint(250, 250));
    QTest::qWait(100);  // the live update's tick
    // Confirms that the second picture is taken before the stroke ends, so what it shows can't
    // come from an update on release.
    QVERIFY(panel.Editor().Stroking());
    const QImage during = Grab();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) changed += before.pixel(x, y) != during.pixel(x, y);
    // More than half a percent of the view must change: for 400 by 300 pixels, more than 600 of
    // 120000.
    QVERIFY2(changed > before.width() * before.height() / 200,
             qPrintable(QString::number(changed)));
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(250, 250));
  }

  void StatusBarTitleAndMarksTellWhatHappened() {
    Tmain_unificada& w = *window_;
    const QString caption = w.windowTitle();
    QVERIFY(!caption.endsWith("*"));
    // The title must not contain an em dash (U+2014).
    QVERIFY(!caption.contains(QChar(0x2014)));
    SelectFirstTexture();
    korvane::TextureEditorPanel& panel = w.Editor();
    korvane::TreeNode* node = w.Work().Tree.FirstSelected();
    QVERIFY(node && node->Texture());
    // The row's text without a mark, to compare with after the stroke and again after the save.
    const QString face = korvane::TextureRowShownText(*node);
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::qWait(300);  // the marks follow within a fraction of a second
    QCOMPARE(w.windowTitle(), caption + "*");
    QCOMPARE(korvane::TextureRowShownText(*node), face + "*");
    // Saving the texture clears the mark on its row at once; the title is compared only after the
    // project has been saved as well.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Texture saved"));
    QCOMPARE(korvane::TextureRowShownText(*node), face);
    w.Action("file.save")->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QString("Project saved"));
    QTest::qWait(300);
    QCOMPARE(w.windowTitle(), caption);
    // The application adds nothing to the titles of boxes and windows.
    QVERIFY(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName() ||
            QGuiApplication::applicationDisplayName().isEmpty());
  }

  void SettingsCheckTheGameFolderAndAreStored() {
    Tmain_unificada& w = *window_;
    QCOMPARE(w.Action("edit.preferences")->shortcut(), QKeySequence("Ctrl+,"));
    QCOMPARE(w.Action("menu.edit")->menu()->title(), QString("Edit"));
    TempDir game;
    // The folder is made in lower case while the message speaks of "System"; since this game
    // folder is accepted below, the check must ignore case.
    std::filesystem::create_directories(game.Path() / "system");
    std::filesystem::create_directories(game.Path() / "Textures");
    // The system folder itself serves as the wrong choice: it exists, but holds neither of the two
    // folders.
    const std::string notGame = game.File("system");
    const bool ran = WhenModal<korvane::SettingsDialog>(
        [&](korvane::SettingsDialog* dialog) {
          QCOMPARE(dialog->windowTitle(), QString("Settings"));
          dialog->edt_gamefolder->setText(QString::fromStdString(notGame));
          dialog->btn_ok->click();
          // A refused folder must leave the dialog open, so that the same dialog can be corrected
          // and confirmed below.
          QVERIFY(dialog->isVisible());  // refused, with a message
          dialog->edt_gamefolder->setText(QString::fromStdString(game.Path().string()));
          dialog->cb_loadanimations->setChecked(false);
          dialog->edt_producturl->setText("http://example.invalid/ut");
          dialog->btn_ok->click();
        },
        [&] { w.Action("edit.preferences")->trigger(); });
    QVERIFY(ran);
    const auto messages = boxes_.Messages();
    // Exactly one message: the first OK was refused and the second passed without a word.
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY(messages[0].Text.starts_with("The folder " + notGame +
                                         " is not an Unreal Tournament folder: it has no "
                                         "\"System\" and \"Textures\" folders."));
    // The new settings must hold in the running window and in its menu, and also in the stored
    // file, which is read afresh below.
    QCOMPARE(w.Work().GameFolder, game.Path().string());
    QVERIFY(!w.Work().LoadAnimations);
    QVERIFY(!w.Action("file.load_animations")->isChecked());
    const korvane::AppConfig stored = korvane::ReadAppConfig(demo_.ProgramFolder);
    QCOMPARE(stored.UnrealTournamentDirectory, game.Path().string());
    QCOMPARE(stored.UmodRequirement.ProductUrl, std::string("http://example.invalid/ut"));
    // Clears the stored game folder and turns animations on again, since the next test's window
    // starts from the same program folder.
    korvane::WriteGameSettings(demo_.ProgramFolder, "", true, {});
  }

  void InstallWithoutAGameFolderOpensSettings() {
    Tmain_unificada& w = *window_;
    // The fallback value stands for a game folder that was never chosen.
    w.Work().GameFolder = korvane::kGameFolderFallback;
    // The action does nothing, so WhenModal itself rejects the dialog and the install command
    // returns with no folder chosen.
    const bool ran = WhenModal<korvane::SettingsDialog>(
        [](korvane::SettingsDialog*) {}, [&] { w.Action("compile.install")->trigger(); });
    QVERIFY(ran);
    const auto messages = boxes_.Messages();
    QVERIFY(!messages.empty());
    QCOMPARE(messages.front().Title, std::string("Install"));
    QVERIFY(messages.front().Text.find("choose the game folder in Settings") != std::string::npos);
    // Nothing compiled.
    QVERIFY(!std::filesystem::exists(korvane::files::ChangeFileExt(demo_.Project, ".utx")));
  }

  void PresetsApplyOnOneClickAndTheAnimationButtonSaysWhatItDoes() {
    Tmain_unificada& w = *window_;
    QListWidget* presets = w.PreviewControls().presets;
    QVERIFY(presets->count() >= 2);
    const QImage first = Grab();
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    const QRect row = presets->visualItemRect(presets->item(1));
    QTest::mouseClick(presets->viewport(), Qt::LeftButton, {}, row.center());
    QTest::qWait(50);
    QVERIFY(Grab() != first);
    QToolButton* button = w.PreviewControls().btn_animationstopped;
    // The button names what a click will do, not the present state: checked means stopped, so it
    // offers "Play".
    QCOMPARE(button->text(), button->isChecked() ? QString("Play") : QString("Stop"));
    // The starting state is remembered instead of assumed, so the check works whether the
    // animation runs or not.
    const bool was = button->isChecked();
    button->click();
    QCOMPARE(button->isChecked(), !was);
    QCOMPARE(button->text(), was ? QString("Stop") : QString("Play"));
  }

  void TheWheelZoomsThePreviewFromAnywhereButScrollingControls() {
    Tmain_unificada& w = *window_;
    w.PreviewControls().animseq_selection->setCurrentIndex(0);  // at rest
    // Sends one wheel step forward (120 units, the usual notch) to the middle of a widget and
    // returns the preview as it looks afterwards.
    auto notch = [&](QWidget* over) {
      const QPointF at(over->width() / 2.0, over->height() / 2.0);
      QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(over, &wheel);
      QTest::qWait(30);
      return Grab();
    };
    const QImage start = Grab();
    // Over the editor's header (a plain label) the preview zooms.
    const QImage zoomed = notch(w.Editor().Header);
    QVERIFY(zoomed != start);
    // Over the tree and the editor's picture the wheel scrolls them instead.
    QVERIFY(notch(w.SkinPage().ArbolTexturas->viewport()) == zoomed);
    // Both comparisons are with the zoomed picture: the preview must keep the zoom it had and not
    // move a step further.
    QVERIFY(notch(w.Editor().ScrollBoxEditor->viewport()) == zoomed);
  }

 private:
  // RGB32 has no transparency, so two pictures differ only where their visible colours do.
  QImage Grab() const {
    return window_->PreviewControls().View()->grabFramebuffer().convertToFormat(
        QImage::Format_RGB32);
  }

  void Open() {
    window_ =
        korvane::test::OpenDemoWindow(demo_, boxes_, home_.File("no-wine"), {1280, 720}, true);
    QVERIFY(window_);
    // The layout is placed once the window has its size, and may be placed again 300 ms later.
    QTest::qWait(400);
  }

  void Close() {
    // A test may have closed the window already, as the restart test does, or opening it may have
    // failed; cleanup still calls this.
    if (!window_) return;
    // No save question on close; the demo's files stay as written.
    window_->Work().ProjectModified = false;
    // Unsaved textures are flagged one by one, apart from the project, so both kinds of flag have
    // to be cleared.
    window_->Work().Tree.ForEach([](korvane::TreeNode& node) {
      if (node.Texture()) node.Texture()->Modified = false;
    });
    // Destroying a widget sends no close event, so close() comes first and lets the window do its
    // work on closing.
    window_->close();
    window_.reset();
    // The dialogs object outlives the window. Messages left in it would spoil the next test's
    // count, and unused answers would be given to its questions.
    boxes_.Log.clear();
    boxes_.Answers.clear();
  }

  void SelectFirstTexture() {
    Tmain_unificada& w = *window_;
    const QModelIndex texture = FirstTexture(w.TreeItems());
    // A failed check here leaves only this helper; the calling test is marked as failed but runs
    // on.
    QVERIFY(texture.isValid());
    w.SkinPage().ArbolTexturas->setCurrentIndex(texture);
    QVERIFY(w.Editor().Editor().Texture());
  }

  TempDir data_;
  TempDir home_;
  korvane::DemoOutput demo_;
  ScriptedDialogs boxes_;
  // Declared last and so destroyed first, while the dialogs and the temporary folders it was
  // opened with still exist.
  std::unique_ptr<Tmain_unificada> window_;
};

// Supplies main() with a QApplication, which the widgets need before any of them is made.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
