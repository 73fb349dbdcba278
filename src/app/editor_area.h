// The "Skin Editor" page: the texture tree with its context menu, and below it the texture
// editor's panel (picture, painting tools, brush sliders, wire overlay).
#pragma once

#include <QColor>
#include <QImage>
#include <QPersistentModelIndex>
#include <QToolButton>
#include <QWidget>

#include "app/widgets.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QTreeView;

namespace korvane {

class Bitmap;

// The bitmap as a Qt image (paletted bitmaps through their palette).
QImage BitmapToImage(const Bitmap& bitmap);

// A button showing a colour, with a drop-down of named colours and "Custom Color".
class ColorButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ColorButton(QWidget* parent);

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

 signals:
  void ColorChanged(const QColor& color);

 private:
  QColor color_;
};

class SkinEditorPage : public QWidget {
  Q_OBJECT

 public:
  explicit SkinEditorPage(QWidget* parent);

  // Paint colour black, brush size 15, intensity 50, zoom "1X".
  void SetEditorDefaults();
  // The painting rows show only for textures that can be painted.
  void SetEditable(bool editable);
  // The editor's picture; nullptr clears it. Scroll bars show only past 256 pixels.
  void ShowPicture(const Bitmap* image);
  // Zoom factor of the zoom list: 1, 2 or 4.
  int ZoomFactor() const;

  // Depth of a tree node: 0 project, 1 skin, 2 section, 3 texture; -1 for none.
  static int NodeLevel(const QModelIndex& index);
  // Shows exactly the context-menu items whose level tag is the node's level.
  void PreparePopup(int level);

  QTreeView* ArbolTexturas = nullptr;
  QMenu* PopupArbol = nullptr;
  QAction* popuparbol_newskin = nullptr;
  QAction* popuparbol_editskin = nullptr;
  QAction* popuparbol_deleteskin = nullptr;
  QAction* popuparbol_addtexture = nullptr;
  QAction* popuparbol_edittexture = nullptr;
  QAction* popuparbol_deletetexture = nullptr;
  // The node under the pointer when the context menu opened.
  QPersistentModelIndex PopupNode;

  QFrame* EditorPanel = nullptr;
  QScrollArea* ScrollBoxEditor = nullptr;
  QLabel* ImageEditor = nullptr;
  QWidget* ToolPanel = nullptr;
  QWidget* PaintingRow = nullptr;
  QButtonGroup* PaintTools = nullptr;
  QToolButton* btn_save = nullptr;
  QToolButton* btn_revert = nullptr;
  QToolButton* btn_undo = nullptr;
  QComboBox* cb_zoom = nullptr;
  ColorButton* btn_color = nullptr;
  ValueSlider* sb_brushsize = nullptr;
  ValueSlider* sb_brushintensity = nullptr;
  QSlider* tbWire = nullptr;

 private:
  QWidget* CreateEditorPanel();
  void ShowTreePopup(const QPoint& position);
};

}  // namespace korvane
