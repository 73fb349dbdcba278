// The main window's menus and the rules that enable and show their items.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include "app/help.h"
#include "app/settings_dialog.h"
#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/modelcompiler/model_compiler_window.h"
#include "platform/registry.h"
#include "app/preview/preview_panel.h"

namespace korvane {

namespace {

// Creates the main window's menus, then keeps them in step with the workspace. CreateMenus must
// run first, because the other methods use the actions it stores in members. Items that need a
// project or an undo step start disabled; EnableProjectCommands and UpdateUndoMenu turn them on.
// Handlers connected here, apart from Exit, run their work through Guard. Settings and recent
// projects live in the workspace, which the menu items mirror.
QAction* AddItem(QMenu* menu, const char* caption, const char* name, bool enabled = true) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  item->setEnabled(enabled);
  return item;
}

// A menu and the action that stands for it in the bar are separate objects, so the action gets its
// own name: mnu_file has mnu_file_menu.
QMenu* AddMenu(QMenuBar* bar, const char* caption, const char* name) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(QString(name) + "_menu");
  return menu;
}

}  // namespace

void Tmain_unificada::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  mnu_file = AddMenu(bar, "File", "mnu_file");
  mnu_newproject = AddItem(mnu_file, "New Project...", "mnu_newproject");
  mnu_newproject->setShortcut(QKeySequence::New);
  mnu_loadproject = AddItem(mnu_file, "Load Project...", "mnu_loadproject");
  mnu_loadproject->setShortcut(QKeySequence::Open);
  mnu_openskinpackage = AddItem(mnu_file, "Open Skin Package...", "mnu_openskinpackage");
  mnu_openskinpackage->setShortcut(QKeySequence("Ctrl+Shift+O"));
  // A submenu hangs from the File menu rather than the bar, so AddMenu can't make it; the names
  // follow the same pattern.
  mnu_recentprojects = mnu_file->addMenu("Recent Projects");
  mnu_recentprojects->setObjectName("mnu_recentprojects");
  mnu_recentprojects->menuAction()->setObjectName("mnu_recentprojects_menu");
  mnu_file->addSeparator();
  mnu_saveproject = AddItem(mnu_file, "Save Project", "mnu_saveproject", false);
  // Ctrl+S saves the texture being painted, as in paint programs.
  mnu_saveproject->setShortcut(QKeySequence("Ctrl+Alt+S"));
  mnu_saveprojectas = AddItem(mnu_file, "Save Project As...", "mnu_saveprojectas", false);
  mnu_saveprojectas->setShortcut(QKeySequence::SaveAs);
  mnu_file->addSeparator();
  mnu_loadanimations = AddItem(mnu_file, "Load Animations", "mnu_loadanimations");
  mnu_loadanimations->setCheckable(true);
  mnu_advancedmode = AddItem(mnu_file, "Show Advanced Mode", "mnu_advancedmode");
  mnu_advancedmode->setCheckable(true);
  mnu_modelcompiler = AddItem(mnu_file, "Model Compiler...", "mnu_modelcompiler");
  // Hidden until SetAdvancedMode(true) shows it.
  mnu_modelcompiler->setVisible(false);
  mnu_file->addSeparator();
  mnu_exit = AddItem(mnu_file, "Exit", "mnu_exit");
  mnu_exit->setShortcut(QKeySequence::Quit);

  mnu_edit = AddMenu(bar, "Edit", "mnu_edit");
  mnu_undo = AddItem(mnu_edit, "Undo", "mnu_undo", false);
  mnu_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  mnu_redo = AddItem(mnu_edit, "Redo", "mnu_redo", false);
  mnu_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  mnu_edit->addSeparator();
  mnu_preferences = AddItem(mnu_edit, "Preferences...", "mnu_preferences");
  mnu_preferences->setShortcut(QKeySequence("Ctrl+,"));
  // On macOS this role lets Qt move the item to the application menu.
  mnu_preferences->setMenuRole(QAction::PreferencesRole);

  mnu_actions = AddMenu(bar, "Actions", "mnu_actions");
  mnu_refreshtextures = AddItem(mnu_actions, "Refresh Textures", "mnu_refreshtextures", false);
  mnu_importtextures = AddItem(mnu_actions, "Import Textures...", "mnu_importtextures", false);
  mnu_exporttemplates =
      AddItem(mnu_actions, "Export template textures...", "mnu_exporttemplates", false);
  mnu_actions->addSeparator();
  mnu_compile = AddItem(mnu_actions, "Compile Project to UTX/INT...", "mnu_compile", false);
  mnu_compileinstall = AddItem(mnu_actions, "Compile Project to UTX/INT and Install in UT...",
                               "mnu_compileinstall", false);
  mnu_compileumod =
      AddItem(mnu_actions, "Compile Project and Create UMOD file...", "mnu_compileumod", false);

  mnu_help = AddMenu(bar, "Help", "mnu_help");
  mnu_contents = AddItem(mnu_help, "Contents...", "mnu_contents");
  mnu_contents->setShortcut(QKeySequence::HelpContents);
  mnu_openglinfo = AddItem(mnu_help, "OpenGL Information...", "mnu_openglinfo");
  mnu_help->addSeparator();
  mnu_about = AddItem(mnu_help, "About...", "mnu_about");

  // The list can change while the menu is closed (a save adds to it).
  connect(mnu_file, &QMenu::aboutToShow, this, [this] { Guard([this] { RefreshRecentMenu(); }); });
  // Only the user's toggles write the file, not the check set from the configuration.
  connect(mnu_loadanimations, &QAction::triggered, this,
          [this](bool checked) { Guard([this, checked] { ToggleLoadAnimations(checked); }); });
  // Unlike triggered, toggled also fires when code changes the check, so setting it from the
  // program shows or hides the advanced parts too.
  connect(mnu_advancedmode, &QAction::toggled, this,
          [this](bool checked) { Guard([this, checked] { SetAdvancedMode(checked); }); });
  // Closing the window sends it a close event, so Exit takes the same path as the window's own
  // close button.
  connect(mnu_exit, &QAction::triggered, this, &QWidget::close);
  connect(mnu_contents, &QAction::triggered, this,
          [this] { Guard([this] { OpenHelp(kHelpContents); }); });
  connect(mnu_about, &QAction::triggered, this, [this] { Guard([this] { ShowAboutBox(); }); });
  connect(mnu_openglinfo, &QAction::triggered, this, [this] {
    Guard([this] {
      if (PreviewTools) PreviewTools->ShowOpenGLInformation();
    });
  });
  connect(mnu_preferences, &QAction::triggered, this,
          [this] { Guard([this] { SettingsCommand(); }); });
  connect(mnu_modelcompiler, &QAction::triggered, this,
          [this] { Guard([this] { ModelCompilerCommand(); }); });
}

// Call after the history changes. A step's name is asked for only when there is one; otherwise the
// item falls back to the plain, disabled word.
void Tmain_unificada::UpdateUndoMenu() {
  const UndoHistory& history = workspace_->History;
  // The step names are the program's own texts, not project data.
  mnu_undo->setText(history.CanUndo() ? QString::fromStdString("Undo " + history.UndoName()) : "Undo");
  mnu_redo->setText(history.CanRedo() ? QString::fromStdString("Redo " + history.RedoName()) : "Redo");
  mnu_undo->setEnabled(history.CanUndo());
  mnu_redo->setEnabled(history.CanRedo());
}

// Rebuilds the submenu from nothing, so no entry from an earlier list survives.
void Tmain_unificada::RefreshRecentMenu() {
  mnu_recentprojects->clear();
  // Newest first, as desktop programs list them; the file keeps the stored order.
  const std::vector<std::string>& recent = workspace_->Recent.Items();
  // A stored list of A, B, C is shown as C, B, A.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    const std::string& path = *it;
    // A separate copy, because replace() changes the string in place: "a&b" becomes "a&&b" for the
    // caption only.
    QString shown = PathToQString(path);
    // A "&" in a path is text, not an accelerator.
    QAction* item = mnu_recentprojects->addAction(shown.replace('&', "&&"));
    // The item carries the real path, since its caption can't be used as one after the doubling.
    item->setData(PathToQString(path));
  }
  // With no recent projects the submenu's own entry is greyed out.
  mnu_recentprojects->menuAction()->setEnabled(!workspace_->Recent.Empty());
}

// Works in one direction only: it enables and never disables. Undo and Redo are left out because
// they depend on the history, not on a project being open.
void Tmain_unificada::EnableProjectCommands() {
  workspace_->ProjectCommandsEnabled = true;
  for (QAction* item : {mnu_saveproject, mnu_saveprojectas, mnu_importtextures, mnu_exporttemplates,
                        mnu_refreshtextures, mnu_compile, mnu_compileinstall, mnu_compileumod})
    item->setEnabled(true);
  PageControl->setEnabled(true);
}

// Switches the menu item and, when the preview tools exist, their advanced parts together.
void Tmain_unificada::SetAdvancedMode(bool on) {
  mnu_modelcompiler->setVisible(on);
  if (PreviewTools) PreviewTools->SetAdvancedMode(on);
}

void Tmain_unificada::ModelCompilerCommand() {
  // Not while a long operation holds the window.
  if (!isEnabled()) return;
  // Has to come before the two refreshes below, which pick up what it changed.
  RunModelCompiler(this, *workspace_, *dialogs_, *registry_);
  // The catalogue was rebuilt: the open project's model description may have been rewritten.
  UpdateWindowCaption();
  if (PreviewTools) PreviewTools->ReloadSelections();
}

// Returns true only when the user accepted the dialog; on cancel the workspace, the menu check and
// the file stay as they were.
bool Tmain_unificada::SettingsCommand() {
  Workspace& work = *workspace_;
  SettingsDialog dialog(*dialogs_, {work.GameFolder, work.LoadAnimations, work.UmodRequirement},
                        this);
  if (dialog.exec() != QDialog::Accepted) return false;
  const GameSettings values = dialog.Values();
  work.GameFolder = values.GameFolder;
  work.LoadAnimations = values.LoadAnimations;
  work.UmodRequirement = values.Umod;
  // Setting the check in code emits toggled but not triggered, so ToggleLoadAnimations doesn't run
  // and the values are written once, by the call below.
  mnu_loadanimations->setChecked(values.LoadAnimations);
  WriteGameSettings(work.ProgramFolder(), values.GameFolder, values.LoadAnimations, values.Umod);
  ShowStatus("Settings saved");
  return true;
}

// Qt has already flipped the check when triggered arrives, so checked is the new state.
void Tmain_unificada::ToggleLoadAnimations(bool checked) {
  // The check stays as the user set it even when the file cannot be written.
  workspace_->SetLoadAnimations(checked);
}

}  // namespace korvane
