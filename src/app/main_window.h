// The program's main window: menus, the "Skin Editor" and "Project Options" pages on the
// left, the preview on the right, the status bar. It owns the Workspace for the whole run.
// The window is put together in several files by area: main_menus.cpp (menus and their
// enabling), options_page, editor_area, project_actions; the preview panel comes from the
// preview library. Start-up and shutdown are here.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/action_registry.h"
#include "app/application.h"
#include "compiler/compile_project.h"
#include "project/project_commands.h"
#include "project/workspace.h"

class QAction;
class QActionGroup;
class QToolBar;
class QDockWidget;
class QMenu;
class QTabWidget;
class QTimer;

namespace korvane {

class Dialogs;
class Preview;
class PreviewPanel;
class ProjectController;
class ProjectOptionsPage;
class QtDialogs;
class SkinEditorPage;
class Tfrm_newtexture;
class TextureEditorPanel;
class TextureTreeModel;
class TreeNode;
class WineRegistry;
struct SkinPackageSource;

class Tmain_unificada : public QMainWindow {
  Q_OBJECT

 public:
  struct Options {
    // Where the configuration and the model extensions live (absolute).
    std::string ProgramFolder;
    bool UpdateExtensions = false;
    // The boxes and dialogs to use; the window's own Qt dialogs when null.
    Dialogs* UseDialogs = nullptr;
    // A project to open once the window is shown (see OpenStartupProject); empty for none.
    std::string ProjectFile;
    // The Wine prefix for the registry look-ups; empty: WINEPREFIX, else ~/.wine.
    std::string RegistryPrefix;
  };

  explicit Tmain_unificada(Options options, QWidget* parent = nullptr);
  ~Tmain_unificada() override;

  Workspace& Work() { return *workspace_; }
  // What follows each command, and the palettes made aside.
  ProjectController& Controller() { return *controller_; }
  Preview& ThePreview() { return *preview_; }
  Dialogs& Dlg() { return *dialogs_; }

  // Runs an event handler's body; an error it raises is shown and the program goes on.
  template <typename Body>
  void Guard(Body&& body) {
    RunGuarded(*dialogs_, std::forward<Body>(body));
  }

  // The window caption from the workspace (see Workspace::Caption).
  void UpdateWindowCaption(bool folderIgnoringCase = false);
  // The preview's status line: scale, position and rotation of the player actor.
  void UpdateCaption();
  // After the first new project or load: the project commands and the pages become usable.
  void EnableProjectCommands();
  // The "Recent Projects" submenu from the workspace's list.
  void RefreshRecentMenu();
  void SetAdvancedMode(bool on);
  // Puts the workspace's project options on the "Project Options" page.
  void ShowProjectOptions();
  // The busy lock: while it is taken, long work runs and the user's input waits for its end
  // (see held_input.h); the window stays as it is, focus included.
  void EnterBusy() { workspace_->EnterBusy(); }
  void LeaveBusy() { workspace_->LeaveBusy(); }
  bool Busy() const { return workspace_->BusyCount > 0; }
  // Help > Contents and the other topics: the help page in the desktop's browser.
  void OpenHelp(int context);
  void ShowAboutBox();
  // Writes the recent list and releases what the window owns; runs once, also from the
  // destructor.
  void Shutdown();
  // Shows the window as the last run left it; maximised the first time.
  void ShowAsLastTime();
  // The tree a narrow column, the editor wide enough for a 512-pixel texture at 1X where the
  // window allows, the preview the rest.
  void ApplyDefaultLayout();
  // View > "Reset Layout": both panels docked and shown where they start, the default widths.
  void ResetLayout();

  // The 3D preview's hooks: building the preview of CurrentModel, and redrawing its textures
  // from the tree. They do nothing until the preview has its renderer.
  void InitializePreview();
  void UpdatePreviewTextures();
  // Loads the project named by the options with the menu's Load command; call it once the
  // window is shown. Does nothing when none was given.
  void OpenStartupProject();
  // File > "Model Compiler...": the compiler's dialog, then the window shows the rebuilt
  // catalogue.
  void ModelCompilerCommand();
  // Edit > "Preferences...": the Settings dialog; true when the user chose OK (the values are
  // then in the workspace and the configuration file).
  bool SettingsCommand();

  // The project commands of the menus and of the tree's context menu (project_actions.cpp).
  void NewProjectCommand();
  // file empty: ask with the open dialog.
  void LoadProjectCommand(const std::string& file = {});
  // A compiled skin (.utx and .int) as a new, unsaved project.
  void OpenSkinPackageCommand();
  // The same for a skin already chosen (the skin library): no file question.
  void OpenSkinPackageCommand(const SkinPackageSource& source);
  // File > "Skin Library...": the library window; the skin chosen in it opened as a project.
  void SkinLibraryCommand();
  void SaveProjectCommand();
  void SaveProjectAsCommand();
  void NewSkinCommand();
  void EditSkinCommand();
  void DeleteSkinCommand();
  void AddTextureCommand();
  void EditTextureCommand();
  void DeleteTextureCommand();
  void ImportTexturesCommand();
  void ExportTemplatesCommand();
  void RefreshTexturesCommand();
  // Edit > "Undo <step>" / "Redo <step>" (Ctrl+Z, Ctrl+Shift+Z; also the editor's Undo).
  void UndoCommand(bool redo = false);
  // The Edit menu's items from the history: their texts and enabled states.
  void UpdateUndoMenu();
  // A tick of TimerRefrescoTexturas.
  void RefreshTimerTick();
  void CompileCommand(CompileTarget target);

  // The tree node PopupNode stands for; nullptr when none.
  TreeNode* PopupTreeNode() const;
  // Shows a node as a change of selection to it does: the editor and the status bar.
  void ShowSelectedNode(TreeNode* node);
  // Puts the nodes' expansion and selection on the view; scrolls to a node when given.
  void ShowTree(const TreeNode* scrollTo = nullptr);
  // Painting on the model (model_paint_actions.cpp): the preview's painter wired to the
  // editor, the tree and the status bar; the texture's node made the only selection.
  void ConnectModelPainting();
  void SelectTextureNode(const TObjetoTextura* texture);

  // The window's commands by id; see ActionRegistry for the ids' form.
  QAction* Action(std::string_view id) const { return actions_.Get(id); }
  ActionRegistry& Actions() { return actions_; }

  // The window's parts, for what drives it from outside (tests, benchmarks); the window's
  // widget pointers themselves stay private. Panel takes
  // "project" or "preview" and throws std::out_of_range naming any other id.
  QDockWidget* Panel(std::string_view id) const;
  QToolBar* ToolBar() const { return ToolBarMain; }
  // The texture tree with its context menu, and the editor below it.
  SkinEditorPage& SkinPage() const { return *EditorPage; }
  TextureEditorPanel& Editor() const;
  TextureTreeModel& TreeItems() const { return *TreeModel; }
  ProjectOptionsPage& OptionsPanel() const { return *OptionsPage; }
  // The preview panel; gone after Shutdown.
  PreviewPanel& PreviewControls() const { return *PreviewTools; }
  // The help page found at start-up; empty when there is none.
  const QString& HelpPage() const { return HelpFile; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  void CreateLayout();
  void CreateToolBar();
  // The editor's actions usable exactly when a paintable texture is shown.
  void UpdateToolBar();
  // Geometry, dock layout, advanced mode and zoom, section "Window" of the configuration.
  void RestoreWindowSettings();
  void StoreWindowSettings();
  // The View menu: the panels, the editor's zoom and "Reset Layout" (window_layout.cpp).
  void CreateViewMenu();
  // A restored layout that hides a panel or puts one off every screen is not kept.
  bool LayoutUsable() const;
  // The stored panel widths (thousandths of the window) applied to the window's real width.
  void ApplyDockShares();
  void ConnectProjectCommands();
  void ConnectTree();
  ProjectHooks Hooks();
  // New skin, delete skin and texture edits rebuild the preview's skin, team and face lists.
  void RefreshSelectors();
  // After a new project or a load, also a failed one.
  void ProjectOpened();
  // The editor lets go of its texture before the tree may free it; ShowSelectedNode shows it
  // again.
  void ReleaseEditor();
  // The stroke in progress on the model, before palette generation.
  void ShowStrokeOnModel();
  // What a command did, in the status bar for a few seconds.
  void ShowStatus(const std::string& message);
  // The "*" of the title and of the tree's modified textures, from the current state.
  void UpdateModifiedMarks();
  // The editor's Edited, Saved and Reverted.
  void TextureEdited(bool marksProject);
  void FormCreate();
  void FormDestroy();
  void ToggleLoadAnimations(bool checked);
  std::optional<QString> BrowseOptionFile(const char* title, const char* filter,
                                          const QString& current);

  TextureTreeModel* TreeModel = nullptr;
  // Created once and reused for every texture dialog of the run.
  Tfrm_newtexture* frm_newtexture = nullptr;
  // The selected texture is 24-bit, so the painting tools apply to it.
  bool EditableTexture = false;
  // The tool bar (main_toolbar.cpp).
  QToolBar* ToolBarMain = nullptr;

  // Areas.
  QDockWidget* DockProject = nullptr;
  QDockWidget* DockPreview = nullptr;
  QTabWidget* PageControl = nullptr;
  SkinEditorPage* EditorPage = nullptr;
  ProjectOptionsPage* OptionsPage = nullptr;
  // Owned by the window's widget tree, but destroyed in Shutdown ahead of the preview it
  // shows; null after that.
  PreviewPanel* PreviewTools = nullptr;
  QTimer* TimerRefrescoTexturas = nullptr;

  QString HelpFile;

  ActionRegistry actions_;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QActionGroup* paintTools_ = nullptr;
  std::unique_ptr<QtDialogs> ownDialogs_;
  Dialogs* dialogs_ = nullptr;
  std::unique_ptr<Workspace> workspace_;
  // Borrows the workspace: declared after it, destroyed before it.
  std::unique_ptr<ProjectController> controller_;
  // Declared after the workspace and before the preview: destroyed in the reverse order.
  std::unique_ptr<WineRegistry> registry_;
  std::unique_ptr<Preview> preview_;
  std::string startupProject_;
  bool shutDown_ = false;
  // The window was asked to close while long work held it: it closes when the work ends.
  bool closeAfterWork_ = false;
  QTimer* liveStroke_ = nullptr;
  QTimer* modifiedWatch_ = nullptr;
  bool shownModified_ = false;
  // The textures' Modified flags in tree order, as the tree last showed them.
  std::vector<bool> shownMarks_;
  bool captionFolderIgnoringCase_ = false;
  bool restoredGeometry_ = false;
  bool restoredLayout_ = false;
  bool layoutPlaced_ = false;
  bool layoutStored_ = false;
  // The panel widths of the stored layout, in thousandths of the window's width; empty when
  // the default layout applies.
  std::vector<int> dockShares_;
  // The node whose texture the editor shows (or whose state the status bar shows).
  const TreeNode* shownNode_ = nullptr;
  bool syncingTree_ = false;
};

}  // namespace korvane
