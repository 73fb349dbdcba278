// The project tree on screen: a model over the core's ArbolTexturas (reset on each of its
// change notifications; expansion and selection live in the core's nodes and are put back
// after every reset) and the delegate that draws texture rows as a team swatch and a face.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <string>

class QTreeView;

namespace korvane {

class ArbolTexturas;
class TreeNode;

class TextureTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  TextureTreeModel(ArbolTexturas& tree, QObject* parent);

  // The core's tree is about to go away: its notifications stop and the model shows nothing.
  void Detach();

  TreeNode* Node(const QModelIndex& index) const;
  QModelIndex IndexOf(const TreeNode* node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // After each reset; the view puts expansion and selection back from the nodes.
  void TreeReset();

 private:
  ArbolTexturas* tree_;
  int depth_ = 0;  // nested change notifications make one reset
};

// Texture rows: the cell's background, a swatch in the team colour, the face name.
class TextureRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// What a texture row shows, from its caption.
struct TextureRowText {
  int TeamIndex = 0;  // 0 default (no swatch), 1..4 red, blue, green, gold
  std::string Face;   // "(default)" when the caption has no face name
};
TextureRowText TextureRowOf(const std::string& caption);
// The text a texture row shows: its face, a mark for a missing or unreadable file, and "*"
// while the texture has unsaved edits.
QString TextureRowShownText(const TreeNode& node);

// Puts the nodes' Expanded and Selected flags on the view (selecting without scrolling).
void ShowTreeState(QTreeView& view, const TextureTreeModel& model);
// The view's selection back into the nodes' Selected flags.
void StoreTreeSelection(const QTreeView& view, const TextureTreeModel& model, ArbolTexturas& tree);

}  // namespace korvane
