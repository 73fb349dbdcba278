// The main window's project commands: new, load, save, the tree's context menu, import and
// template export, the texture refresh, the compile commands, and the change of selection.
// The core's commands do the work; this file wires them to menus, dialogs and the view.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <string_view>
#include <utility>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/options_page.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/qt_dialogs.h"
#include "app/select_model_dialog.h"
#include "app/skin_dialogs.h"
#include "app/skin_model_dialog.h"
#include "app/text_codec.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "preview/preview.h"
#include "project/lock_questions.h"
#include "project/palettes.h"
#include "project/project_controller.h"
#include "project/skin_commands.h"
#include "project/undo_history.h"
#include "skinimport/open_skin_package.h"
#include "util/format.h"

namespace korvane {

namespace {

constexpr const char* kPictureTitle = "Select Texture file";
constexpr int kStatusMessageTime = 8000;  // milliseconds a command's report stays

// Runs at the end of a scope, also when an error leaves it.
template <typename F>
struct Finally {
  // Runs from a destructor, which is noexcept unless declared otherwise, so an exception that
  // leaves Run ends the program. What it captures by reference must be declared before the Finally
  // object, since locals are destroyed in reverse order.
  F Run;
  ~Finally() { Run(); }
};
// Lets a scope be written as Finally done{lambda}, with F taken from the braces, although the
// struct has no constructor to deduce it from.
template <typename F>
Finally(F) -> Finally<F>;

}  // namespace

// Called to wire the menu items once the actions and pages exist. Each command runs inside Guard,
// and work that ends in a change is reported to controller_.
void Tmain_unificada::ConnectProjectCommands() {
  // The member pointer is captured by value because the parameter is gone when the signal comes.
  // UpdateUndoMenu stands after the guarded call, so it also runs when a command returned early
  // without doing anything.
  auto on = [this](QAction* item, void (Tmain_unificada::*command)()) {
    connect(item, &QAction::triggered, this, [this, command] {
      Guard([&] { (this->*command)(); });
      UpdateUndoMenu();
    });
  };
  // Undo and redo share one command that takes an argument, which the plain member pointers
  // accepted by the helper above cannot carry.
  connect(Action("edit.undo"), &QAction::triggered, this,
          [this] { Guard([this] { UndoCommand(false); }); });
  connect(Action("edit.redo"), &QAction::triggered, this,
          [this] { Guard([this] { UndoCommand(true); }); });
  on(Action("file.new"), &Tmain_unificada::NewProjectCommand);
  // OpenSkinPackageCommand is overloaded; the helper's parameter type picks the one without
  // arguments.
  on(Action("file.open_package"), &Tmain_unificada::OpenSkinPackageCommand);
  on(Action("file.save"), &Tmain_unificada::SaveProjectCommand);
  on(Action("file.save_as"), &Tmain_unificada::SaveProjectAsCommand);
  on(Action("textures.import"), &Tmain_unificada::ImportTexturesCommand);
  on(Action("textures.export_templates"), &Tmain_unificada::ExportTemplatesCommand);
  on(Action("textures.refresh"), &Tmain_unificada::RefreshTexturesCommand);
  on(EditorPage->popuparbol_newskin, &Tmain_unificada::NewSkinCommand);
  on(EditorPage->popuparbol_editskin, &Tmain_unificada::EditSkinCommand);
  on(EditorPage->popuparbol_deleteskin, &Tmain_unificada::DeleteSkinCommand);
  on(EditorPage->popuparbol_addtexture, &Tmain_unificada::AddTextureCommand);
  on(EditorPage->popuparbol_edittexture, &Tmain_unificada::EditTextureCommand);
  on(EditorPage->popuparbol_deletetexture, &Tmain_unificada::DeleteTextureCommand);
  // A lambda instead of the helper, because a pointer to LoadProjectCommand would lose its default
  // argument.
  connect(Action("file.open"), &QAction::triggered, this,
          [this] { Guard([this] { LoadProjectCommand(); }); });
  // One connection on the menu serves all its entries: the path travels in the action's data, so
  // refilling the menu needs no new connections.
  connect(recentMenu_, &QMenu::triggered, this, [this](QAction* item) {
    Guard([this, item] { LoadProjectCommand(QStringToPath(item->data().toString())); });
  });
  const std::pair<QAction*, CompileTarget> compiles[] = {
      {Action("compile.files"), CompileTarget::Files},
      {Action("compile.install"), CompileTarget::Install},
      {Action("compile.umod"), CompileTarget::Umod}};
  // The init capture makes a copy of target for each action. It is needed because a structured
  // binding is not an ordinary variable to capture, and the loop's own is gone by the time the
  // action fires.
  for (const auto& [item, target] : compiles)
    connect(item, &QAction::triggered, this,
            [this, target = target] { Guard([&] { CompileCommand(target); }); });

  connect(TimerRefrescoTexturas, &QTimer::timeout, this,
          [this] { Guard([this] { RefreshTimerTick(); }); });
  // The selection is read when the callback runs, not now, so it shows whatever node is selected
  // at that moment.
  workspace_->Refresher.ReshowSelection = [this] {
    ShowSelectedNode(workspace_->Tree.FirstSelected());
  };
  // Reloads go into the same history as paint strokes, with the earlier picture moved into the
  // step, so a reload from disk can be undone too.
  workspace_->Refresher.OnReplaced = [this](TreeNode* node, SharedBitmap before, bool) {
    RecordReload(workspace_->History, *node->Texture(), "Reload Texture", std::move(before));
  };

  // Palettes come from the controller's job: the page stays usable while they are made.
  auto regenerate = [this] {
    // The second argument says whether the change marks the project as modified; making palettes
    // again does not.
    Guard([this] { controller_->Changed(ProjectChange::Options, false); });
  };
  connect(OptionsPage, &ProjectOptionsPage::PaletteModeChanged, this, regenerate);
  connect(OptionsPage, &ProjectOptionsPage::UpdatePressed, this, regenerate);

  // One dialog is made here and reused by the add and edit commands, which call Prepare before
  // showing it. The callback lets it ask for a picture, starting in the folder of the current one,
  // or in the last dialog folder when there is none yet.
  frm_newtexture = new Tfrm_newtexture(
      *dialogs_,
      [this](const std::string& current) -> std::optional<std::string> {
        FileDialogOptions options;
        options.Title = kPictureTitle;
        options.Filter = workspace_->PictureFilter;
        options.DefaultExt = workspace_->PictureDefaultExt;
        options.InitialDir =
            current.empty() ? workspace_->DialogFolder : files::ExtractFilePath(current);
        return dialogs_->OpenFile(options);
      },
      this);
}

void Tmain_unificada::ConnectTree() {
  QTreeView* view = EditorPage->ArbolTexturas;
  TreeModel = new TextureTreeModel(workspace_->Tree, this);
  view->setModel(TreeModel);
  view->setItemDelegate(new TextureRowDelegate(view));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Spares Qt from measuring every row, which holds only as long as the delegate gives all rows
  // the same height.
  view->setUniformRowHeights(true);
  view->setSortingEnabled(false);  // the core keeps the order
  connect(TreeModel, &TextureTreeModel::TreeReset, this, [this] { ShowTree(); });
  // The open state is kept on the node itself, because a model reset makes the view forget which
  // rows were expanded.
  connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (TreeNode* node = TreeModel->Node(index)) node->Expanded = true;
  });
  connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (TreeNode* node = TreeModel->Node(index)) node->Expanded = false;
  });
  // Has to follow setModel, which gives the view a new selection model; a later setModel would
  // leave this connection on the old one.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Set while ShowTree puts the core's selection into the view. Without it that would be taken
    // for a click, stored back and shown a second time.
    if (syncingTree_) return;
    Guard([this] {
      // Stored first, because FirstSelected reads the core's tree and not the view.
      StoreTreeSelection(*EditorPage->ArbolTexturas, *TreeModel, workspace_->Tree);
      ShowSelectedNode(workspace_->Tree.FirstSelected());
    });
  });
  TextureEditorPanel* editor = EditorPage->EditorPanel;
  editor->UndoHandler = [this] { UndoCommand(false); };
  // A stroke hands over only the piece of picture it covered, with its position x, y, whereas a
  // revert below hands over the whole earlier picture. Both pass on whether the texture was
  // modified before, for the undo step to keep.
  editor->Editor().OnStroke = [this, editor](int x, int y, Bitmap before, bool modifiedBefore) {
    if (TObjetoTextura* texture = editor->Editor().Texture())
      RecordPatch(workspace_->History, *texture, "Paint Stroke", x, y, std::move(before),
                  modifiedBefore);
  };
  editor->Editor().OnPictureReplaced = [this, editor](SharedBitmap before, bool modifiedBefore) {
    if (TObjetoTextura* texture = editor->Editor().Texture())
      RecordPicture(workspace_->History, *texture, "Revert Texture", std::move(before),
                    modifiedBefore);
  };
  // A stroke marks its texture; the project file stays what it was.
  connect(editor, &TextureEditorPanel::Edited, this, [this] { TextureEdited(false); });
  // Saving under the same name leaves the project file as it was; only a rename marks the project.
  connect(editor, &TextureEditorPanel::Saved, this, [this](bool renamed) {
    TextureEdited(renamed);
    ShowStatus("Texture saved");
  });
  // A stroke shows on the model as it goes, at most once per tick of the live timer.
  connect(editor, &TextureEditorPanel::StrokeChanged, this, [this] {
    // Starting an active QTimer begins its interval again, so without this test a steadily moving
    // stroke would keep pushing the tick away and the model would not follow it.
    if (!liveStroke_->isActive()) liveStroke_->start();
  });
  connect(liveStroke_, &QTimer::timeout, this, [this] { Guard([this] { ShowStrokeOnModel(); }); });
  connect(editor, &TextureEditorPanel::Reverted, this, [this] { TextureEdited(false); });
}

// Brings the view in line with the core's tree after a change, then shows the selected node only
// if it is another one than before. A caller that changed the picture of the same node must show
// it again itself, as UndoCommand does.
void Tmain_unificada::ShowTree(const TreeNode* scrollTo) {
  QTreeView* view = EditorPage->ArbolTexturas;
  syncingTree_ = true;
  ShowTreeState(*view, *TreeModel);
  syncingTree_ = false;
  if (scrollTo) view->scrollTo(TreeModel->IndexOf(scrollTo));
  // A reset may have removed or replaced the node the editor shows.
  TreeNode* selected = workspace_->Tree.FirstSelected();
  // shownNode_ may point to a node that no longer exists, so it is not dereferenced here: its
  // address is only compared with those of the nodes now in the tree. With nothing shown there is
  // nothing to lose, and the search is skipped.
  bool shownStays = shownNode_ == nullptr;
  if (!shownStays)
    workspace_->Tree.ForEach([&](TreeNode& node) { shownStays |= &node == shownNode_; });
  if (selected != shownNode_ || !shownStays) ShowSelectedNode(selected);
}

// The node the context menu was opened on, which need not be the selected one. Callers test it for
// null and for its level: 1 is a skin, 2 a section, 3 a texture.
TreeNode* Tmain_unificada::PopupTreeNode() const {
  return TreeModel->Node(EditorPage->PopupNode);
}

// Shows a texture node in the editor and on the model, the description of its part for a section,
// and nothing for other nodes or null. In the last two cases the editor is emptied.
void Tmain_unificada::ShowSelectedNode(TreeNode* node) {
  TextureEditorPanel& editor = *EditorPage->EditorPanel;
  // Noted for every kind of node, null included, because ShowTree and ProjectOpened judge by it
  // whether the selection still has to be shown.
  shownNode_ = node;
  if (node && node->Level() == 3 && node->Texture()) {
    TObjetoTextura& texture = *node->Texture();
    const Bitmap* image = texture.Image.get();
    // Only 24-bit pictures can be painted on. A missing picture counts as not editable, yet its
    // texture still goes to the editor.
    EditableTexture = image && image->Format() == PixelFormat::Bits24;
    editor.SetTexture(&texture, node->Parent() ? node->Parent()->Part() : nullptr);
    UpdateToolBar();
    // The painted texture is the one on the model.
    if (PreviewTools) PreviewTools->ShowTextureNode(*node);
    const int width = image ? image->Width() : 0, height = image ? image->Height() : 0;
    // Without a timeout this text stays until another message replaces it. A texture without a
    // picture reads (0x0).
    statusBar()->showMessage(DisplayText(Format("%s (%dx%d)", {texture.Filename, width, height})));
    return;
  }
  if (node && node->Level() == 2 && node->Part())
    statusBar()->showMessage(DisplayText(node->Part()->Describe()));
  else
    statusBar()->clearMessage();
  EditableTexture = false;
  editor.Clear();
  UpdateToolBar();
}

// The editor holds a plain pointer to the texture of the shown node. Commands that delete nodes or
// replace the whole project call this first, so that neither the editor nor shownNode_ is left
// pointing at something freed.
void Tmain_unificada::ReleaseEditor() {
  ShowSelectedNode(nullptr);
}

// Passes on only the texture under the brush, to keep a tick cheap. Ticks that find no texture, no
// loaded mesh or a disabled preview do nothing.
void Tmain_unificada::ShowStrokeOnModel() {
  TObjetoTextura* texture = EditorPage->EditorPanel->Editor().Texture();
  if (!texture || !PreviewTools || !workspace_->PreviewMeshLoaded || !preview_->PanelEnabled)
    return;
  preview_->ShowPainted({texture});
  PreviewTools->View()->SceneChanged();
}

// Takes the place of the text about the selected node; Qt clears it after the 8 seconds and does
// not bring the earlier text back.
void Tmain_unificada::ShowStatus(const std::string& message) {
  statusBar()->showMessage(DisplayText(message), kStatusMessageTime);
}

void Tmain_unificada::TextureEdited(bool marksProject) {
  // A live tick still waiting is dropped, as the finished change goes out through the controller.
  liveStroke_->stop();
  Guard([this, marksProject] { controller_->Changed(ProjectChange::Pictures, marksProject); });
}

void Tmain_unificada::UndoCommand(bool redo) {
  Workspace& work = *workspace_;
  // Not in the middle of a stroke, nor while a long operation holds the window.
  if (EditorPage->EditorPanel->Editor().Stroking() || Busy()) return;
  // False means there was no step to take, so the tree and the project's state are left alone.
  const bool done = redo ? work.History.Redo() : work.History.Undo();
  if (!done) {
    UpdateUndoMenu();
    return;
  }
  // Remembered before ShowTree, which may itself move shownNode_ to another node. Equal pointers
  // afterwards mean the same node stayed shown, the case in which ShowTree leaves the editor
  // untouched.
  const TreeNode* shown = shownNode_;
  ShowTree();
  // The same texture stays shown: its picture may be another one now.
  if (shown && shown == shownNode_) ShowSelectedNode(workspace_->Tree.FirstSelected());
  // Undone back to what the file holds, the project is unmodified again; a picture's step
  // marks only its texture.
  work.ProjectModified = ProjectDiffersFromDisk(work);
  // Passes false because ProjectModified has just been worked out; marking the project here would
  // undo that result.
  controller_->Changed(ProjectChange::Tree, false);
}

// The callbacks through which the core's project commands reach this window. They capture this, so
// they must not be kept longer than the window lives.
ProjectHooks Tmain_unificada::Hooks() {
  ProjectHooks hooks;
  hooks.SelectModel = [this](const ModelCatalogue& catalogue) {
    return Tfrm_selectmodel::Ask(catalogue, this);
  };
  hooks.ShowOptions = [this] { ShowProjectOptions(); };
  hooks.UpdateCaption = [this](bool folderIgnoringCase) {
    UpdateWindowCaption(folderIgnoringCase);
  };
  hooks.TreeRebuilt = [this] {
    ShowTree();
    EditorPage->ArbolTexturas->scrollToTop();
  };
  hooks.InitializePreview = [this] { InitializePreview(); };
  // The project is shown as soon as it is read; its palettes follow from the controller's job.
  hooks.GeneratePalettes = [this] { controller_->ProjectReplaced(); };
  return hooks;
}

// Run by a Finally at the end of the new, load and package commands, so it also follows a
// cancelled dialog or an error and may not assume that a project was opened.
void Tmain_unificada::ProjectOpened() {
  FollowProjectFile(*workspace_);
  UpdateUndoMenu();
  // A cancelled command leaves the tree as it was: its selection is shown again.
  if (!shownNode_) ShowSelectedNode(workspace_->Tree.FirstSelected());
  if (workspace_->ProjectCommandsEnabled) EnableProjectCommands();
  RefreshRecentMenu();
}

void Tmain_unificada::NewProjectCommand() {
  // Comes before the core touches the tree, since the project being replaced owns the texture in
  // the editor. ProjectOpened shows a selection again in either case.
  ReleaseEditor();
  Finally done{[this] { ProjectOpened(); }};
  NewProject(*workspace_, *dialogs_, Hooks());
}

void Tmain_unificada::LoadProjectCommand(const std::string& file) {
  ReleaseEditor();
  Finally done{[this] { ProjectOpened(); }};
  LoadProject(*workspace_, *dialogs_, Hooks(), file);
}

void Tmain_unificada::OpenSkinPackageCommand() {
  OpenSkinPackageCommand(SkinPackageSource{});
}

void Tmain_unificada::OpenSkinPackageCommand(const SkinPackageSource& source) {
  ReleaseEditor();
  Finally done{[this] { ProjectOpened(); }};
  SkinPackageHooks hooks;
  hooks.Project = Hooks();
  hooks.ChooseModel = [this](const ModelCatalogue& catalogue,
                             const std::vector<ModelScore>& ranking) {
    return SkinModelDialog::Ask(catalogue, ranking, this);
  };
  // File alone decides; whatever else source holds is not used when it is empty.
  if (source.File.empty())
    OpenSkinPackage(*workspace_, *dialogs_, hooks);
  else
    OpenSkinPackageFrom(*workspace_, *dialogs_, hooks, source);
}

void Tmain_unificada::SaveProjectCommand() {
  // The recent files are refreshed whether the save succeeded, was cancelled or failed, while the
  // report below needs a true result.
  Finally done{[this] { RefreshRecentMenu(); }};
  if (SaveProject(*workspace_, *dialogs_, false, Hooks())) ShowStatus("Project saved");
}

void Tmain_unificada::SaveProjectAsCommand() {
  Finally done{[this] { RefreshRecentMenu(); }};
  if (SaveProjectAs(*workspace_, *dialogs_, Hooks())) ShowStatus("Project saved");
}

void Tmain_unificada::RefreshSelectors() {
  if (PreviewTools) PreviewTools->ReloadSelections();
}

void Tmain_unificada::InitializePreview() {
  if (PreviewTools) PreviewTools->InitializePreview();
}

void Tmain_unificada::UpdatePreviewTextures() {
  if (PreviewTools) PreviewTools->UpdatePreviewTextures();
}

void Tmain_unificada::OpenStartupProject() {
  if (startupProject_.empty()) return;
  // Emptied before loading, so a second call does nothing, even if the first load failed.
  const std::string file = std::exchange(startupProject_, {});
  Guard([&] { LoadProjectCommand(file); });
}

void Tmain_unificada::NewSkinCommand() {
  Workspace& work = *workspace_;
  const AskSkin ask = [this](const SkinDialogValues& initial) {
    return Tfrm_newgroup::Ask(*dialogs_, this, initial);
  };
  TreeNode* skin = NewSkin(work.Tree, work.CurrentModel, ask, *dialogs_);
  // Null means no skin was added, so there is nothing to record or report.
  if (!skin) return;
  RecordAdded(work.History, work.Tree, "New Skin", {skin});
  ShowTree(skin);
  controller_->Changed(ProjectChange::Tree);
  // The new skin becomes the previewed one.
  const std::vector<TreeNode*>& skins = preview_->skin_selection.Nodes;
  // A row in Nodes is used directly as an index in the combo box, so the two lists must keep the
  // same order. The search comes after Changed, as the skin was not in the tree before this
  // command.
  for (size_t row = 0; row < skins.size(); ++row)
    if (skins[row] == skin && PreviewTools)
      PreviewTools->skin_selection->setCurrentIndex(static_cast<int>(row));
}

void Tmain_unificada::EditSkinCommand() {
  TreeNode* skin = PopupTreeNode();
  const AskSkin ask = [this](const SkinDialogValues& initial) {
    return Tfrm_newgroup::Ask(*dialogs_, this, initial, true);
  };
  // Copied before the dialog, because EditSkin changes the node in place and the old caption is
  // needed for the undo step.
  const std::string before = skin ? skin->Caption() : std::string();
  if (!EditSkin(workspace_->Tree, skin, ask, *dialogs_)) return;
  workspace_->ProjectModified = true;
  // The undo step holds captions only. An accepted edit that leaves the caption alone marks the
  // project but adds no step.
  if (skin->Caption() == before) return;
  CaptionChange change;
  change.Node = skin;
  change.OldCaption = before;
  change.NewCaption = skin->Caption();
  RecordCaptions(workspace_->History, workspace_->Tree, "Edit Skin", {change});
}

void Tmain_unificada::DeleteSkinCommand() {
  TreeNode* skin = PopupTreeNode();
  if (!skin || skin->Level() != 1 || !ConfirmDelete(skin, *dialogs_)) return;
  // The editor may be showing a texture below this skin. It is released only after the
  // confirmation, so a refusal leaves it as it was.
  ReleaseEditor();
  DeleteUndoable(workspace_->History, workspace_->Tree, "Delete Skin", skin);
  controller_->Changed(ProjectChange::Tree);
}

void Tmain_unificada::AddTextureCommand() {
  Workspace& work = *workspace_;
  TreeNode* section = PopupTreeNode();
  if (!section || section->Level() != 2) return;
  // Prepared once, outside the loop, so that what was typed survives a refusal. The null texture
  // tells PrepareTextureDialog that there is none to start from.
  frm_newtexture->Prepare(PrepareTextureDialog(section, nullptr, work.Faces), section, work.Faces);
  TreeNode* texture = nullptr;
  // A refusal (a texture of that team and face is there already) shows the dialog again with
  // what was typed, to be mended or cancelled.
  while (!texture) {
    if (frm_newtexture->exec() != QDialog::Accepted) return;
    const TextureNaming naming =
        NameFromDialog(frm_newtexture->TeamText(), frm_newtexture->FaceText());
    texture = AddTextureChecked(work.Tree, section, frm_newtexture->Bitmap(), naming, *dialogs_);
  }
  RecordAdded(work.History, work.Tree, "Add Texture", {texture});
  ShowTree(texture);
  controller_->Changed(ProjectChange::Tree);
}

void Tmain_unificada::EditTextureCommand() {
  Workspace& work = *workspace_;
  TreeNode* texture = PopupTreeNode();
  if (!texture || texture->Level() != 3) return;
  TreeNode* section = texture->Parent();
  frm_newtexture->Prepare(PrepareTextureDialog(section, texture, work.Faces), section, work.Faces);
  if (frm_newtexture->exec() != QDialog::Accepted) return;
  const TextureNaming naming =
      NameFromDialog(frm_newtexture->TeamText(), frm_newtexture->FaceText());
  // EditTexture is given the history and the step is left to it, unlike adding a texture, where
  // this window records the step.
  const bool edited = EditTexture(work.Tree, texture, naming, dialogs_, &work.History);
  // Reported even when nothing was edited, but then without marking the project.
  controller_->Changed(ProjectChange::Tree, edited);
}

void Tmain_unificada::DeleteTextureCommand() {
  TreeNode* texture = PopupTreeNode();
  if (!texture || texture->Level() != 3 || !ConfirmDelete(texture, *dialogs_)) return;
  ReleaseEditor();
  DeleteUndoable(workspace_->History, workspace_->Tree, "Delete Texture", texture);
  controller_->Changed(ProjectChange::Tree);
}

void Tmain_unificada::ImportTexturesCommand() {
  Workspace& work = *workspace_;
  FileDialogOptions options;
  options.Title = kPictureTitle;
  options.Filter = work.PictureFilter;
  options.DefaultExt = work.PictureDefaultExt;
  options.InitialDir = work.StartFolder();
  options.AllowMultiple = true;
  const std::vector<std::string> files = dialogs_->OpenFiles(options);
  if (files.empty()) return;
  work.RememberFolderOf(files.front());
  work.ProjectModified = true;
  ImportReport report;
  // Textures read before an error stay; they get their palettes all the same.
  Finally done{[&] {
    RecordAdded(work.History, work.Tree, "Import Textures", report.Added);
    ShowTree();
    Guard([this] { controller_->Changed(ProjectChange::Tree); });
    dialogs_->MessageBox(ImportSummary(files.size(), report), "NOTE", MsgIcon::Information);
  }};
  // The inner scope ends the busy lock and the progress box before the closing steps run, so these
  // no longer meet a locked workspace.
  const int added = [&] {
    BusyLock locked(work);
    LongWork progress(*dialogs_, "Importing textures...", static_cast<int>(files.size()));
    return ImportTextures(work.Tree, work.CurrentModel, files, &report, false, &progress);
  }();
  // With 5 files chosen and 3 added this reads "Imported 3 textures (2 skipped)".
  ShowStatus(
      Format("Imported %d textures (%d skipped)", {added, static_cast<int>(files.size()) - added}));
}

void Tmain_unificada::ExportTemplatesCommand() {
  const Workspace& work = *workspace_;
  // A project with a file starts the search in its own folder, one not saved yet in the last
  // dialog folder.
  const std::string start =
      work.ProjectFile.empty() ? work.DialogFolder : files::ExtractFilePath(work.ProjectFile);
  FolderDialogOptions browse;
  browse.Title = "Exporting Template Textures";
  browse.InitialDir = start;
  browse.Prompt = "Select save directory";
  const auto folder = dialogs_->ChooseFolder(browse);
  if (!folder) return;
  ExportTemplateTextures(work.CurrentModel, *folder);
}

void Tmain_unificada::RefreshTexturesCommand() {
  // Pictures read again from disk do not alter the project file, hence the false.
  if (workspace_->Refresher.RefreshTextures(workspace_->Tree, *dialogs_))
    controller_->Changed(ProjectChange::Pictures, false);
}

void Tmain_unificada::RefreshTimerTick() {
  // Not while a long operation holds the window (palette generation, a compilation), nor in
  // the middle of a stroke.
  if (Busy() || EditorPage->EditorPanel->Editor().Stroking()) return;
  try {
    if (workspace_->Refresher.RefreshTextures(workspace_->Tree, *dialogs_)) {
      controller_->Changed(ProjectChange::Pictures, false);
      return;
    }
  } catch (const std::exception& error) {
    // Some textures may have been reloaded, and recorded through OnReplaced, before the error
    // came, so the menu is updated before the error goes on to Guard.
    UpdateUndoMenu();
    // The prefix tells the user that the message comes from the background refresh and not from
    // something just clicked.
    throw std::runtime_error(std::string("RefreshTextures: ") + error.what());
  }
  UpdateUndoMenu();
}

void Tmain_unificada::CompileCommand(CompileTarget target) {
  Workspace& work = *workspace_;
  // The names of the compiled files are derived from the project file, so an unsaved project
  // cannot be compiled.
  if (work.ProjectFile.empty()) return;
  if (target == CompileTarget::Install) {
    // Said before compiling, and mended where the folder is set.
    if (const std::string problem = GameFolderProblem(work.GameFolder); !problem.empty()) {
      dialogs_->MessageBox(problem +
                               " Korvane installs into the game's System and Textures "
                               "folders: choose the game folder in Settings.",
                           "Install", MsgIcon::Warning);
      // The folder is tested again because the settings can be accepted with it still wrong.
      if (!SettingsCommand() || !GameFolderProblem(work.GameFolder).empty()) return;
    }
  }
  // Built only after the settings may have changed the game folder. The callback speaks of the
  // window being enabled, so its sense is reversed: true leaves the busy state, false enters it.
  const CompileRequest request{work.Tree,
                               work.CurrentModel,
                               work.Options,
                               work.ProjectFile,
                               work.GameFolder,
                               *dialogs_,
                               RequirementUrlsOf(work),
                               [this](bool enabled) { enabled ? LeaveBusy() : EnterBusy(); },
                               work.ChosenUmodFiles};
  {
    // The compile reads the palettes aside: they are made up to date first, and no job's
    // result replaces them while it runs.
    BusyLock locked(work);
    controller_->FinishPalettes(*dialogs_);
  }
  // From here the controller is held until the function ends, by success, a stopped compile or an
  // error; the Finally below makes sure of the release.
  controller_->Hold(true);
  Finally release{[this] { controller_->Hold(false); }};
  if (CompileProject(request, target) == CompileOutcome::Stopped) return;
  std::string written;
  for (const char* ext : {".utx", ".int", ".umod"}) {
    // The package file is listed only when it was the target. For a project file named Skins, the
    // install target reports "Compiled: Skins.utx, Skins.int".
    if (std::string_view(ext) == ".umod" && target != CompileTarget::Umod) continue;
    written += (written.empty() ? "" : ", ") +
               files::ExtractFileName(files::ChangeFileExt(work.ProjectFile, ext));
  }
  ShowStatus("Compiled: " + written);
}

}  // namespace korvane
