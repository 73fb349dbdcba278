/*
 * Builds the widgets of the preview panel in code: a header on top, below it a fixed-width tool
 * column beside the view, and a status row under the view. The constructor creates everything
 * once, with the tool column and its menus made by helpers it calls along the way, and stores the
 * widgets in members for other code to use. No signals are connected here. The view's place is
 * held by a black frame until SetView puts the real one there, and the widgets of the advanced
 * mode stay hidden until SetAdvancedMode shows them.
 */
#include "app/preview_area.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets.h"

namespace korvane {

namespace {

constexpr const char* kPreviewHint =
    "Left-Click rotates;Wheel or Left+Right-click zooms;Right-Click pans (XY);"
    "Ctrl+Right-Click pans (ZY)";

// With this size policy the width hint comes from the minimum length of 8 characters and not from
// the longest entry, so long names cannot press against the fixed width of the tool column.
QComboBox* NewList(const QString& name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(8);
  return list;
}

}  // namespace

PreviewArea::PreviewArea(QWidget* parent) : QWidget(parent) {
  setObjectName("PanelPreview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  Header = new HeaderLabel("Preview", this);
  Header->setObjectName("HeaderPreview");
  Header->setToolTip(kPreviewHint);
  layout->addWidget(Header);

  auto* body = new QHBoxLayout;
  body->setSpacing(2);
  body->addWidget(CreateToolColumn());
  viewLayout_ = new QVBoxLayout;
  viewLayout_->setSpacing(0);
  auto* empty = new QFrame(this);
  empty->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Without this the frame would not paint its own background, and the black set in the palette
  // below would not show.
  empty->setAutoFillBackground(true);
  QPalette dark = empty->palette();
  dark.setColor(QPalette::Window, Qt::black);
  empty->setPalette(dark);
  GLSceneViewer1 = empty;
  GLSceneViewer1->setObjectName("GLSceneViewer1");
  // SetView gives the real view the same minimum size and policy, so the swap does not shift the
  // layout.
  GLSceneViewer1->setMinimumSize(330, 480);
  GLSceneViewer1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  viewLayout_->addWidget(GLSceneViewer1, 1);

  StatusBarPreview = new QWidget(this);
  StatusBarPreview->setObjectName("StatusBarPreview");
  auto* status = new QHBoxLayout(StatusBarPreview);
  status->setContentsMargins(0, 1, 0, 0);
  status->setSpacing(2);
  // The panels get the object names StatusBarPreviewPanel0 to StatusBarPreviewPanel2, and equal
  // stretch gives them equal shares of the row.
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBarPreview);
    StatusPanels[i]->setObjectName(QString("StatusBarPreviewPanel%1").arg(i));
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(StatusPanels[i], 1);
  }
  // Hidden explicitly, because a child widget otherwise appears together with its parent.
  StatusBarPreview->hide();
  viewLayout_->addWidget(StatusBarPreview);
  // All spare width goes to the view, since the tool column has no stretch.
  body->addLayout(viewLayout_, 1);
  layout->addLayout(body, 1);
}

QWidget* PreviewArea::CreateToolColumn() {
  ToolColumn = new QWidget(this);
  ToolColumn->setObjectName("PanelTools");
  ToolColumn->setFixedWidth(136);
  auto* column = new QVBoxLayout(ToolColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  skin_selection = NewList("skin_selection", ToolColumn);
  team_selection = NewList("team_selection", ToolColumn);
  team_selection->setMaxVisibleItems(5);
  face_selection = NewList("face_selection", ToolColumn);
  // The order of this table is the order from top to bottom in the column, each caption above its
  // list.
  const struct {
    const char* Caption;
    QComboBox* List;
  } lists[] = {{"Skin:", skin_selection}, {"Team:", team_selection}, {"Face:", face_selection}};
  for (const auto& entry : lists) {
    auto* label = new QLabel(entry.Caption, ToolColumn);
    label->setBuddy(entry.List);
    column->addWidget(label);
    column->addWidget(entry.List);
  }
  btn_refresh = new QPushButton("Refresh", ToolColumn);
  btn_refresh->setObjectName("btn_refresh");
  column->addWidget(btn_refresh);
  cbEnableMasking = new QCheckBox("Enable Masking", ToolColumn);
  cbEnableMasking->setObjectName("cbEnableMasking");
  cbEnableMasking->setChecked(true);
  column->addWidget(cbEnableMasking);

  auto* animation = new QGroupBox("Animation", ToolColumn);
  animation->setObjectName("GroupAnimation");
  auto* animationLayout = new QVBoxLayout(animation);
  animationLayout->setContentsMargins(3, 3, 3, 3);
  animseq_selection = NewList("animseq_selection", animation);
  // Replaces the 8 characters from NewList, as the margins of the group box leave this list less
  // room than the ones directly in the column.
  animseq_selection->setMinimumContentsLength(6);
  btn_animationstopped = new QToolButton(animation);
  btn_animationstopped->setObjectName("btn_animationstopped");
  btn_animationstopped->setText("Stopped");
  btn_animationstopped->setCheckable(true);
  btn_animationstopped->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  animationLayout->addWidget(animseq_selection);
  animationLayout->addWidget(btn_animationstopped);
  column->addWidget(animation);

  auto* presetGroup = new QGroupBox("Camera Presets", ToolColumn);
  presetGroup->setObjectName("GroupPresets");
  auto* presetLayout = new QVBoxLayout(presetGroup);
  presetLayout->setContentsMargins(3, 3, 3, 3);
  presets = new QListWidget(presetGroup);
  presets->setObjectName("presets");
  presets->setToolTip("Double-click to use; Right-click for popup menu");
  // A right-click on the list only emits customContextMenuRequested. PopupPresets does not open by
  // itself; whoever handles that signal has to pop it up.
  presets->setContextMenuPolicy(Qt::CustomContextMenu);
  presetLayout->addWidget(presets);
  // The one stretched entry of the column: the preset list takes the spare height while the other
  // widgets keep theirs.
  column->addWidget(presetGroup, 1);

  PopupPresets = new QMenu(this);
  PopupPresets->setObjectName("PopupPresets");
  // No member keeps these actions, so the object name is the way to find one later, and changing a
  // name breaks such a lookup.
  const struct {
    const char* Caption;
    const char* Name;
  } presetItems[] = {{"New...", "popuppresets_new"},
                     {"Remove", "popuppresets_remove"},
                     {"Rename...", "popuppresets_rename"},
                     {"Set with Current values", "popuppresets_setcurrent"},
                     {"Save this presets", "popuppresets_save"}};
  for (const auto& item : presetItems)
    PopupPresets->addAction(item.Caption)->setObjectName(item.Name);

  btn_defaultposition = new QToolButton(ToolColumn);
  btn_defaultposition->setObjectName("btn_defaultposition");
  btn_defaultposition->setText("Model Default\nPosition");
  // In this mode only the arrow part opens the menu; a click on the rest of the button still
  // counts as a normal click.
  btn_defaultposition->setPopupMode(QToolButton::MenuButtonPopup);
  btn_defaultposition->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btn_defaultposition->setMenu(CreateDefaultPositionMenu());
  btn_defaultposition->hide();
  column->addWidget(btn_defaultposition);
  return ToolColumn;
}

// The menu is a child of the panel because QToolButton::setMenu does not take ownership. It has to
// be built before setMenu can attach it, so CreateToolColumn calls this while making the button.
QMenu* PreviewArea::CreateDefaultPositionMenu() {
  PopupDefaultPosition = new QMenu(this);
  PopupDefaultPosition->setObjectName("PopupDefaultPosition");
  // These entries are disabled because they serve as help text inside the menu and trigger
  // nothing.
  for (const char* line : {"Keys:", "  X,Y,Z : Move", "  P,R,T : Rotate", "  S : Scale",
                           "  A : Axes", "  Lower case decrease", "  Upper case increase"})
    PopupDefaultPosition->addAction(line)->setEnabled(false);
  PopupDefaultPosition->addSeparator();
  mnu_allowkeys = PopupDefaultPosition->addAction("Allow using above keys");
  mnu_allowkeys->setObjectName("mnu_allowkeys");
  mnu_allowkeys->setCheckable(true);
  QMenu* increments = PopupDefaultPosition->addMenu("Increments used");
  increments->setObjectName("mnu_increments");
  Increments = new QActionGroup(this);
  Increments->setExclusive(true);
  int number = 0;
  for (const char* size : {"Small", "Medium", "Big"}) {
    QAction* item = increments->addAction(size);
    // toLower applies to the whole name, so "Small" becomes mnu_increments_small.
    item->setObjectName(QString("mnu_increments_%1").arg(size).toLower());
    item->setCheckable(true);
    // The data is the index of the step size: 0 for Small, 1 for Medium, 2 for Big. Reordering the
    // list changes these numbers for whoever reads them.
    item->setData(number++);
    Increments->addAction(item);
  }
  // An exclusive group starts with nothing checked, so Small is chosen here and checkedAction()
  // has a result from the start.
  Increments->actions().front()->setChecked(true);
  mnu_savedefaultposition = PopupDefaultPosition->addAction("Save");
  mnu_savedefaultposition->setObjectName("mnu_savedefaultposition");
  return PopupDefaultPosition;
}

void PreviewArea::SetAdvancedMode(bool on) {
  btn_defaultposition->setVisible(on);
  StatusBarPreview->setVisible(on);
}

// view must be a different widget from the current one, which is deleted here; pointers to the old
// widget taken earlier are invalid afterwards.
void PreviewArea::SetView(QWidget* view) {
  view->setObjectName("GLSceneViewer1");
  view->setMinimumSize(330, 480);
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Replacing comes before deleting, because the old widget marks the slot. The new one inherits
  // its position above the status row and its stretch, and becomes a child of the panel.
  viewLayout_->replaceWidget(GLSceneViewer1, view);
  delete GLSceneViewer1;
  GLSceneViewer1 = view;
}

}  // namespace korvane
