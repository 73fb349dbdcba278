// The main window in a real X server: menus, captions and enabling with no project, the
// options page, the configuration file, the recent list, closing, the busy lock.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QtTest>
#include <filesystem>
#include <memory>

#include "app/about_box.h"
#include "app/editor_area.h"
#include "app/held_input.h"
#include "app/main_window.h"
#include "app/options_page.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/texture_editor_panel.h"
#include "platform/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::Tmain_unificada;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// One window over its own program folder and scripted dialogs.
struct Session {
  // The folder must outlive the Session, since only its path is copied. Each test declares its
  // TempDir first, so the window is destroyed before the folder's guard.
  explicit Session(const TempDir& home) : Home(home.Path().string()) { Open(); }
  void Open() {
    Tmain_unificada::Options options;
    options.ProgramFolder = Home;
    options.UseDialogs = &Boxes;
    Window = std::make_unique<Tmain_unificada>(options);
  }
  // The old window has to be gone before the next one starts on the same configuration file.
  // Open() alone would build the new window while the old one still lived, because make_unique
  // finishes before the assignment destroys the old object. Boxes is kept, so its Log covers the
  // time before and after the restart.
  void Restart() {
    Window.reset();
    Open();
  }
  // The raw text of the file, line ends included, so a test can compare the exact bytes written.
  // Call it only once the file is expected to exist.
  std::string ConfigText() const { return korvane::test::ReadFileText(Home + "/korvane.ini"); }

  std::string Home;
  // Declared before Window, and so destroyed after it: the window holds a pointer to these dialogs
  // through its options.
  ScriptedDialogs Boxes;
  std::unique_ptr<Tmain_unificada> Window;
};

// Searches by object name through all descendants, not just direct children. A miss gives a
// warning that names the type and the object, then null, so a caller that walks a table checks the
// result before using it.
template <typename T>
T* Find(QObject* root, const char* name) {
  T* found = root->findChild<T*>(name);
  if (!found) qWarning("no %s named %s", T::staticMetaObject.className(), name);
  return found;
}

// Lists a menu's own items in order, with a submenu given only by its caption. Separators are left
// out but hidden items are not: "Model Compiler..." appears in the expected File menu although it
// stays invisible until advanced mode is on.
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* item : menu->actions())
    if (!item->isSeparator()) captions << item->text();
  return captions;
}

}  // namespace

// Each test builds its own folder and Session, so no project, configuration or scripted answer
// passes from one test to the next, and they can run singly or in any order. What they share is
// the environment set in initTestCase. Questions and reports go to the scripted dialogs, which
// record them in a log; the About box is opened for real.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // No Wine prefix, and the file types go to a throwaway data folder.
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
  }

  void OpensWithItsMenusAndCaption() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    w.show();
    // show() only asks the X server for the window; the wait makes sure it is really on screen
    // before the checks go on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("Korvane v2.5 beta 5"));
    QVERIFY(s.Boxes.Log.empty());

    QStringList menus;
    for (QAction* menu : w.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"File", "Edit", "View", "Actions", "Help"}));
    QCOMPARE(Captions(w.Action("menu.view")->menu()),
             QStringList({"Project", "Preview", "Tool Bar", "Zoom In", "Zoom Out",
                          "Actual Size (1X)", "Fit in Window", "Reset Layout"}));
    QCOMPARE(
        Captions(w.Action("menu.file")->menu()),
        QStringList({"New Project...", "Load Project...", "Open Skin Package...", "Skin Library...",
                     "Recent Projects", "Save Project", "Save Project As...", "Load Animations",
                     "Show Advanced Mode", "Model Compiler...", "Exit"}));
    QCOMPARE(Captions(w.Action("menu.actions")->menu()),
             QStringList({"Refresh Textures", "Import Textures...", "Export template textures...",
                          "Compile Project to UTX/INT...",
                          "Compile Project to UTX/INT and Install in UT...",
                          "Compile Project and Create UMOD file..."}));
    QCOMPARE(Captions(w.Action("menu.help")->menu()),
             QStringList({"Contents...", "OpenGL Information...", "About..."}));
    // With no project modified, the window closes without a question.
    QVERIFY(w.close());
  }

  void CommandsAreReachedByTheirIds() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    // An empty key sequence means the command must have no shortcut. Standard keys such as
    // QKeySequence::New stand for whatever the platform binds to them, so the table holds no fixed
    // text for those.
    const struct {
      const char* Id;
      const char* Caption;
      QKeySequence Key;
    } commands[] = {
        {"file.new", "New Project...", QKeySequence::New},
        {"file.open", "Load Project...", QKeySequence::Open},
        {"file.open_package", "Open Skin Package...", QKeySequence("Ctrl+Shift+O")},
        {"file.recent", "Recent Projects", {}},
        {"file.save", "Save Project", QKeySequence("Ctrl+Alt+S")},
        {"file.save_as", "Save Project As...", QKeySequence::SaveAs},
        {"file.exit", "Exit", QKeySequence::Quit},
        {"edit.undo", "Undo", QKeySequence("Ctrl+Z")},
        {"edit.redo", "Redo", QKeySequence("Ctrl+Shift+Z")},
        {"edit.preferences", "Preferences...", QKeySequence("Ctrl+,")},
        {"textures.import", "Import Textures...", {}},
        {"compile.install", "Compile Project to UTX/INT and Install in UT...", {}},
        {"help.about", "About...", {}},
        {"texture.save", "Save", QKeySequence("Ctrl+S")},
        {"tool.picker", "Picker", QKeySequence("P")},
        {"brush.larger", "", QKeySequence("]")},
        {"menu.edit", "Edit", {}},
        {"tree.add_texture", "Add Texture...", {}},
    };
    for (const auto& c : commands) {
      QAction* action = w.Actions().Find(c.Id);
      QVERIFY2(action, c.Id);
      QCOMPARE(action->text(), QString(c.Caption));
      QCOMPARE(action->shortcut(), c.Key);
    }
    // A mistyped id is an error naming it, and an id is given once.
    QVERIFY(!w.Actions().Find("compile.instal"));
    // The two lookups differ on an unknown id: Find answers null, for callers that can do without
    // the action, while Action throws. The new action in the next check is given the window as its
    // parent, so it still has an owner when Add throws.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w.Action("compile.instal"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, w.Actions().Add("file.new", new QAction(&w)));
    QCOMPARE(w.Action("file.new")->objectName(), QString("mnu_newproject"));
    // The panels likewise, by id.
    QCOMPARE(w.Panel("project")->objectName(), QString("DockProject"));
    QCOMPARE(w.Panel("preview")->objectName(), QString("DockPreview"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w.Panel("projects"));
    // An action that is gone no longer answers to its id, which may then be used again.
    auto* passing = new QAction("Passing", &w);
    // The registry has to notice the deletion by itself, as nothing tells it here that the action
    // is gone. If it kept the old pointer, Find would return a dangling action and the second Add
    // would be refused as a duplicate.
    w.Actions().Add("test.passing", passing);
    delete passing;
    QVERIFY(!w.Actions().Find("test.passing"));
    QVERIFY(w.Actions().Add("test.passing", new QAction(&w)));
  }

  void NoProjectEnablingAndProjectCommands() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    // The expected state of each menu item, looked up by object name. Recent Projects is disabled
    // here for a reason of its own: the empty folder has no list to show, and
    // EnableProjectCommands is not expected to change that.
    struct Item {
      const char* Name;
      bool Enabled;
      bool Visible;
    };
    const Item initially[] = {
        {"mnu_newproject", true, true},
        {"mnu_loadproject", true, true},
        {"mnu_recentprojects_menu", false, true},
        {"mnu_saveproject", false, true},
        {"mnu_saveprojectas", false, true},
        {"mnu_loadanimations", true, true},
        {"mnu_advancedmode", true, true},
        {"mnu_modelcompiler", true, false},
        {"mnu_exit", true, true},
        {"mnu_refreshtextures", false, true},
        {"mnu_importtextures", false, true},
        {"mnu_exporttemplates", false, true},
        {"mnu_compile", false, true},
        {"mnu_compileinstall", false, true},
        {"mnu_compileumod", false, true},
        {"mnu_contents", true, true},
        {"mnu_openglinfo", true, true},
        {"mnu_about", true, true},
    };
    for (const Item& item : initially) {
      QAction* action = Find<QAction>(&w, item.Name);
      QVERIFY2(action, item.Name);
      QVERIFY2(action->isVisible() == item.Visible, item.Name);
      // A hidden item cannot be chosen; its enabled state shows once it is visible.
      if (item.Visible) QVERIFY2(action->isEnabled() == item.Enabled, item.Name);
    }
    QVERIFY(w.Action("file.load_animations")->isChecked());
    QVERIFY(!w.Action("file.advanced_mode")->isChecked());
    // Nothing to paint, save, revert or undo without a project.
    for (const char* id :
         {"tool.brush", "tool.tint", "tool.lighten", "tool.darken", "tool.picker", "texture.save",
          "texture.revert", "texture.undo", "edit.undo", "edit.redo"})
      QVERIFY2(!w.Action(id)->isEnabled(), id);
    QVERIFY(!Find<QTabWidget>(&w, "PageControl")->isEnabled());
    QVERIFY(!w.PreviewControls().ToolColumn->isEnabled());
    QVERIFY(!w.Editor().isEnabled());
    // The window is not shown in this test, so isVisible() would be false for every widget in it.
    // isHidden() tells whether the panel itself was hidden. For a QAction, as in the table above,
    // isVisible() does not depend on the window.
    QVERIFY(w.Editor().ToolPanel->isHidden());
    QCOMPARE(Find<QTabWidget>(&w, "PageControl")->tabText(0), QString("Skin Editor"));
    QCOMPARE(Find<QTabWidget>(&w, "PageControl")->tabText(1), QString("Project Options"));

    // Stands in for a loaded project: it switches the commands on without one being read. The
    // eight names are those the table above found disabled.
    w.EnableProjectCommands();
    for (const char* name :
         {"mnu_saveproject", "mnu_saveprojectas", "mnu_refreshtextures", "mnu_importtextures",
          "mnu_exporttemplates", "mnu_compile", "mnu_compileinstall", "mnu_compileumod"})
      QVERIFY2(Find<QAction>(&w, name)->isEnabled(), name);
    QVERIFY(Find<QTabWidget>(&w, "PageControl")->isEnabled());
    QVERIFY(!w.PreviewControls().ToolColumn->isEnabled());  // until a preview is built
    QVERIFY(w.Work().ProjectCommandsEnabled);
  }

  void AdvancedModeShowsItsControls() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // These checks need the window on screen: a widget counts as visible only if all its parents
    // are, so without show() they would pass for the wrong reason.
    QVERIFY(!w.PreviewControls().btn_defaultposition->isVisible());
    QVERIFY(!w.PreviewControls().StatusBarPreview->isVisible());
    // Each trigger flips the action, which starts unchecked: the first pass leaves it on, the
    // second off. The second pass shows that the controls are hidden again and not just revealed
    // once.
    for (bool on : {true, false}) {
      w.Action("file.advanced_mode")->trigger();
      QCOMPARE(w.Action("file.advanced_mode")->isChecked(), on);
      QCOMPARE(w.Action("file.model_compiler")->isVisible(), on);
      QCOMPARE(w.PreviewControls().btn_defaultposition->isVisible(), on);
      QCOMPARE(w.PreviewControls().StatusBarPreview->isVisible(), on);
    }
    // The readouts are filled in even though no model is loaded and the status bar is hidden again
    // by now.
    QCOMPARE(w.PreviewControls().StatusPanels[0]->text(), QString("Scale=(1.00 1.00 1.00)"));
    QCOMPARE(w.PreviewControls().StatusPanels[1]->text(), QString("Position=(0.0 0.0 0.0)"));
    QCOMPARE(w.PreviewControls().StatusPanels[2]->text(), QString("Rotation=(0 0 0)"));
    // Not stored.
    QVERIFY(!std::filesystem::exists(s.Home + "/korvane.ini"));
  }

  void PreviewAndEditorControls() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    QCOMPARE(w.PreviewControls().Header->text(), QString("Preview"));
    QCOMPARE(w.PreviewControls().Header->toolTip(),
             QString("Left-Click rotates;Wheel or Left+Right-click zooms;Right-Click pans (XY);"
                     "Ctrl+Right-Click pans (ZY)"));
    QVERIFY(w.PreviewControls().cbEnableMasking->isChecked());
    QCOMPARE(w.PreviewControls().cbHighRes->text(), QString("High-resolution"));
    QVERIFY(!w.PreviewControls().cbHighRes->isChecked());
    QVERIFY(w.PreviewControls().btn_animationstopped->isCheckable());
    QVERIFY(!w.PreviewControls().btn_animationstopped->isChecked());
    QCOMPARE(w.PreviewControls().btn_defaultposition->text(), QString("Model Default\nPosition"));
    QCOMPARE(w.PreviewControls().ToolColumn->width(), 136);
    QVERIFY(w.PreviewControls().View()->minimumWidth() >= 330);
    QVERIFY(w.PreviewControls().View()->minimumHeight() >= 480);
    QCOMPARE(w.PreviewControls().Increments->checkedAction()->text(), QString("Small"));

    korvane::SkinEditorPage& editor = w.SkinPage();
    QCOMPARE(editor.ArbolTexturas->toolTip(), QString("Right-click for popup menu"));
    // The editor panel's own controls are its suite's; here, that the window starts it cleared.
    QCOMPARE(editor.EditorPanel->sb_brushsize->Value(), 15);
    QCOMPARE(editor.EditorPanel->cb_zoom->currentText(), QString("1X"));
  }

  // PreparePopup shows and hides the items of one shared menu according to the level of the node
  // clicked. Level -1 stands for no node and leaves nothing to show.
  void TreePopupShowsTheItemsOfTheNodesLevel() {
    TempDir home;
    Session s(home);
    korvane::SkinEditorPage& editor = s.Window->SkinPage();
    const struct {
      int Level;
      QStringList Shown;
    } cases[] = {
        {-1, {}},
        {0, {"New Skin..."}},
        {1, {"Edit Skin...", "Delete Skin"}},
        {2, {"Add Texture..."}},
        {3, {"Edit Texture Description...", "Delete Texture"}},
    };
    // All levels use the same window, so each pass also checks that the items of the level before
    // were hidden again. The menu need not be open, since an action's visibility is its own
    // property.
    for (const auto& c : cases) {
      editor.PreparePopup(c.Level);
      QStringList shown;
      for (QAction* item : editor.PopupArbol->actions())
        if (item->isVisible()) shown << item->text();
      QCOMPARE(shown, c.Shown);
    }
  }

  void OptionsPageDefaultsAndReadouts() {
    TempDir home;
    Session s(home);
    korvane::ProjectOptionsPage& page = s.Window->OptionsPanel();
    const struct {
      const char* Name;
      const char* Caption;
      bool Checked;
    } checks[] = {
        {"opt_mipmaps", "Create just one mipmap", false},
        {"opt_optional", "Package is optional to clients (unknown effect)", false},
        {"umod_serversupport", "Add Server support", true},
        {"opt_reduced_int", "Make a reduced INT file", false},
        {"opt_nodownload", "Do not allow download from server", false},
        {"opt_highres", "High-resolution textures", false},
        {"opt_refinepalettes", "Refine palettes", false},
    };
    for (const auto& c : checks) {
      auto* check = Find<QCheckBox>(&page, c.Name);
      QVERIFY2(check, c.Name);
      // A caption may be broken over two lines to fit the page; the line break is turned into a
      // space so that the table can give the words on one line.
      QCOMPARE(check->text().replace('\n', ' '), QString(c.Caption));
      QCOMPARE(check->isChecked(), c.Checked);
    }
    // The box exists and works but is not offered on the page. It is asked with isHidden() because
    // the window is not shown, which would make isVisible() false in any case.
    QVERIFY(page.opt_nodownload->isHidden());
    QCOMPARE(page.opt_reducepalettes->title(), QString("Palettes generation"));
    QStringList choices;
    for (QAbstractButton* choice : page.PaletteChoices->buttons()) choices << choice->text();
    QCOMPARE(choices,
             QStringList({"One per texture (default)", "One per skin", "One for all the package"}));
    QCOMPARE(page.PaletteIndex(), 0);

    // Both sliders must behave alike. Each readout follows its slider at once: it starts at "50%",
    // 73 gives "73%", and the lower end gives "0%" rather than an empty label.
    for (auto [slider, label] : {std::pair{page.tbBrightNess, page.Label_brightness},
                                 std::pair{page.tbSaturation, page.LabelSaturation}}) {
      QCOMPARE(slider->minimum(), 0);
      QCOMPARE(slider->maximum(), 100);
      QCOMPARE(slider->pageStep(), 10);
      QCOMPARE(slider->tickInterval(), 10);
      QCOMPARE(slider->value(), 50);
      QCOMPARE(label->text(), QString("50%"));
      slider->setValue(73);
      QCOMPARE(label->text(), QString("73%"));
      slider->setValue(0);
      QCOMPARE(label->text(), QString("0%"));
    }
    QCOMPARE(page.btn_update_postprocess->text(), QString("Update"));
    for (QLineEdit* edit : {page.umod_productname, page.umod_url, page.umod_developer,
                            page.umod_version, page.umod_bitmap->Edit, page.umod_readme->Edit})
      QVERIFY(edit->text().isEmpty());
  }

  void OptionsPageValuesRoundTrip() {
    TempDir home;
    Session s(home);
    korvane::ProjectOptionsPage& page = s.Window->OptionsPanel();
    korvane::ProjectOptions options;
    options.OnlyFirstMipMap = true;
    options.ReducePalettes = korvane::PaletteMode::OneForAll;
    options.ClientOptional = true;
    options.ReducedInt = true;
    options.Brightness = 12;
    options.Saturation = 99;
    // The same letter, U+00E9, is the single byte E9 in this field and the two bytes C3 A9 in the
    // path below. Decoding either with the other's encoding would show wrong characters, and
    // writing it back would change the stored bytes.
    options.UmodProductName = "Caf\xE9 Skins";  // code page 1252
    options.UmodVersion = "101";
    options.UmodReadme = "/home/u/read\xC3\xA9.txt";  // a path: UTF-8
    options.ServerSupport = false;
    // Connected before the options are set, to catch any signal they cause. Brightness goes from
    // 50 to 12, yet the slider must not report a change, because a change is taken as the user's
    // edit. The readouts therefore cannot depend on that signal here and still have to show the
    // new values.
    QSignalSpy moved(page.tbBrightNess, &QSlider::valueChanged);
    page.SetOptions(options);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(page.Label_brightness->text(), QString("12%"));
    QCOMPARE(page.LabelSaturation->text(), QString("99%"));
    QCOMPARE(page.umod_productname->text(), QString::fromUtf8("Caf\u00e9 Skins"));
    QCOMPARE(page.umod_readme->Text(), QString::fromUtf8("/home/u/read\u00e9.txt"));
    // Read back from the controls, so the texts are encoded again; comparing with the original
    // strings shows that no byte changed on the way through.
    korvane::ProjectOptions back = page.Options();
    QCOMPARE(back.OnlyFirstMipMap, true);
    QCOMPARE(static_cast<int>(back.ReducePalettes), 2);
    QCOMPARE(back.Brightness, 12);
    QCOMPARE(back.UmodProductName, options.UmodProductName);
    QCOMPARE(back.UmodReadme, options.UmodReadme);
    QCOMPARE(back.ServerSupport, false);
    // Back to the defaults of a fresh page, from values that all differ from them: palette choice
    // 2 to 0, server support off to on, brightness 12 to 50.
    page.ResetOptions();
    QCOMPARE(page.PaletteIndex(), 0);
    QVERIFY(page.umod_serversupport->isChecked());
    QCOMPARE(page.Label_brightness->text(), QString("50%"));
  }

  void OptionChangesReachTheWorkspace() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    korvane::ProjectOptionsPage& page = w.OptionsPanel();
    // The pages start disabled, and click() does nothing on a disabled button, so the commands are
    // enabled first.
    w.EnableProjectCommands();
    // Neither is stored in the project; both reach what the compile reads.
    page.umod_serversupport->click();
    QVERIFY(!w.Work().Options.ServerSupport);
    page.opt_nodownload->setChecked(true);
    QVERIFY(w.Work().Options.NoDownload);
    QVERIFY(!w.Work().ProjectModified);
    // A real change, from 50 to 60: a slider set to the value it already has emits nothing, and
    // neither the option nor the modified flag would move.
    page.tbSaturation->setValue(60);
    QCOMPARE(w.Work().Options.Saturation, 60);
    QVERIFY(w.Work().ProjectModified);

    // Set up as a load would leave it: new values in the workspace, the modified flag clear and
    // the page still showing the old ones. ShowProjectOptions then has to bring the page up to
    // date without marking the project as modified.
    w.Work().ProjectModified = false;
    w.Work().Options.Brightness = 20;
    w.Work().Options.ReducePalettes = korvane::PaletteMode::OnePerSkin;
    w.ShowProjectOptions();  // values set by a load are not edits
    QCOMPARE(page.tbBrightNess->value(), 20);
    QCOMPARE(page.Label_brightness->text(), QString("20%"));
    QCOMPARE(page.PaletteIndex(), 1);
    QVERIFY(!w.Work().ProjectModified);
    // The button ids are the palette mode's numbers: 0 for one per texture, 1 per skin, 2 for all.
    // A click by the user, unlike the values shown above, is an edit.
    page.PaletteChoices->button(2)->click();
    QVERIFY(w.Work().Options.ReducePalettes == korvane::PaletteMode::OneForAll);
    QVERIFY(w.Work().ProjectModified);

    // The two options beyond the original page are part of the project as well.
    for (QCheckBox* check : {page.opt_highres, page.opt_refinepalettes}) {
      // Cleared on each pass; otherwise the second box would pass on the flag left by the first.
      w.Work().ProjectModified = false;
      check->click();
      QVERIFY(w.Work().ProjectModified);
    }
    QVERIFY(w.Work().Options.HighResTextures);
    QVERIFY(w.Work().Options.RefinePalettes);
    // Only one of the two is cleared in the workspace, so the checks below also show that each box
    // is read from its own option.
    w.Work().Options.HighResTextures = false;
    w.ShowProjectOptions();
    QVERIFY(!page.opt_highres->isChecked());
    QVERIFY(page.opt_refinepalettes->isChecked());
  }

  void LoadAnimationsIsWrittenAtOnce() {
    TempDir home;
    Session s(home);
    QVERIFY(!std::filesystem::exists(s.Home + "/korvane.ini"));  // the check alone writes nothing
    s.Window->Action("file.load_animations")->trigger();
    QVERIFY(!s.Window->Action("file.load_animations")->isChecked());
    // The whole file is compared: one changed setting writes that key alone and no defaults, with
    // CRLF line ends.
    QCOMPARE(s.ConfigText(), std::string("[Configuration]\r\nLoadAnimations=0\r\n"));
    s.Window->Action("file.load_animations")->trigger();
    QVERIFY(s.ConfigText().find("LoadAnimations=1") != std::string::npos);
    // Switched off once more before the restart because the setting is on by default: only a
    // stored 0 can show that the new window read the file.
    s.Window->Action("file.load_animations")->trigger();
    s.Restart();
    QVERIFY(!s.Window->Action("file.load_animations")->isChecked());
    QVERIFY(s.Boxes.Log.empty());
  }

  void RecentSubmenuShowsTheListAndSurvivesARestart() {
    TempDir home;
    const std::string a = home.File("a.kvr"), b = home.File("R&D Skins.kvr");
    // Written before the Session, as the window reads the list when it is built. Item_1 comes
    // first in the file on purpose: the order must follow the numbers, where a higher one is
    // newer, and not the position of the lines.
    korvane::test::WriteFileText(home.Path() / "korvane.ini",
                                 "[MRU]\r\nItem_1=" + b + "\r\nItem_0=" + a + "\r\n");
    Session s(home);
    Tmain_unificada& w = *s.Window;
    QVERIFY(w.Action("file.recent")->isEnabled());
    QStringList paths;
    for (QAction* item : w.Action("file.recent")->menu()->actions())
      paths << item->data().toString();
    // Newest first.
    QCOMPARE(paths, QStringList({QString::fromStdString(b), QString::fromStdString(a)}));
    // The "&" is shown, not taken as an accelerator.
    QCOMPARE(w.Action("file.recent")->menu()->actions()[0]->text(),
             QString::fromStdString(b).replace("&", "&&"));

    // From oldest to newest the list goes from a, b to a, b, c, and after the next line to b, c,
    // a. The menu then reads a, c, b, and the file has b as Item_0.
    w.Work().Recent.Add("/elsewhere/c.kvr");
    w.Work().Recent.Add(a);  // moves to the end
    // The menu is not opened, so the signal that precedes its opening is sent by hand to bring the
    // submenu up to date. Three entries, not four, show that the path added again was moved and
    // not listed twice.
    emit w.Action("menu.file")->menu()->aboutToShow();
    QCOMPARE(w.Action("file.recent")->menu()->actions().size(), 3);
    // The test creates none of the three project files, yet all must come back: the list is
    // restored without dropping paths whose file is absent.
    s.Restart();
    paths.clear();
    for (QAction* item : s.Window->Action("file.recent")->menu()->actions())
      paths << item->data().toString();
    QCOMPARE(paths, QStringList({QString::fromStdString(a), "/elsewhere/c.kvr",
                                 QString::fromStdString(b)}));
    korvane::IniFile ini = korvane::IniFile::Load(s.Home + "/korvane.ini");
    QCOMPARE(ini.ReadSectionKeys("MRU").size(), size_t{3});
    QCOMPARE(ini.ReadString("MRU", "Item_0"), b);

    s.Window->Work().Recent.Clear();
    s.Restart();
    QVERIFY(!s.Window->Action("file.recent")->isEnabled());
  }

  void ClosingAModifiedProjectAsksToSave() {
    using korvane::MsgResult;
    // No closes without saving, Yes saves first, and Cancel keeps the window. A Yes whose save
    // fails must also keep it, or the changes would be lost.
    const struct {
      MsgResult Answer;
      bool SaveFails;
      bool Closes;
    } cases[] = {{MsgResult::No, false, true},
                 {MsgResult::Yes, false, true},
                 {MsgResult::Cancel, false, false},
                 {MsgResult::Yes, true, false}};
    for (const auto& c : cases) {
      TempDir home;
      Session s(home);
      Tmain_unificada& w = *s.Window;
      w.EnableProjectCommands();
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      const std::string project = home.File("soldierSkins_a.kvr");
      w.Work().ProjectFile = project;
      w.Work().ProjectModified = true;
      // A folder in the project file's place: the save fails as in a read-only folder.
      if (c.SaveFails) std::filesystem::create_directories(project);
      // Queued before close(), which asks its question and needs the answer before it returns.
      s.Boxes.Answers.push_back(c.Answer);
      QCOMPARE(w.close(), c.Closes);
      auto messages = s.Boxes.Messages();
      // The question alone, or the question followed by the error of the failed save.
      QCOMPARE(messages.size(), size_t{c.SaveFails ? 2u : 1u});
      QCOMPARE(messages[0].Text, std::string("Save the project?"));
      QCOMPARE(messages[0].Title, std::string("Save Project"));
      QVERIFY(messages[0].Icon == korvane::MsgIcon::Question);
      QVERIFY(messages[0].Buttons == korvane::MsgButtons::YesNoCancel);
      if (c.SaveFails) QCOMPARE(messages[1].Title, std::string("ERROR"));
      // Only a successful Yes leaves a project file. When the save is made to fail, the path
      // exists but is a folder, so a plain exists() would wrongly count it as saved.
      QCOMPARE(std::filesystem::is_regular_file(project),
               c.Answer == MsgResult::Yes && !c.SaveFails);
      QCOMPARE(w.isVisible(), !c.Closes);
      // The project stays as it was when the window stays.
      if (!c.Closes) QVERIFY(w.Work().ProjectModified);
      // For a window that stayed open: the project is still modified, so closing it asks again,
      // and this No lets it go. Where the window has already closed, the answer is left unused and
      // goes with the Session.
      s.Boxes.Answers.push_back(MsgResult::No);
      if (!c.Closes) QVERIFY(w.close());
    }
    TempDir home;
    Session s(home);
    s.Window->show();
    QVERIFY(s.Window->close());
    QVERIFY(s.Boxes.Log.empty());  // nothing to ask without changes
  }

  void StartupReportsAMalformedModelAndOpens() {
    TempDir home;
    // One model that loads and, in the CustomModels folder, one whose ScaleX is not a number. Both
    // are written before the Session because the models are read while the window is being built.
    korvane::test::WriteFileText(home.Path() / "Good.kvre", "[Model]\nName=Good\nPrefix=Good\n");
    std::filesystem::create_directories(home.Path() / "CustomModels");
    korvane::test::WriteFileText(home.Path() / "CustomModels" / "Bad.kvre",
                                 "[Model]\nPrefix=Bad\nMesh=P.M\nScaleX=huge\n");
    Session s(home);
    auto messages = s.Boxes.Messages();
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY(messages[0].Icon == korvane::MsgIcon::Error);
    QVERIFY2(messages[0].Text.find("Bad.kvre") != std::string::npos, messages[0].Text.c_str());
    // The malformed file costs only its own entry; the other model stays in the catalogue.
    QCOMPARE(s.Window->Work().Catalogue.Entries.size(), size_t{1});
    QCOMPARE(s.Window->windowTitle(), QString("Korvane v2.5 beta 5"));
  }

  void BusyLockHoldsTheUsersInputAndLeavesTheWindowAsItIs() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* focused = new QLineEdit(&w);
    focused->show();
    focused->setFocus();
    QCOMPARE(w.focusWidget(), focused);
    // Entered twice because work can nest. The lock counts: 2 after these calls, 1 after the first
    // LeaveBusy, still busy and holding the input, and 0 after the second, when both end together.
    w.EnterBusy();
    w.EnterBusy();
    QVERIFY(w.Busy() && korvane::UserInputHeld());
    w.LeaveBusy();
    QVERIFY(w.Busy() && korvane::UserInputHeld());
    w.LeaveBusy();
    QVERIFY(!w.Busy() && !korvane::UserInputHeld());
    // Disabling the window would have dropped the input and taken the focus away.
    QVERIFY(w.isEnabled());
    QCOMPARE(w.focusWidget(), focused);
    // Closing meanwhile waits for the work's end.
    w.EnterBusy();
    // The close is refused now but not forgotten: leaving the busy state below has to carry it out
    // without a second request.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    w.LeaveBusy();
    // Runs the event loop while it waits, as the postponed close may come only after LeaveBusy has
    // returned.
    QTRY_VERIFY(!w.isVisible());
  }

  void CaptionWithAProject() {
    TempDir home;
    Session s(home);
    Tmain_unificada& w = *s.Window;
    w.Work().CurrentModel.Name = "Female Commando";
    w.Work().ProjectFile = s.Home + "/CommandoSkinsX.kvr";
    // Writing to the workspace does not touch the title, so the caption is refreshed by hand. A
    // project inside the program folder is shown by its file name alone; the one further down,
    // outside it, by its full path.
    w.UpdateWindowCaption();
    QCOMPARE(w.windowTitle(),
             QString("Korvane v2.5 beta 5 - (Female Commando) CommandoSkinsX.kvr"));
    // Each part in its own encoding.
    w.Work().CurrentModel.Name = "Comando Fem\xE9nino";
    w.Work().ProjectFile = "/home/u/proyectos/Comando\xC3\xA9Skins.kvr";
    w.UpdateWindowCaption();
    QCOMPARE(w.windowTitle(), QString::fromUtf8("Korvane v2.5 beta 5 - (Comando Fem\u00e9nino) "
                                                "/home/u/proyectos/Comando\u00e9Skins.kvr"));
  }

  void AboutBoxShowsTheVersion() {
    TempDir home;
    Session s(home);
    QString title, version, product;
    bool bold = false;
    // Set before the command is triggered, because trigger() does not return until the modal box
    // closes. The timer fires inside the box's own event loop, where the texts are copied to
    // locals: the box is gone by the time they are compared.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (auto* about = qobject_cast<korvane::Tfrm_AboutBox*>(box)) {
        title = about->windowTitle();
        version = about->findChild<QLabel*>("Version")->text();
        product = about->findChild<QLabel*>("ProductName")->text();
        bold = about->findChild<QLabel*>("ProductName")->font().bold();
        about->findChild<QPushButton*>("OKButton")->click();
      } else if (box) {
        // Some other box came up: closing it lets trigger() return, so the test fails on the empty
        // texts instead of hanging.
        box->close();
      }
    });
    s.Window->Action("help.about")->trigger();
    QCOMPARE(title, QString("About"));
    QCOMPARE(product, QString("Korvane"));
    QVERIFY(bold);
    QCOMPARE(version, QString("Version 2.5 beta 5"));
  }

  void HelpPageIsFound() {
    TempDir home;
    Session s(home);
    // The test puts no help page in the program folder, so the window has to find it without help
    // from there. The next check makes sure that the path leads to an existing file and not merely
    // to a folder.
    QVERIFY(!s.Window->HelpPage().isEmpty());
    QVERIFY(QFileInfo(s.Window->HelpPage()).isFile());
  }

 private:
  // Holds the folder that XDG_DATA_HOME names. As a member it lasts as long as the test object,
  // and so through all the tests.
  TempDir data_;
};

// Creates the QApplication and then runs the private slots, with initTestCase first. The moc file
// is included below because a Q_OBJECT class declared in a .cpp file needs its generated code in
// the same unit.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
