#include "app/main_window.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "app/editor_area.h"
#include "app/held_input.h"
#include "app/help.h"
#include "app/options_page.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/qt_dialogs.h"
#include "app/text_codec.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "compiler/umod_sources.h"
#include "image/image_io.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "preview/preview.h"
#include "project/app_config.h"
#include "project/project_controller.h"
#include "unrealpackage/ut_class_factory.h"
#include "util/format.h"

namespace korvane {

namespace {

constexpr int kRefreshInterval = 3000;  // milliseconds between checks of the texture files

const char* const kBitmapFilter = "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*";
const char* const kReadmeFilter = "Read me files (*.txt, *.htm)|*.txt;*.htm|All files (*.*)|*.*";

}  // namespace

Tmain_unificada::Tmain_unificada(Options options, QWidget* parent) : QMainWindow(parent) {
  setObjectName("main_unificada");
  setWindowIcon(ProgramIcon());
  if (options.UseDialogs) {
    dialogs_ = options.UseDialogs;
  } else {
    ownDialogs_ = std::make_unique<QtDialogs>(this);
    dialogs_ = ownDialogs_.get();
  }
  workspace_ = std::make_unique<Workspace>(options.ProgramFolder, options.UpdateExtensions);
  workspace_->OnBusyChanged = [this](bool locked) {
    HoldUserInput(locked);
    if (!locked && std::exchange(closeAfterWork_, false))
      QTimer::singleShot(0, this, [this] { close(); });
  };
  // Each window holds its own lock, so a second window of this process is asked as well.
  workspace_->Lock = std::make_unique<ProjectLock>();
  ControllerView view;
  view.ShowPictures = [this](const std::vector<TObjetoTextura*>& textures) {
    if (!PreviewTools || !workspace_->PreviewMeshLoaded || !preview_->PanelEnabled) return;
    preview_->ShowPainted(textures);
    PreviewTools->View()->SceneChanged();
  };
  view.ShowPalettes = [this] { UpdatePreviewTextures(); };
  view.RefreshSelectors = [this] { RefreshSelectors(); };
  view.UpdateUndoMenu = [this] { UpdateUndoMenu(); };
  // From the job's thread: the result is taken on the window's own.
  view.ResultReady = [this] {
    QMetaObject::invokeMethod(
        this, [this] { Guard([this] { controller_->Collect(); }); }, Qt::QueuedConnection);
  };
  controller_ = std::make_unique<ProjectController>(*workspace_, std::move(view));
  registry_ = options.RegistryPrefix.empty()
                  ? std::make_unique<WineRegistry>()
                  : std::make_unique<WineRegistry>(options.RegistryPrefix);
  preview_ = std::make_unique<Preview>(*workspace_, *dialogs_, *registry_);
  startupProject_ = options.ProjectFile;

  CreateMenus();
  CreateLayout();
  CreateToolBar();
  CreateViewMenu();
  ConnectTree();
  ConnectModelPainting();
  ConnectProjectCommands();
  FormCreate();
  // The wheel zooms the preview from anywhere in the window (see eventFilter).
  qApp->installEventFilter(this);
}

Tmain_unificada::~Tmain_unificada() {
  Shutdown();
}

void Tmain_unificada::CreateLayout() {
  setDockNestingEnabled(true);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setMinimumWidth(200);
  EditorPage = new SkinEditorPage(*dialogs_, PageControl);
  OptionsPage = new ProjectOptionsPage(
      [this](const QString& current) {
        return BrowseOptionFile("Select bitmap", kBitmapFilter, current);
      },
      [this](const QString& current) {
        return BrowseOptionFile("Select ReadMe", kReadmeFilter, current);
      },
      PageControl);
  connect(OptionsPage, &ProjectOptionsPage::OptionsChanged, this, [this](bool projectChanged) {
    Guard([this, projectChanged] {
      workspace_->Options = OptionsPage->Options();
      if (projectChanged) workspace_->ProjectModified = true;
    });
  });
  // The tree's context menu is reached by id like the menus.
  const std::pair<const char*, QAction*> treeItems[] = {
      {"tree.new_skin", EditorPage->popuparbol_newskin},
      {"tree.edit_skin", EditorPage->popuparbol_editskin},
      {"tree.delete_skin", EditorPage->popuparbol_deleteskin},
      {"tree.add_texture", EditorPage->popuparbol_addtexture},
      {"tree.edit_texture", EditorPage->popuparbol_edittexture},
      {"tree.delete_texture", EditorPage->popuparbol_deletetexture}};
  for (const auto& [id, item] : treeItems) actions_.Add(id, item);
  PageControl->addTab(EditorPage, "Skin Editor");
  PageControl->addTab(OptionsPage, "Project Options");
  PageControl->setEnabled(false);

  // Painting is the main job: the editor is the centre, the tree and the preview are panels
  // the user can resize, move and float.
  auto* centre = new QWidget(this);
  centre->setObjectName("ClientArea");
  auto* layout = new QHBoxLayout(centre);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(EditorPage->EditorPanel);
  setCentralWidget(centre);

  DockProject = new QDockWidget("Project", this);
  DockProject->setObjectName("DockProject");
  DockProject->setWidget(PageControl);
  addDockWidget(Qt::LeftDockWidgetArea, DockProject);

  PreviewTools = new PreviewPanel(*workspace_, *dialogs_, *preview_, this);
  DockPreview = new QDockWidget("Preview", this);
  DockPreview->setObjectName("DockPreview");
  DockPreview->setWidget(PreviewTools);
  addDockWidget(Qt::RightDockWidgetArea, DockPreview);
  for (QDockWidget* dock : {DockProject, DockPreview})
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetClosable);

  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(true);

  liveStroke_ = new QTimer(this);
  liveStroke_->setSingleShot(true);
  liveStroke_->setInterval(15);
  // Edits come from many places; the marks follow the state a few times a second.
  modifiedWatch_ = new QTimer(this);
  modifiedWatch_->setInterval(200);
  connect(modifiedWatch_, &QTimer::timeout, this, [this] { UpdateModifiedMarks(); });
  modifiedWatch_->start();

  TimerRefrescoTexturas = new QTimer(this);
  TimerRefrescoTexturas->setObjectName("TimerRefrescoTexturas");
  TimerRefrescoTexturas->setInterval(kRefreshInterval);

  resize(1280, 720);
}

QDockWidget* Tmain_unificada::Panel(std::string_view id) const {
  if (id == "project") return DockProject;
  if (id == "preview") return DockPreview;
  throw std::out_of_range("No panel \"" + std::string(id) + "\"");
}

TextureEditorPanel& Tmain_unificada::Editor() const {
  return *EditorPage->EditorPanel;
}

bool Tmain_unificada::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !watched->isWidgetType() || !PreviewTools)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  // Controls that use the wheel themselves keep it: lists, the tree, the editor, sliders,
  // spin boxes and drop-down lists, and the view itself.
  for (QWidget* w = widget; w && w != this; w = w->parentWidget())
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSlider*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
        w == PreviewTools->View())
      return false;
  PreviewView* view = PreviewTools->View();
  if (!view->isEnabled()) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  const QPointF at = view->mapFromGlobal(wheel->globalPosition());
  QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                        wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
  QCoreApplication::sendEvent(view, &forwarded);
  return true;
}

void Tmain_unificada::FormCreate() {
  Workspace& work = *workspace_;
  RegisterReaderClasses();
  Guard([&] {
    try {
      work.PreviewMesh = std::make_unique<TObjeto3D>();
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string("FormCreate: ") + error.what());
    }
  });

  work.ReadConfiguration();
  Action("file.load_animations")->setChecked(work.LoadAnimations);
  RefreshRecentMenu();

  work.PreviewMeshLoaded = false;
  UpdateWindowCaption();
  HelpFile = FindHelpFile(work.ProgramFolder(), QCoreApplication::applicationDirPath());

  // A malformed model extension stops the scan; the program opens with what was found.
  Guard([&] { work.RebuildCatalogue(); });
  if (const std::string notes = work.CatalogueNotes(); !notes.empty())
    dialogs_->MessageBox(notes, "WARNING", MsgIcon::Warning);

  work.DialogFolder = work.ProgramFolder();
  Guard([&] {
    work.PictureFilter = PictureDialogFilter();
    work.PictureDefaultExt = "bmp";
  });

  EditorPage->SetEditorDefaults();
  work.ProjectModified = false;

  Guard([&] { work.ResolveGameFolder(*registry_); });
  RegisterFileTypes();
  Guard([this] { UpdateCaption(); });
  RestoreWindowSettings();
  TimerRefrescoTexturas->start();
}

void Tmain_unificada::ShowProjectOptions() {
  OptionsPage->SetOptions(workspace_->Options);
}

void Tmain_unificada::UpdateWindowCaption(bool folderIgnoringCase) {
  const Workspace& work = *workspace_;
  shownModified_ = ProjectNeedsSaving(work);
  const QString mark = QString(shownModified_ ? "*" : "") + (work.ReadOnly() ? " [read-only]" : "");
  if (work.ProjectFile.empty()) {
    setWindowTitle(kProgramCaption + mark);
    return;
  }
  // The model's name is code page 1252, the file's path the system's bytes.
  captionFolderIgnoringCase_ = folderIgnoringCase;
  setWindowTitle(FromCp1252(std::string(kProgramCaption) + " - (" + work.CurrentModel.Name + ") ") +
                 PathToQString(work.CaptionFile(folderIgnoringCase)) + mark);
}

void Tmain_unificada::UpdateModifiedMarks() {
  if (shutDown_) return;
  if (ProjectNeedsSaving(*workspace_) != shownModified_)
    UpdateWindowCaption(captionFolderIgnoringCase_);
  // The tree's "*" marks are painted from the textures' state; repainted only when one
  // changed, as every repaint of the window also composites the preview again.
  std::vector<bool> marks;
  workspace_->Tree.ForEach([&](TreeNode& node) {
    if (const TObjetoTextura* texture = node.Texture()) marks.push_back(texture->Modified);
  });
  if (marks != shownMarks_) {
    shownMarks_ = std::move(marks);
    EditorPage->ArbolTexturas->viewport()->update();
  }
}

void Tmain_unificada::UpdateCaption() {
  if (PreviewTools) PreviewTools->UpdateCaption();
}

void Tmain_unificada::OpenHelp(int context) {
  if (HelpFile.isEmpty()) {
    dialogs_->MessageBox("The help page help.html was not found beside the program.", "ERROR",
                         MsgIcon::Error);
    return;
  }
  if (!QDesktopServices::openUrl(HelpUrl(HelpFile, context)))
    dialogs_->MessageBox(
        "The help page " + QStringToPath(HelpFile) + " could not be opened in a web browser.",
        "ERROR", MsgIcon::Error);
}

void Tmain_unificada::ShowAboutBox() {
  Tfrm_AboutBox about(this);
  about.exec();
}

std::optional<QString> Tmain_unificada::BrowseOptionFile(const char* title, const char* filter,
                                                         const QString& current) {
  std::optional<QString> chosen;
  Guard([&] {
    FileDialogOptions options;
    options.Title = title;
    options.Filter = filter;
    const std::string projectFolder = files::ExtractFilePath(workspace_->ProjectFile);
    std::string path = QStringToPath(current);
    if (!path.empty() && path[0] != '/')
      path = files::JoinPath(projectFolder, files::ToNativeSeparators(path));
    options.InitialDir =
        current.isEmpty() ? workspace_->DialogFolder : files::ExtractFilePath(path);
    options.FileName = files::ExtractFileName(path);
    if (auto file = dialogs_->OpenFile(options)) {
      workspace_->ChosenUmodFiles.insert(*file);
      chosen = PathToQString(StoredUmodPath(*file, projectFolder));
    }
  });
  return chosen;
}

void Tmain_unificada::closeEvent(QCloseEvent* event) {
  // Not in the middle of a load or a compile: asked again once it ends.
  if (Busy()) {
    closeAfterWork_ = true;
    event->ignore();
    return;
  }
  // Cancel, the box's close button and a save that fails keep the program running.
  bool mayClose = false;
  Guard([&] { mayClose = ConfirmCloseProject(*workspace_, *dialogs_); });
  RefreshRecentMenu();
  if (mayClose) {
    // Now, while floating panels are still shown: once the window is gone they are hidden
    // and would be stored so.
    Guard([&] { StoreWindowSettings(); });
    workspace_->ReleaseLock();
    event->accept();
  } else {
    event->ignore();
  }
}

void Tmain_unificada::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The palette job's result would land on a project about to go.
  controller_->Stop();
  workspace_->ReleaseLock();
  // The panel's view draws the preview's scene: it goes before the preview and the tree. The
  // view releases its GL resources in its own destructor; its watch on the context would fire
  // again from the base class's destructor, on a view already half gone, so it is cut first.
  if (PreviewView* view = PreviewTools ? PreviewTools->View() : nullptr; view && view->context())
    QObject::disconnect(view->context(), static_cast<const char*>(nullptr), view, nullptr);
  delete PreviewTools;
  PreviewTools = nullptr;
  FormDestroy();
}

void Tmain_unificada::FormDestroy() {
  Workspace& work = *workspace_;
  TimerRefrescoTexturas->stop();
  Guard([&] { work.WriteRecentList(); });
  if (!layoutStored_) Guard([&] { StoreWindowSettings(); });
  Guard([&] {
    try {
      work.PreviewMesh.reset();
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string("FormDestroy: ") + error.what());
    }
  });
  // The tree borrows the model's sections: it goes first, and the view and the editor let go
  // of it.
  ReleaseEditor();
  work.History.Clear();
  work.Tree.Clear();
  TreeModel->Detach();
  work.Refresher.ReshowSelection = nullptr;
  work.CurrentModel.Source = nullptr;
  work.Catalogue.Entries.clear();
}

}  // namespace korvane
