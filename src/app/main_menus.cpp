// The main window's menus and the rules that enable and show their items.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include "app/help.h"
#include "app/main_window.h"
#include "app/modelcompiler/model_compiler_window.h"
#include "app/preview/preview_panel.h"
#include "app/settings_dialog.h"
#include "app/text_codec.h"
#include "platform/registry.h"
#include "project/game_folders.h"

namespace korvane {

namespace {

// The menu's own action is registered under id, so a whole menu can be looked up like a single
// item. That action gets a name of its own, "mnu_file" giving "mnu_file_menu", which keeps it
// apart from the menu's object name.
QMenu* AddMenu(QMenuBar* bar, ActionRegistry& actions, const char* caption, const char* name,
               const char* id) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(QString(name) + "_menu");
  actions.Add(id, menu->menuAction());
  return menu;
}

}  // namespace

// Each item enters the registry as it is created, and the connections further down find it there
// by id, so an item must be added before the first Action() call that names it. An id can appear
// once only: Add throws when a live action already holds it.
void Tmain_unificada::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  // Object names stay as before: stored tool bar layouts and scripts find the items by them.
  struct Item {
    const char* Id;
    const char* Caption;
    const char* Name;
    QKeySequence Key = {};
    // Items created with false wait for a later call: the project commands for
    // EnableProjectCommands, undo and redo for UpdateUndoMenu.
    bool Enabled = true;
  };
  auto add = [this](QMenu* menu, const Item& item) {
    QAction* action = menu->addAction(item.Caption);
    action->setObjectName(item.Name);
    action->setEnabled(item.Enabled);
    // An empty key means no shortcut. A standard key such as QKeySequence::Open gives just its
    // primary binding here, since the conversion to a single QKeySequence drops the alternatives.
    action->setShortcut(item.Key);
    return actions_.Add(item.Id, action);
  };
  auto addAll = [&](QMenu* menu, std::initializer_list<Item> items) {
    for (const Item& item : items) {
      // A null Id marks a separator. It has to be caught before add, which would build the
      // registry's string from the null pointer.
      if (!item.Id) {
        menu->addSeparator();
        continue;
      }
      add(menu, item);
    }
  };
  const Item separator{nullptr, nullptr, nullptr};

  fileMenu_ = AddMenu(bar, actions_, "File", "mnu_file", "menu.file");
  addAll(fileMenu_, {{"file.new", "New Project...", "mnu_newproject", QKeySequence::New},
                     {"file.open", "Load Project...", "mnu_loadproject", QKeySequence::Open},
                     {"file.open_package", "Open Skin Package...", "mnu_openskinpackage",
                      QKeySequence("Ctrl+Shift+O")},
                     {"file.skin_library", "Skin Library...", "mnu_skinlibrary",
                      QKeySequence("Ctrl+Shift+L")}});
  connect(Action("file.skin_library"), &QAction::triggered, this,
          [this] { Guard([this] { SkinLibraryCommand(); }); });
  // The submenu is made between the two addAll calls because menu order is creation order: it
  // lands after the skin library and before the save items. Its entries come from
  // RefreshRecentMenu.
  recentMenu_ = fileMenu_->addMenu("Recent Projects");
  recentMenu_->setObjectName("mnu_recentprojects");
  recentMenu_->menuAction()->setObjectName("mnu_recentprojects_menu");
  actions_.Add("file.recent", recentMenu_->menuAction());
  // Ctrl+S saves the texture being painted, as in paint programs.
  addAll(fileMenu_,
         {separator,
          {"file.save", "Save Project", "mnu_saveproject", QKeySequence("Ctrl+Alt+S"), false},
          {"file.save_as", "Save Project As...", "mnu_saveprojectas", QKeySequence::SaveAs, false},
          separator,
          {"file.load_animations", "Load Animations", "mnu_loadanimations"},
          {"file.advanced_mode", "Show Advanced Mode", "mnu_advancedmode"},
          {"file.model_compiler", "Model Compiler...", "mnu_modelcompiler"},
          separator,
          {"file.exit", "Exit", "mnu_exit", QKeySequence::Quit}});
  Action("file.load_animations")->setCheckable(true);
  Action("file.advanced_mode")->setCheckable(true);
  // Hidden until file.advanced_mode is checked; SetAdvancedMode then shows it.
  Action("file.model_compiler")->setVisible(false);

  QMenu* edit = AddMenu(bar, actions_, "Edit", "mnu_edit", "menu.edit");
  addAll(edit,
         {{"edit.undo", "Undo", "mnu_undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
          {"edit.redo", "Redo", "mnu_redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false},
          separator,
          {"edit.preferences", "Preferences...", "mnu_preferences", QKeySequence("Ctrl+,")}});
  // With this role Qt moves the item into the application menu on macOS.
  Action("edit.preferences")->setMenuRole(QAction::PreferencesRole);
  // Both redo keys desktop programs use.
  Action("edit.redo")
      ->setShortcuts(
          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

  QMenu* actionsMenu = AddMenu(bar, actions_, "Actions", "mnu_actions", "menu.actions");
  addAll(
      actionsMenu,
      {{"textures.refresh", "Refresh Textures", "mnu_refreshtextures", {}, false},
       {"textures.import", "Import Textures...", "mnu_importtextures", {}, false},
       {"textures.export_templates",
        "Export template textures...",
        "mnu_exporttemplates",
        {},
        false},
       separator,
       {"compile.files", "Compile Project to UTX/INT...", "mnu_compile", {}, false},
       {"compile.install",
        "Compile Project to UTX/INT and Install in UT...",
        "mnu_compileinstall",
        {},
        false},
       {"compile.umod", "Compile Project and Create UMOD file...", "mnu_compileumod", {}, false}});

  QMenu* help = AddMenu(bar, actions_, "Help", "mnu_help", "menu.help");
  addAll(help, {{"help.contents", "Contents...", "mnu_contents", QKeySequence::HelpContents},
                {"help.opengl_info", "OpenGL Information...", "mnu_openglinfo"},
                separator,
                {"help.about", "About...", "mnu_about"}});

  // The list can change while the menu is closed (a save adds to it).
  connect(fileMenu_, &QMenu::aboutToShow, this, [this] { Guard([this] { RefreshRecentMenu(); }); });
  // Only the user's toggles write the file, not the check set from the configuration.
  connect(Action("file.load_animations"), &QAction::triggered, this,
          [this](bool checked) { Guard([this, checked] { ToggleLoadAnimations(checked); }); });
  // Connected to toggled, unlike the item above, so a check set from code also reaches
  // SetAdvancedMode and the visible tools keep in step with the check mark.
  connect(Action("file.advanced_mode"), &QAction::toggled, this,
          [this](bool checked) { Guard([this, checked] { SetAdvancedMode(checked); }); });
  // Exit closes the window rather than quitting the application, so it goes through the same close
  // event as the window's own close button.
  connect(Action("file.exit"), &QAction::triggered, this, &QWidget::close);
  connect(Action("help.contents"), &QAction::triggered, this,
          [this] { Guard([this] { OpenHelp(kHelpContents); }); });
  connect(Action("help.about"), &QAction::triggered, this,
          [this] { Guard([this] { ShowAboutBox(); }); });
  connect(Action("help.opengl_info"), &QAction::triggered, this, [this] {
    Guard([this] {
      if (PreviewTools) PreviewTools->ShowOpenGLInformation();
    });
  });
  connect(Action("edit.preferences"), &QAction::triggered, this,
          [this] { Guard([this] { SettingsCommand(); }); });
  connect(Action("file.model_compiler"), &QAction::triggered, this,
          [this] { Guard([this] { ModelCompilerCommand(); }); });
}

// Brings text and enabled state in line with the history, so it has to run after each change to
// it. With a step named "Paint" on the undo side the item reads "Undo Paint"; with none it reads
// "Undo" and is disabled. The step name is asked for only when there is a step.
void Tmain_unificada::UpdateUndoMenu() {
  const UndoHistory& history = workspace_->History;
  // The step names are the program's own texts, not project data.
  QAction* undo = Action("edit.undo");
  QAction* redo = Action("edit.redo");
  undo->setText(history.CanUndo() ? QString::fromStdString("Undo " + history.UndoName()) : "Undo");
  redo->setText(history.CanRedo() ? QString::fromStdString("Redo " + history.RedoName()) : "Redo");
  undo->setEnabled(history.CanUndo());
  redo->setEnabled(history.CanRedo());
}

// Rebuilds the submenu from nothing each time: clear() also deletes the old entries, which the
// menu owns, so no pointer to one may be kept across a call. A stored list of a, b, c is shown as
// c, b, a.
void Tmain_unificada::RefreshRecentMenu() {
  recentMenu_->clear();
  // Newest first, as desktop programs list them; the file keeps the stored order.
  const std::vector<std::string>& recent = workspace_->Recent.Items();
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    const std::string& path = *it;
    QString shown = PathToQString(path);
    // A "&" in a path is text, not an accelerator.
    QAction* item = recentMenu_->addAction(shown.replace('&', "&&"));
    // The data carries the real path, because the text can't serve as one: "/maps/a&b" is shown
    // from "/maps/a&&b".
    item->setData(PathToQString(path));
  }
  // With no entries the submenu is greyed out in the File menu instead of opening empty.
  recentMenu_->menuAction()->setEnabled(!workspace_->Recent.Empty());
}

// Needs the menus and the page control to exist already. Calling it again for a second project
// changes nothing, since it only sets states to true.
void Tmain_unificada::EnableProjectCommands() {
  workspace_->ProjectCommandsEnabled = true;
  for (const char* id :
       {"file.save", "file.save_as", "textures.import", "textures.export_templates",
        "textures.refresh", "compile.files", "compile.install", "compile.umod"})
    Action(id)->setEnabled(true);
  PageControl->setEnabled(true);
}

void Tmain_unificada::SetAdvancedMode(bool on) {
  Action("file.model_compiler")->setVisible(on);
  if (PreviewTools) PreviewTools->SetAdvancedMode(on);
}

void Tmain_unificada::ModelCompilerCommand() {
  // Not while a long operation holds the window.
  if (Busy()) return;
  RunModelCompiler(this, *workspace_, *dialogs_, *registry_);
  // The catalogue was rebuilt: the open project's model description may have been rewritten.
  UpdateWindowCaption();
  if (PreviewTools) PreviewTools->ReloadSelections();
}

// Returns true once the new values are stored and written, and false when the dialog is cancelled,
// which leaves the workspace and the file as they were.
bool Tmain_unificada::SettingsCommand() {
  Workspace& work = *workspace_;
  GameSearchPlaces places = GameSearchPlacesFromEnvironment();
  // The registry's prefix replaces whatever the environment lookup put there, so the folders
  // offered are searched for in the same Wine prefix that the registry works on.
  places.WinePrefix = registry_->Prefix();
  SettingsDialog dialog(*dialogs_, {work.GameFolder, work.LoadAnimations, work.UmodRequirement},
                        this, FindGameFolders(places));
  if (dialog.exec() != QDialog::Accepted) return false;
  const GameSettings values = dialog.Values();
  // The workspace takes the values before the file is written. If the write throws, they still
  // hold for this session, and the "Settings saved" status is not shown.
  work.GameFolder = values.GameFolder;
  work.LoadAnimations = values.LoadAnimations;
  work.UmodRequirement = values.Umod;
  // setChecked emits toggled but not triggered, so ToggleLoadAnimations does not run from here and
  // the single write below covers all the settings.
  Action("file.load_animations")->setChecked(values.LoadAnimations);
  WriteGameSettings(work.ProgramFolder(), values.GameFolder, values.LoadAnimations, values.Umod);
  ShowStatus("Settings saved");
  return true;
}

// Reached only from the user's own click, with checked already the new state. An error raised here
// ends up in the Guard around the connected handler.
void Tmain_unificada::ToggleLoadAnimations(bool checked) {
  // The check stays as the user set it even when the file cannot be written.
  workspace_->SetLoadAnimations(checked);
}

}  // namespace korvane
