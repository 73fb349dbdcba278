/*
 * Builds the skin editor page and decides which context-menu items a tree node offers. A
 * right-click reaches ShowTreePopup, which stores the node, works out its depth with NodeLevel,
 * lets PreparePopup filter the items by their level tag, and opens the menu. The page makes the
 * actions but doesn't connect them to commands.
 */
#include "app/editor_area.h"

#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/texture_editor_panel.h"
#include "app/widgets.h"

namespace korvane {

SkinEditorPage::SkinEditorPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent) {
  setObjectName("TabSkinEditor");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  auto* header = new HeaderLabel("Skin Editor", this);
  header->setObjectName("HeaderSkinEditor");
  layout->addWidget(header);

  ArbolTexturas = new QTreeView(this);
  ArbolTexturas->setObjectName("ArbolTexturas");
  ArbolTexturas->setHeaderHidden(true);
  ArbolTexturas->setToolTip("Right-click for popup menu");
  ArbolTexturas->setContextMenuPolicy(Qt::CustomContextMenu);
  ArbolTexturas->setFrameShape(QFrame::StyledPanel);
  // The selection stays visible when the tree loses the focus.
  QPalette palette = ArbolTexturas->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  ArbolTexturas->setPalette(palette);
  layout->addWidget(ArbolTexturas, 1);

  PopupArbol = new QMenu(this);
  PopupArbol->setObjectName("PopupArbol");
  // Target points at the page's member, so the loop below can fill each one. Level is the node
  // depth the item belongs to: 1 shows it on a skin, 3 on a texture.
  const struct {
    QAction** Target;
    const char* Caption;
    const char* Name;
    int Level;
  } items[] = {
      {&popuparbol_newskin, "New Skin...", "popuparbol_newskin", 0},
      {&popuparbol_editskin, "Edit Skin...", "popuparbol_editskin", 1},
      {&popuparbol_deleteskin, "Delete Skin", "popuparbol_deleteskin", 1},
      {&popuparbol_addtexture, "Add Texture...", "popuparbol_addtexture", 2},
      {&popuparbol_edittexture, "Edit Texture Description...", "popuparbol_edittexture", 3},
      {&popuparbol_deletetexture, "Delete Texture", "popuparbol_deletetexture", 3},
  };
  for (const auto& item : items) {
    *item.Target = PopupArbol->addAction(item.Caption);
    (*item.Target)->setObjectName(item.Name);
    (*item.Target)->setProperty("LevelTag", item.Level);
  }
  connect(ArbolTexturas, &QTreeView::customContextMenuRequested, this,
          &SkinEditorPage::ShowTreePopup);

  // The window places the editor (in its centre); the page only creates it.
  EditorPanel = new TextureEditorPanel(dialogs, this);
  EditorPanel->Clear();
}

void SkinEditorPage::SetEditorDefaults() {
  EditorPanel->SetEditorDefaults();
}

// Counts the ancestors: a texture has a section, a skin and a project above it, so its level is 3.
int SkinEditorPage::NodeLevel(const QModelIndex& index) {
  if (!index.isValid()) return -1;
  int level = 0;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++level;
  return level;
}

// With level -1 every item is hidden, since no node was hit.
void SkinEditorPage::PreparePopup(int level) {
  for (QAction* item : PopupArbol->actions())
    item->setVisible(level >= 0 && item->property("LevelTag").toInt() == level);
}

void SkinEditorPage::ShowTreePopup(const QPoint& position) {
  const QModelIndex node = ArbolTexturas->indexAt(position);
  // Stored before the menu opens, because popup() returns at once and the chosen command runs
  // later. The persistent index follows its node if rows move meanwhile.
  PopupNode = node;
  const int level = NodeLevel(node);
  PreparePopup(level);
  // Empty space shows no item, so there is nothing to open.
  if (level < 0) return;
  // The tree reports the position in viewport coordinates, so the viewport must do the mapping.
  PopupArbol->popup(ArbolTexturas->viewport()->mapToGlobal(position));
}

}  // namespace korvane
