// The "Skin Editor" page: the texture tree with its context menu, and below it the texture
// editor's panel.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

class QMenu;
class QTreeView;

namespace korvane {

class Dialogs;
class TextureEditorPanel;

class SkinEditorPage : public QWidget {
  Q_OBJECT

 public:
  // The editor panel shows its messages through dialogs.
  SkinEditorPage(Dialogs& dialogs, QWidget* parent);

  // Paint colour black, brush size 15, intensity 50, zoom "1X".
  void SetEditorDefaults();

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

  TextureEditorPanel* EditorPanel = nullptr;

 private:
  void ShowTreePopup(const QPoint& position);
};

}  // namespace korvane
