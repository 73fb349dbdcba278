// The main window's layout: where the panels start, what a restart brings back, the View
// menu that shows, hides and resets them, and the editor's zoom commands.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/texture_editor_panel.h"
#include "project/app_config.h"
#include "util/strings.h"

namespace korvane {

namespace {

// The tree's column of the default layout.
constexpr int kTreeWidth = 240;
// The texture side the editor shows whole at 1X in the default layout, where the window
// allows it.
constexpr int kFittedTexture = 512;

std::vector<int> ParseShares(const std::string& text) {
  std::vector<int> shares;
  size_t at = 0;
  while (at <= text.size() && shares.size() < 2) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    if (item.empty() || item.size() > 4 ||
        !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return {};
    shares.push_back(std::stoi(item));
    at = comma + 1;
  }
  // Two panels, and the editor keeps some of the width.
  if (shares.size() != 2 || shares[0] + shares[1] >= 900) return {};
  return shares;
}

}  // namespace

void Tmain_unificada::CreateViewMenu() {
  // After Edit, as desktop programs place it.
  auto* view = new QMenu("View", this);
  view->setObjectName("mnu_view");
  view->menuAction()->setObjectName("mnu_view_menu");
  menuBar()->insertMenu(Action("menu.actions"), view);
  actions_.Add("menu.view", view->menuAction());

  const struct {
    QAction* Toggle;
    const char* Caption;
    const char* Name;
    const char* Id;
  } panels[] = {
      {DockProject->toggleViewAction(), "Project", "mnu_viewproject", "view.project_panel"},
      {DockPreview->toggleViewAction(), "Preview", "mnu_viewpreview", "view.preview_panel"},
      {ToolBarMain->toggleViewAction(), "Tool Bar", "mnu_viewtoolbar", "view.tool_bar"},
  };
  for (const auto& panel : panels) {
    panel.Toggle->setText(panel.Caption);
    panel.Toggle->setObjectName(panel.Name);
    view->addAction(actions_.Add(panel.Id, panel.Toggle));
  }
  view->addSeparator();

  TextureEditorPanel* editor = EditorPage->EditorPanel;
  const struct {
    const char* Id;
    const char* Caption;
    const char* Name;
    QList<QKeySequence> Keys;
    std::function<void()> Run;
  } zooms[] = {
      {"view.zoom_in",
       "Zoom In",
       "mnu_zoomin",
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
       [editor] { editor->ZoomFromKeyboard(1); }},
      {"view.zoom_out",
       "Zoom Out",
       "mnu_zoomout",
       {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
       [editor] { editor->ZoomFromKeyboard(-1); }},
      {"view.zoom_actual",
       "Actual Size (1X)",
       "mnu_zoomone",
       {QKeySequence(Qt::CTRL | Qt::Key_0)},
       [editor] { editor->SetZoomText("1X"); }},
      {"view.zoom_fit",
       "Fit in Window",
       "mnu_zoomfit",
       {QKeySequence(Qt::CTRL | Qt::Key_9)},
       [editor] { editor->SetZoomText("Fit"); }},
  };
  for (const auto& zoom : zooms) {
    QAction* item = view->addAction(zoom.Caption);
    item->setObjectName(zoom.Name);
    item->setShortcuts(zoom.Keys);
    connect(item, &QAction::triggered, this, zoom.Run);
    actions_.Add(zoom.Id, item);
  }
  view->addSeparator();
  QAction* reset = view->addAction("Reset Layout");
  reset->setObjectName("mnu_resetlayout");
  connect(reset, &QAction::triggered, this, [this] { ResetLayout(); });
  actions_.Add("view.reset_layout", reset);
}

void Tmain_unificada::ApplyDefaultLayout() {
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const int rest = width() - kTreeWidth - 2 * separator;
  // What the centre needs beyond the picture's box: frame, margins.
  const QWidget* box = EditorPage->EditorPanel->ScrollBoxEditor->viewport();
  const int overhead = std::max(0, centralWidget()->width() - box->width());
  const int editor = std::max(rest / 2, kFittedTexture + overhead);
  const int preview = std::max(DockPreview->minimumSizeHint().width(), rest - editor);
  resizeDocks({DockProject, DockPreview}, {kTreeWidth, preview}, Qt::Horizontal);
}

void Tmain_unificada::ApplyDockShares() {
  if (dockShares_.size() != 2) return;
  QList<QDockWidget*> docks;
  QList<int> widths;
  QDockWidget* const all[] = {DockProject, DockPreview};
  for (size_t i = 0; i < 2; ++i)
    if (dockShares_[i] > 0 && !all[i]->isFloating()) {
      docks << all[i];
      widths << dockShares_[i] * width() / 1000;
    }
  if (!docks.isEmpty()) resizeDocks(docks, widths, Qt::Horizontal);
}

void Tmain_unificada::ResetLayout() {
  dockShares_.clear();
  const struct {
    QDockWidget* Dock;
    Qt::DockWidgetArea Area;
  } docks[] = {{DockProject, Qt::LeftDockWidgetArea}, {DockPreview, Qt::RightDockWidgetArea}};
  for (const auto& d : docks) {
    d.Dock->setFloating(false);
    removeDockWidget(d.Dock);
    addDockWidget(d.Area, d.Dock);
    d.Dock->show();
  }
  addToolBar(Qt::TopToolBarArea, ToolBarMain);
  ToolBarMain->show();
  // Once the docks are back in the layout, so the widths come from the real sizes.
  QTimer::singleShot(0, this, [this] { ApplyDefaultLayout(); });
}

bool Tmain_unificada::LayoutUsable() const {
  for (const QDockWidget* dock : {DockProject, DockPreview}) {
    if (!dock->isVisibleTo(this)) return false;
    if (!dock->isFloating()) continue;
    const QRect placed = dock->frameGeometry();
    bool onScreen = false;
    // Enough of it on some screen to take hold of its title.
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect shared = screen->availableGeometry().intersected(placed);
      onScreen = onScreen || (shared.width() >= 40 && shared.height() >= 20);
    }
    if (!onScreen) return false;
  }
  return true;
}

void Tmain_unificada::RestoreWindowSettings() {
  const WindowSettings settings = ReadWindowSettings(workspace_->ProgramFolder());
  restoredGeometry_ = !settings.Geometry.empty() &&
                      restoreGeometry(QByteArray::fromBase64(settings.Geometry.c_str()));
  restoredLayout_ = !settings.DockState.empty() &&
                    restoreState(QByteArray::fromBase64(settings.DockState.c_str()));
  if (restoredLayout_ && !LayoutUsable()) {
    ResetLayout();
    restoredLayout_ = false;
  }
  if (restoredLayout_) dockShares_ = ParseShares(settings.DockShares);
  if (settings.AdvancedMode) Action("file.advanced_mode")->setChecked(true);
  if (!settings.Zoom.empty())
    EditorPage->EditorPanel->SetZoomText(QString::fromStdString(settings.Zoom));
}

void Tmain_unificada::StoreWindowSettings() {
  WindowSettings settings;
  settings.Geometry = saveGeometry().toBase64().toStdString();
  settings.DockState = saveState().toBase64().toStdString();
  settings.AdvancedMode = Action("file.advanced_mode")->isChecked();
  settings.Zoom = EditorPage->EditorPanel->cb_zoom->currentText().toStdString();
  const auto share = [this](const QDockWidget* dock) {
    return dock->isFloating() || !dock->isVisible() || width() <= 0
               ? 0
               : std::clamp(dock->width() * 1000 / width(), 0, 899);
  };
  const int tree = share(DockProject), preview = share(DockPreview);
  if (tree + preview < 900)
    settings.DockShares = std::to_string(tree) + "," + std::to_string(preview);
  WriteWindowSettings(workspace_->ProgramFolder(), settings);
  layoutStored_ = true;
}

void Tmain_unificada::ShowAsLastTime() {
  if (restoredGeometry_)
    show();
  else
    showMaximized();
}

void Tmain_unificada::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (layoutPlaced_) return;
  layoutPlaced_ = true;
  // Once the window has its size, so the shares come from the real width.
  // Again a moment later if a window manager has resized the window since (it maximises
  // it after it is shown); otherwise a panel the user has already dragged would jump back.
  auto placedAt = std::make_shared<QSize>();
  for (int delay : {0, 300})
    QTimer::singleShot(delay, this, [this, delay, placedAt] {
      if (delay > 0 && size() == *placedAt) return;
      *placedAt = size();
      if (!restoredLayout_)
        ApplyDefaultLayout();
      else
        ApplyDockShares();
    });
}

}  // namespace korvane
