// The preview side of the window: the "Preview" header, the tool column (skin, team and face
// lists, masking, animation, camera presets, the default-position button) and the 3D view
// with its three-panel status line for advanced mode.
#pragma once

#include <QWidget>

class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class PreviewArea : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewArea(QWidget* parent);

  // Advanced mode shows the default-position button and the status line.
  void SetAdvancedMode(bool on);
  // Puts a renderer in place of the empty view.
  void SetView(QWidget* view);

  QLabel* Header = nullptr;
  QWidget* ToolColumn = nullptr;
  QComboBox* skin_selection = nullptr;
  QComboBox* team_selection = nullptr;
  QComboBox* face_selection = nullptr;
  QPushButton* btn_refresh = nullptr;
  QCheckBox* cbEnableMasking = nullptr;
  QComboBox* animseq_selection = nullptr;
  QToolButton* btn_animationstopped = nullptr;
  QListWidget* presets = nullptr;
  QMenu* PopupPresets = nullptr;
  QToolButton* btn_defaultposition = nullptr;
  QMenu* PopupDefaultPosition = nullptr;
  QAction* mnu_allowkeys = nullptr;
  QActionGroup* Increments = nullptr;
  QAction* mnu_savedefaultposition = nullptr;
  QWidget* GLSceneViewer1 = nullptr;
  QWidget* StatusBarPreview = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

 private:
  QWidget* CreateToolColumn();
  QMenu* CreateDefaultPositionMenu();
  QVBoxLayout* viewLayout_ = nullptr;
};

}  // namespace korvane
