/*
 * Builds the preview panel, with its lists, buttons, menus and status labels around a PreviewView,
 * and keeps it in step with the Preview, which holds the actual state. Most user actions pass
 * through Run, which calls the Preview, reports an exception in a message box, copies the
 * Preview's state back into the widgets and tells the view that the scene changed. SyncWidgets
 * blocks signals while it copies, so a refresh does not come back as a user action. Typed keys
 * arrive separately, through an event filter on the whole application.
 */
#include "app/preview/preview_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/preview/opengl_info_dialog.h"
#include "app/preview/preview_view.h"
#include "platform/dialogs.h"
#include "preview/model_painter.h"
#include "preview/preview.h"
#include "project/workspace.h"

namespace korvane {

namespace {

constexpr const char* kPreviewHint =
    "Left-Click rotates;Wheel or Left+Right-click zooms;Right-Click pans (XY);"
    "Ctrl+Right-Click pans (ZY)";

// Code page 1252's characters 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The core's 8-bit texts (skin captions, preset and sequence names) for display.
QString Display(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  // Read as unsigned, so bytes from 0x80 up do not turn negative and miss the table. Byte 0x80
  // takes entry 0, U+20AC; byte 0xE9 lies outside the table's range and becomes U+00E9 directly.
  for (unsigned char c : bytes)
    text += c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(c);
  return text;
}

// A typed character as the core's byte; characters the code page lacks come as '?'.
char TypedByte(QChar c) {
  const char16_t u = c.unicode();
  // These ranges have the same values in Unicode and in the code page. U+0080 to U+009F are left
  // out and end as '?'.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  // Looks the character up the other way round from Display: U+20AC is found at entry 0 and gives
  // 0x80. U+FFFD fills the code page's unused places, so a typed U+FFFD must not match one of
  // them.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == u && u != 0xFFFD) return static_cast<char>(0x80 + i);
  return '?';
}

// Sized by a minimum number of characters rather than by the longest entry, so a long name does
// not push the list wider than the narrow tool column.
QComboBox* NewList(const char* name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(8);
  return list;
}

QStringList Rows(const SelectionList& list) {
  QStringList rows;
  for (const std::string& item : list.Items) rows << Display(item);
  return rows;
}

// Shows the core's list and selection in the box. Signals stay blocked until the end, or filling
// the box would call the Preview's selection handlers.
void ShowList(QComboBox* box, const SelectionList& list) {
  const QSignalBlocker blocker(box);
  const QStringList rows = Rows(list);
  // Refilled only when the count or a text differs, as this runs after every action and clearing
  // would throw away the box's current state for nothing.
  bool same = box->count() == rows.size();
  for (int i = 0; same && i < rows.size(); ++i) same = box->itemText(i) == rows[i];
  if (!same) {
    box->clear();
    box->addItems(rows);
  }
  // Without a selection the box shows no entry at all, which Qt writes as -1.
  box->setCurrentIndex(list.HasSelection() ? list.Selected : -1);
}

// The same for a list widget. Here the blocked signal is the one that would write the row back
// into the Preview's preset selection while the rows are being replaced.
void ShowList(QListWidget* box, const SelectionList& list) {
  const QSignalBlocker blocker(box);
  const QStringList rows = Rows(list);
  bool same = box->count() == rows.size();
  for (int i = 0; same && i < rows.size(); ++i) same = box->item(i)->text() == rows[i];
  if (!same) {
    box->clear();
    box->addItems(rows);
  }
  box->setCurrentRow(list.HasSelection() ? list.Selected : -1);
}

}  // namespace

PreviewPanel::PreviewPanel(Workspace& workspace, Dialogs& dialogs, Preview& preview,
                           QWidget* parent)
    : QWidget(parent), workspace_(workspace), dialogs_(dialogs), preview_(preview) {
  setObjectName("PanelPreview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  Header = new QLabel("Preview", this);
  Header->setObjectName("HeaderPreview");
  Header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Header->setToolTip(kPreviewHint);
  layout->addWidget(Header);

  body_ = new QWidget(this);
  body_->setObjectName("PreviewBody");
  auto* body = new QHBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(2);
  body->addWidget(CreateToolColumn());
  auto* viewColumn = new QVBoxLayout;
  viewColumn->setSpacing(0);
  view_ = new PreviewView(preview_, dialogs_, body_);
  painter_ = std::make_unique<ModelPainter>(preview_);
  // The view gets a plain pointer to the painter, which this panel owns, and a function to call
  // for the current stroke settings. No value means no painting: the box is off, or nobody has set
  // PaintSettings.
  view_->SetModelPainting(painter_.get(), [this]() -> std::optional<StrokeSettings> {
    if (!PaintOnModel() || !PaintSettings) return std::nullopt;
    return PaintSettings();
  });
  viewColumn->addWidget(view_, 1);
  StatusBarPreview = new QWidget(body_);
  StatusBarPreview->setObjectName("StatusBarPreview");
  auto* status = new QHBoxLayout(StatusBarPreview);
  status->setContentsMargins(0, 1, 0, 0);
  status->setSpacing(2);
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBarPreview);
    StatusPanels[i]->setObjectName(QString("StatusBarPreviewPanel%1").arg(i));
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(StatusPanels[i], 1);
  }
  StatusBarPreview->hide();
  viewColumn->addWidget(StatusBarPreview);
  body->addLayout(viewColumn, 1);
  layout->addWidget(body_, 1);

  // Disabling covers the body but not the header above it.
  body_->setEnabled(preview_.PanelEnabled);
  // Lets the Preview enable or disable the panel by itself, outside Run; the signal passes the
  // news on to others.
  preview_.OnPanelEnabledChanged = [this](bool enabled) {
    body_->setEnabled(enabled);
    emit PanelEnabledChanged(enabled);
  };
  // Connect uses the widgets, menus and view made above, so it comes after them. SyncWidgets then
  // replaces the initial settings with the Preview's own.
  Connect();
  SyncWidgets();
  UpdateCaption();
  // Installed on the application because a key press goes to whichever widget has the focus, which
  // need not be in this panel; eventFilter narrows it down.
  qApp->installEventFilter(this);
}

PreviewPanel::~PreviewPanel() {
  // The Preview is only referenced here and may live longer, while its callback holds a pointer to
  // this panel.
  preview_.OnPanelEnabledChanged = nullptr;
  // The view outlives this body (children go with the base class): it must not reach the
  // painter freed before it.
  view_->SetModelPainting(nullptr, {});
}

bool PreviewPanel::PaintOnModel() const {
  return cbPaintOnModel && cbPaintOnModel->isChecked();
}

// Makes the column of controls left of the view, together with the two popup menus. Nothing is
// connected yet, so setting initial values here does not reach the Preview.
QWidget* PreviewPanel::CreateToolColumn() {
  ToolColumn = new QWidget(body_);
  ToolColumn->setObjectName("PanelTools");
  ToolColumn->setFixedWidth(136);
  auto* column = new QVBoxLayout(ToolColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  skin_selection = NewList("skin_selection", ToolColumn);
  team_selection = NewList("team_selection", ToolColumn);
  team_selection->setMaxVisibleItems(5);
  face_selection = NewList("face_selection", ToolColumn);
  const struct {
    const char* Caption;
    QComboBox* List;
  } lists[] = {{"Skin:", skin_selection}, {"Team:", team_selection}, {"Face:", face_selection}};
  for (const auto& entry : lists) {
    auto* label = new QLabel(entry.Caption, ToolColumn);
    // Ties the label to its list for keyboard access.
    label->setBuddy(entry.List);
    column->addWidget(label);
    column->addWidget(entry.List);
  }
  btn_refresh = new QPushButton("Refresh", ToolColumn);
  btn_refresh->setObjectName("btn_refresh");
  column->addWidget(btn_refresh);
  cbEnableMasking = new QCheckBox("Enable Masking", ToolColumn);
  cbEnableMasking->setObjectName("cbEnableMasking");
  // A starting value; the constructor's SyncWidgets replaces it with the Preview's.
  cbEnableMasking->setChecked(true);
  column->addWidget(cbEnableMasking);
  cbPaintOnModel = new QCheckBox("Paint on model", ToolColumn);
  cbPaintOnModel->setObjectName("cbPaintOnModel");
  cbPaintOnModel->setToolTip(
      "Paint on the model with the texture editor's tool (M). Meanwhile the middle button "
      "turns the camera, Shift+middle pans and the wheel zooms (Alt+left turns it too, where "
      "the window manager leaves Alt+drag to programs).");
  column->addWidget(cbPaintOnModel);
  cbHighRes = new QCheckBox("High-resolution", ToolColumn);
  cbHighRes->setObjectName("cbHighRes");
  cbHighRes->setToolTip(
      "Textures larger than their section shown whole, as clients with compressed "
      "textures show them (with the project's \"High-resolution textures\")");
  column->addWidget(cbHighRes);

  auto* animation = new QGroupBox("Animation", ToolColumn);
  animation->setObjectName("GroupAnimation");
  auto* animationLayout = new QVBoxLayout(animation);
  animationLayout->setContentsMargins(3, 3, 3, 3);
  animseq_selection = NewList("animseq_selection", animation);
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
  presets->setToolTip("Click to use; Right-click for popup menu");
  presets->setContextMenuPolicy(Qt::CustomContextMenu);
  presetLayout->addWidget(presets);
  // The stretch of 1 gives the spare height of the column to the presets.
  column->addWidget(presetGroup, 1);

  PopupPresets = new QMenu(this);
  PopupPresets->setObjectName("PopupPresets");
  auto item = [&](const char* caption, const char* name) {
    QAction* action = PopupPresets->addAction(caption);
    action->setObjectName(name);
    return action;
  };
  popuppresets_new = item("New...", "popuppresets_new");
  popuppresets_remove = item("Remove", "popuppresets_remove");
  popuppresets_rename = item("Rename...", "popuppresets_rename");
  popuppresets_setcurrent = item("Set with Current values", "popuppresets_setcurrent");
  popuppresets_save = item("Save this presets", "popuppresets_save");

  btn_defaultposition = new QToolButton(ToolColumn);
  btn_defaultposition->setObjectName("btn_defaultposition");
  btn_defaultposition->setText("Model Default\nPosition");
  btn_defaultposition->setPopupMode(QToolButton::MenuButtonPopup);
  btn_defaultposition->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btn_defaultposition->setMenu(CreateDefaultPositionMenu());
  // Hidden until SetAdvancedMode shows it.
  btn_defaultposition->hide();
  column->addWidget(btn_defaultposition);
  return ToolColumn;
}

QMenu* PreviewPanel::CreateDefaultPositionMenu() {
  PopupDefaultPosition = new QMenu(this);
  PopupDefaultPosition->setObjectName("PopupDefaultPosition");
  // Disabled entries that serve as a legend for the keys; choosing one does nothing.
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
  // Small, Medium and Big carry 0, 1 and 2 as their data. Connect hands that number to the
  // Preview, and SyncWidgets uses it as an index into the group, so the order of the names
  // matters.
  int number = 0;
  for (const char* size : {"Small", "Medium", "Big"}) {
    QAction* step = increments->addAction(size);
    step->setObjectName(QString("mnu_increments_%1").arg(size).toLower());
    step->setCheckable(true);
    step->setData(number++);
    Increments->addAction(step);
  }
  Increments->actions().front()->setChecked(true);
  mnu_savedefaultposition = PopupDefaultPosition->addAction("Save");
  mnu_savedefaultposition->setObjectName("mnu_savedefaultposition");
  return PopupDefaultPosition;
}

// Joins the widgets to the Preview. Changes of the scene go through Run, while plain settings that
// need no redraw are written directly.
void PreviewPanel::Connect() {
  connect(skin_selection, &QComboBox::currentIndexChanged, this,
          [this](int row) { Run([&] { preview_.SkinSelectionChange(row); }); });
  connect(team_selection, &QComboBox::currentIndexChanged, this,
          [this](int row) { Run([&] { preview_.TeamSelectionChange(row); }); });
  connect(face_selection, &QComboBox::currentIndexChanged, this,
          [this](int row) { Run([&] { preview_.FaceSelectionChange(row); }); });
  connect(btn_refresh, &QPushButton::clicked, this, [this] { Run([&] { preview_.Draw3D(); }); });
  connect(cbEnableMasking, &QCheckBox::toggled, this,
          [this](bool on) { Run([&] { preview_.SetEnableMasking(on); }); });
  // The M key toggles the check box instead of keeping a state of its own, so key and click share
  // one path. The action belongs to the panel but works throughout its window.
  actPaintOnModel = new QAction("Paint on model", this);
  actPaintOnModel->setObjectName("actPaintOnModel");
  actPaintOnModel->setShortcut(QKeySequence(Qt::Key_M));
  actPaintOnModel->setShortcutContext(Qt::WindowShortcut);
  addAction(actPaintOnModel);
  connect(actPaintOnModel, &QAction::triggered, cbPaintOnModel, &QCheckBox::toggle);
  connect(cbPaintOnModel, &QCheckBox::toggled, this, [this](bool on) {
    // Switching off while the outline is shown makes the painter leave the model; the update below
    // then redraws the view without it.
    if (!on && painter_->Outline()) painter_->Leave();
    view_->update();
  });
  connect(cbHighRes, &QCheckBox::toggled, this,
          [this](bool on) { Run([&] { preview_.SetHighRes(on); }); });
  connect(animseq_selection, &QComboBox::currentIndexChanged, this,
          [this](int row) { Run([&] { preview_.AnimSeqSelectionChange(row); }); });
  connect(btn_animationstopped, &QToolButton::toggled, this, [this](bool down) {
    Run([&] { preview_.SetAnimationStopped(down); });
    ShowAnimationButtonState();
  });

  // Moving through the list records the row without applying the preset. A row outside the
  // Preview's list is stored as -1, no selection.
  connect(presets, &QListWidget::currentRowChanged, this, [this](int row) {
    preview_.presets.Selected = row >= 0 && row < preview_.presets.Count() ? row : -1;
  });
  // One click applies a preset; a double-click still does.
  for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemDoubleClicked})
    connect(presets, signal, this, [this](QListWidgetItem* item) {
      // The row is taken from the clicked item, not from the current selection.
      const int row = presets->row(item);
      Run([&] { preview_.PresetDoubleClick(row); });
    });
  connect(presets, &QListWidget::customContextMenuRequested, this, &PreviewPanel::ShowPresetMenu);
  connect(popuppresets_new, &QAction::triggered, this,
          [this] { Run([&] { preview_.PresetNew(); }); });
  connect(popuppresets_remove, &QAction::triggered, this,
          [this] { Run([&] { preview_.PresetRemove(); }); });
  connect(popuppresets_rename, &QAction::triggered, this,
          [this] { Run([&] { preview_.PresetRename(); }); });
  connect(popuppresets_setcurrent, &QAction::triggered, this,
          [this] { Run([&] { preview_.PresetSetWithCurrentValues(); }); });
  connect(popuppresets_save, &QAction::triggered, this,
          [this] { Run([&] { preview_.PresetSave(); }); });

  // Only eventFilter's behaviour depends on this here, so there is nothing to redraw and no need
  // for Run.
  connect(mnu_allowkeys, &QAction::toggled, this, [this](bool on) { preview_.AllowKeys = on; });
  // This signal comes from a user's choice; setChecked in SyncWidgets does not send it.
  connect(Increments, &QActionGroup::triggered, this,
          [this](QAction* step) { preview_.SetIncrements(step->data().toInt()); });
  connect(mnu_savedefaultposition, &QAction::triggered, this,
          [this] { Run([&] { preview_.SaveDefaultPosition(); }); });

  // Camera movement in the view changes the status texts without passing through Run.
  connect(view_, &PreviewView::CameraMoved, this, [this] { UpdateCaption(); });
}

// Wraps a call into the Preview. The steps after the handler run on failure as well, so a widget
// the user changed goes back to what the Preview really holds. An exception must not escape, since
// Qt does not support throwing through its signal handling.
void PreviewPanel::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "Korvane", MsgIcon::Error);
  }
  SyncWidgets();
  view_->SceneChanged();
}

// Copies the Preview's state into the widgets, in that direction only. A new control that mirrors
// the Preview belongs here, with its signals blocked, or it would go stale after actions made
// elsewhere.
void PreviewPanel::SyncWidgets() {
  ShowList(skin_selection, preview_.skin_selection);
  ShowList(team_selection, preview_.team_selection);
  ShowList(face_selection, preview_.face_selection);
  ShowList(animseq_selection, preview_.animseq_selection);
  ShowList(presets, preview_.presets);
  {
    const QSignalBlocker blocker(cbEnableMasking);
    cbEnableMasking->setChecked(preview_.EnableMasking);
  }
  {
    const QSignalBlocker blocker(cbHighRes);
    cbHighRes->setChecked(preview_.HighRes);
  }
  {
    const QSignalBlocker blocker(btn_animationstopped);
    btn_animationstopped->setChecked(preview_.AnimationStopped);
    // Called by hand, because the blocked toggled signal would otherwise have updated the caption.
    ShowAnimationButtonState();
  }
  {
    const QSignalBlocker blocker(mnu_allowkeys);
    mnu_allowkeys->setChecked(preview_.AllowKeys);
  }
  const QList<QAction*> steps = Increments->actions();
  // Anything but 1 or 2 counts as 0, Small, which keeps the index within the three actions: 2
  // picks Big, 7 picks Small.
  const int step =
      preview_.KeyIncrements == 1 || preview_.KeyIncrements == 2 ? preview_.KeyIncrements : 0;
  // No blocker is needed: the group listens for triggered, which setChecked does not send. The
  // group is exclusive, so the former choice is unchecked.
  steps[step]->setChecked(true);
  body_->setEnabled(preview_.PanelEnabled);
}

void PreviewPanel::ShowPresetMenu(const QPoint& position) {
  // Asked each time the menu opens, as the answer can change with the selected preset.
  popuppresets_remove->setEnabled(preview_.CanRemovePreset());
  // A list widget reports the position relative to its viewport, not to its outer frame, so the
  // viewport does the conversion.
  PopupPresets->popup(presets->viewport()->mapToGlobal(position));
}

void PreviewPanel::InitializePreview() {
  Run([&] { preview_.InitializePreview(); });
  // Run does not refresh the status texts, so this is done separately.
  UpdateCaption();
}

void PreviewPanel::UpdatePreviewTextures() {
  // Without a loaded mesh there is nothing to redraw, so callers may call this at any time.
  if (!workspace_.PreviewMeshLoaded) return;
  Run([&] { preview_.Draw3D(); });
}

// Does not use Run, because selecting a texture often leaves the preview as it is; widgets and
// view are refreshed only when the Preview reports a change.
void PreviewPanel::ShowTextureNode(const TreeNode& texture) {
  if (!workspace_.PreviewMeshLoaded || !preview_.PanelEnabled) return;
  bool changed = false;
  try {
    // If this throws, changed stays false: the message is shown and the refresh below is skipped.
    changed = preview_.ShowTextureNode(texture);
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "Korvane", MsgIcon::Error);
  }
  if (!changed) return;
  SyncWidgets();
  view_->SceneChanged();
}

void PreviewPanel::ShowAnimationButtonState() {
  // The caption names what a click does: "Play" while stopped, "Stop" while playing.
  const bool stopped = btn_animationstopped->isChecked();
  btn_animationstopped->setText(stopped ? "Play" : "Stop");
  btn_animationstopped->setToolTip(stopped ? "Stopped: click to play the animation"
                                           : "Playing: click to stop the animation");
}

void PreviewPanel::ReloadSelections() {
  // As in UpdatePreviewTextures, nothing happens until a mesh is loaded.
  if (!workspace_.PreviewMeshLoaded) return;
  Run([&] { preview_.ReloadSelections(); });
}

// Shows or hides the two parts that start hidden, the default position button and the status bar.
void PreviewPanel::SetAdvancedMode(bool on) {
  btn_defaultposition->setVisible(on);
  StatusBarPreview->setVisible(on);
}

// Fills the three status labels, converting the core's 8-bit texts for display. CaptionUpdated is
// sent even when reading the texts failed, so listeners hear of every attempt.
void PreviewPanel::UpdateCaption() {
  try {
    const auto texts = preview_.StatusTexts();
    for (int i = 0; i < 3; ++i) StatusPanels[i]->setText(Display(texts[static_cast<size_t>(i)]));
  } catch (const std::exception& error) {
    dialogs_.MessageBox(std::string("UpdateCaption: ") + error.what(), "Korvane", MsgIcon::Error);
  }
  emit CaptionUpdated();
}

void PreviewPanel::ShowOpenGLInformation() {
  QString reason;
  // Empty when the view has no usable OpenGL; the reason is then filled in for the message.
  const std::optional<OpenGLInfo> info = view_->Information(&reason);
  if (!info) {
    dialogs_.MessageBox("OpenGL is not available: " + reason.toStdString(), "ERROR",
                        MsgIcon::Error);
    return;
  }
  OpenGLInfoDialog dialog(*info, window());
  // Blocks until the dialog is closed, so the information on the stack outlives its use.
  dialog.exec();
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
  // This sees the events of the whole application, so it lets go of everything but key presses
  // while the keys are allowed. Qt also delivers key presses to window objects that are not
  // widgets; the last test keeps those out and makes the cast below valid.
  if (event->type() != QEvent::KeyPress || !preview_.AllowKeys || !watched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(watched);
  // Keys typed in other windows, such as dialogs, stay theirs.
  if (widget->window() != window()) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  // Arrow and function keys carry no text and pass on to the focused widget.
  if (text.size() != 1) return false;
  // The case is kept, because lower case decreases a value and upper case increases it.
  const char key = TypedByte(text[0]);
  // Stays true if KeyPress throws, so a key that failed is not handled a second time by the
  // focused widget.
  bool taken = true;
  try {
    taken = preview_.KeyPress(key);
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "Korvane", MsgIcon::Error);
  }
  UpdateCaption();
  view_->update();
  // True stops the event here, so a key such as "s" does not also jump to an entry in a focused
  // list. False lets it go on as usual.
  return taken;
}

}  // namespace korvane
