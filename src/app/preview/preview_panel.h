// The preview side of the main window, self-contained: the "Preview" header, the tool column
// (skin, team and face lists, "Refresh", "Enable Masking", the animation list with "Stopped",
// the camera presets with their context menu, the "Model Default Position" button of
// advanced mode), the 3D view and the three-panel status line. Every control hands its input
// to Preview and shows Preview's states afterwards; the key placement sees the characters
// typed anywhere in the panel's window while "Allow using above keys" is checked.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "editor/model_stroke.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace korvane {

class Dialogs;
class ModelPainter;
class Preview;
class PreviewView;
class TreeNode;
class Workspace;

class PreviewPanel : public QWidget {
  Q_OBJECT

 public:
  PreviewPanel(Workspace& workspace, Dialogs& dialogs, Preview& preview, QWidget* parent = nullptr);
  ~PreviewPanel() override;

  // After a project was created or loaded: builds the preview of CurrentModel (progress
  // window "Initializing preview..."), fills the lists, applies the first preset and starts
  // "Breath1" when the model has it.
  void InitializePreview();
  // Textures redrawn from the tree (paint strokes, refreshed files, palettes, "Update").
  // Does nothing before the preview of the open project has been built.
  void UpdatePreviewTextures();
  // After the tree changed (skins or textures added, removed, renamed): the skin, team and
  // face lists rebuilt, the earlier choices picked again, then the textures redrawn.
  void ReloadSelections();
  // Tree selection to preview: the lists show the texture node's skin, team and face.
  void ShowTextureNode(const TreeNode& texture);
  // Shows the default-position button and the status line.
  void SetAdvancedMode(bool on);
  // The status line from Player's scale, position and rotation.
  void UpdateCaption();
  // The driver's information in a dialog (Help > "OpenGL Information...").
  void ShowOpenGLInformation();

  PreviewView* View() const { return view_; }

  // Painting on the model ("Paint on model", M): the painter whose hooks the window sets,
  // and the window's answer to which stroke the left button would paint (none: no
  // painting tool, or no texture editor settings).
  ModelPainter& Painter() { return *painter_; }
  std::function<std::optional<StrokeSettings>()> PaintSettings;
  bool PaintOnModel() const;

  QLabel* Header = nullptr;
  QWidget* ToolColumn = nullptr;
  QComboBox* skin_selection = nullptr;
  QComboBox* team_selection = nullptr;
  QComboBox* face_selection = nullptr;
  QPushButton* btn_refresh = nullptr;
  QCheckBox* cbEnableMasking = nullptr;
  QCheckBox* cbPaintOnModel = nullptr;
  QAction* actPaintOnModel = nullptr;
  QCheckBox* cbHighRes = nullptr;
  QComboBox* animseq_selection = nullptr;
  QToolButton* btn_animationstopped = nullptr;
  QListWidget* presets = nullptr;
  QMenu* PopupPresets = nullptr;
  QAction* popuppresets_new = nullptr;
  QAction* popuppresets_remove = nullptr;
  QAction* popuppresets_rename = nullptr;
  QAction* popuppresets_setcurrent = nullptr;
  QAction* popuppresets_save = nullptr;
  QToolButton* btn_defaultposition = nullptr;
  QMenu* PopupDefaultPosition = nullptr;
  QAction* mnu_allowkeys = nullptr;
  QActionGroup* Increments = nullptr;
  QAction* mnu_savedefaultposition = nullptr;
  QWidget* StatusBarPreview = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

 signals:
  // The tool column and the view accept input only while the preview is built.
  void PanelEnabledChanged(bool enabled);
  // The status line was rewritten (the window may show it elsewhere too).
  void CaptionUpdated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* CreateToolColumn();
  QMenu* CreateDefaultPositionMenu();
  void Connect();
  // Runs a handler; its error is shown, then the widgets show Preview's states again.
  void Run(const std::function<void()>& body);
  // The lists, check boxes and buttons from Preview's states, without firing their signals.
  void SyncWidgets();
  void ShowPresetMenu(const QPoint& position);
  // The "Stopped" button's caption and hint from its state.
  void ShowAnimationButtonState();

  Workspace& workspace_;
  Dialogs& dialogs_;
  Preview& preview_;
  QWidget* body_ = nullptr;
  PreviewView* view_ = nullptr;
  std::unique_ptr<ModelPainter> painter_;
};

}  // namespace korvane
