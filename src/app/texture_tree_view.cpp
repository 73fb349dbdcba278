/*
 * Shows the core's tree through Qt's model/view classes, paints its texture rows and carries
 * expansion and selection between nodes and view. Model indexes hold raw TreeNode pointers, so a
 * structural change to the tree must lie between its two notifications, which the model turns into
 * a full reset. A reset makes the view forget what was open and selected; ShowTreeState, run after
 * TreeReset, restores that from the node flags, and StoreTreeSelection writes the selection the
 * other way.
 */
#include "app/texture_tree_view.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTreeView>

#include "app/text_codec.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/strings.h"

namespace korvane {

// Both callbacks capture this, so they must not fire once the model is gone; Detach is what
// removes them from the tree.
TextureTreeModel::TextureTreeModel(ArbolTexturas& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(&tree) {
  tree.OnAboutToChange = [this] {
    // Nested changes count 0, 1, 2 and back to 0: the first step begins the reset and the last one
    // ends it, so Qt never sees a reset inside a reset.
    if (depth_++ == 0) beginResetModel();
  };
  tree.OnChanged = [this] {
    if (--depth_ == 0) {
      endResetModel();
      // Emitted after endResetModel, so that slots can already ask for indexes into the new tree.
      emit TreeReset();
    }
  };
}

void TextureTreeModel::Detach() {
  if (!tree_) return;
  beginResetModel();
  tree_->OnAboutToChange = nullptr;
  tree_->OnChanged = nullptr;
  // Cleared between begin and end of the reset: when views query again, each lookup finds no tree
  // and reports no rows.
  tree_ = nullptr;
  endResetModel();
}

TreeNode* TextureTreeModel::Node(const QModelIndex& index) const {
  if (!index.isValid() || !tree_) return nullptr;
  // The pointer was put there by createIndex, in IndexOf or index.
  return static_cast<TreeNode*>(index.internalPointer());
}

QModelIndex TextureTreeModel::IndexOf(const TreeNode* node) const {
  if (!node || !tree_) return {};
  // The project node has no parent to be counted in, and is always row 0.
  const int row = node->Parent() ? node->IndexInParent() : 0;
  return createIndex(row, 0, const_cast<TreeNode*>(node));
}

QModelIndex TextureTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!tree_ || column != 0 || row < 0) return {};
  // An invalid parent stands for the invisible root, whose single child is the project node.
  if (!parent.isValid())
    return row == 0 && tree_->Project() ? IndexOf(tree_->Project()) : QModelIndex();
  const TreeNode* node = Node(parent);
  if (!node || static_cast<size_t>(row) >= node->ChildCount()) return {};
  return createIndex(row, 0, node->Child(static_cast<size_t>(row)));
}

QModelIndex TextureTreeModel::parent(const QModelIndex& child) const {
  const TreeNode* node = Node(child);
  // For the project node IndexOf gets null and returns an invalid index, which tells Qt that it is
  // top level.
  return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TextureTreeModel::rowCount(const QModelIndex& parent) const {
  if (!tree_ || parent.column() > 0) return 0;
  if (!parent.isValid()) return tree_->Project() ? 1 : 0;
  const TreeNode* node = Node(parent);
  return node ? static_cast<int>(node->ChildCount()) : 0;
}

int TextureTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant TextureTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* node = Node(index);
  if (!node) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return FromCp1252(node->Caption());
  // Only textures that could not be read get a tooltip, which gives the reason.
  if (role == Qt::ToolTipRole && node->Texture()) {
    const TObjetoTextura& texture = *node->Texture();
    if (texture.Missing || !texture.LoadError.empty())
      return FromCp1252(DescribeUnreadable(texture));
  }
  return {};
}

Qt::ItemFlags TextureTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Cuts the caption at its first "(", then splits it after the first ">". With a tag "<x>", the
// caption "<x>Luna(3)" gives the tag "<x>" and the face "Luna", while "<x>(3)" leaves no face and
// shows "(default)".
TextureRowText TextureRowOf(const std::string& caption) {
  const std::string shown = caption.substr(0, caption.find('('));
  TextureRowText row;
  const size_t close = shown.find('>');
  // Without a ">" the whole text is the face and the swatch is the background.
  const std::string tag = close == std::string::npos ? std::string() : shown.substr(0, close + 1);
  row.Face = Trim(close == std::string::npos ? shown : shown.substr(close + 1));
  // Team 0 is the default and is not compared; a tag that matches no team leaves the index at 0.
  for (int i = 1; i < kTeamCount; ++i)
    if (tag == Team(i).Tag) row.TeamIndex = i;
  if (row.Face.empty()) row.Face = "(default)";
  return row;
}

QString TextureRowShownText(const TreeNode& node) {
  const TObjetoTextura* texture = node.Texture();
  const bool unreadable = texture && (texture->Missing || !texture->LoadError.empty());
  // Missing wins when a load error is set as well. An edited texture without its file reads "Luna
  // (missing)*".
  const char* mark = !unreadable ? "" : texture->Missing ? " (missing)" : " (unreadable)";
  // Unsaved edits, as editors mark them.
  const char* edited = texture && texture->Modified ? "*" : "";
  return FromCp1252(TextureRowOf(node.Caption()).Face + mark + edited);
}

void TextureRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto* model = qobject_cast<const TextureTreeModel*>(index.model());
  const TreeNode* node = model ? model->Node(index) : nullptr;
  // Only nodes at level 3 are drawn as texture rows; other levels, and indexes from another kind
  // of model, keep the standard look.
  if (!node || node->Level() != 3) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const TextureRowText row = TextureRowOf(node->Caption());
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  const QColor background =
      option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
  const QColor text =
      option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

  // Right and bottom edges exclusive, as the rectangle's corners are given.
  const int l = option.rect.left(), t = option.rect.top();
  const int r = l + option.rect.width(), b = t + option.rect.height();
  const int h = b - t;
  painter->save();
  // Long face names are cut at the row's edge instead of running into what lies beside it.
  painter->setClipRect(option.rect);
  painter->fillRect(option.rect, background);
  const TeamInfo& team = Team(row.TeamIndex);
  const QColor swatch =
      team.HasSwatch ? QColor(team.Swatch.R, team.Swatch.G, team.Swatch.B) : background;
  // QRect includes both corner points, hence the extra -1. A row 20 high at 0,0 gets a swatch from
  // (2,2) to (15,17), 14 wide and 16 high.
  const QRect swatchRect(QPoint(l + 2, t + 2), QPoint(l + h - 4 - 1, b - 2 - 1));
  // Rows of 6 pixels or less leave no room, and the rectangle comes out invalid.
  if (swatchRect.isValid()) painter->fillRect(swatchRect, swatch);
  // A texture whose file is missing or unreadable stays in the project, marked.
  const TObjetoTextura* texture = node->Texture();
  const bool unreadable = texture && (texture->Missing || !texture->LoadError.empty());
  QFont font = option.font;
  font.setItalic(unreadable);
  painter->setFont(font);
  // A selected row keeps the highlight's text colour so that it stays readable; the italics still
  // mark it.
  painter->setPen(unreadable && !selected ? option.palette.color(QPalette::Disabled, QPalette::Text)
                                          : text);
  // Starts at the same place with or without a swatch, so the faces line up.
  const QRect textRect(QPoint(l + h - 1, t), QPoint(r - 1, b - 1));
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    TextureRowShownText(*node));
  painter->restore();
}

void ShowTreeState(QTreeView& view, const TextureTreeModel& model) {
  QItemSelectionModel* selection = view.selectionModel();
  QModelIndex selected;
  std::vector<QModelIndex> pending = {model.index(0, 0)};
  while (!pending.empty()) {
    const QModelIndex index = pending.back();
    pending.pop_back();
    const TreeNode* node = model.Node(index);
    if (!node) continue;
    view.setExpanded(index, node->Expanded);
    if (node->Selected && !selected.isValid()) selected = index;
    // Pushed last to first, so that rows are popped from top to bottom and the topmost selected
    // node becomes the current one. Other selected nodes are not shown as selected.
    for (int row = model.rowCount(index) - 1; row >= 0; --row)
      pending.push_back(model.index(row, 0, index));
  }
  if (selected.isValid())
    selection->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
  else
    selection->clear();
}

void StoreTreeSelection(const QTreeView& view, const TextureTreeModel& model, ArbolTexturas& tree) {
  // All flags are cleared first, so nodes that left the selection do not keep theirs. Call this
  // before a change to the tree, since the reset empties the view's selection.
  tree.ForEach([](TreeNode& node) { node.Selected = false; });
  for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
    if (TreeNode* node = model.Node(index)) node->Selected = true;
}

}  // namespace korvane
