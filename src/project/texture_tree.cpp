/*
 * Holds the project as a tree of owned nodes: the project at level 0, then skins, sections and
 * textures at level 3. New and reattached nodes pass through one sorted insert, and a new caption
 * moves its node to its new place, so siblings stay in CompareNodes order. Captions also carry
 * data: the skin code or texture identifier stands in the closing parentheses and is read back
 * from there for sorting and lookup. Changes to the tree run between the OnAboutToChange and
 * OnChanged hooks.
 */
#include "project/texture_tree.h"

#include <algorithm>
#include <stdexcept>

#include "models/model_description.h"
#include "util/strings.h"

namespace korvane {

const TeamInfo& Team(int index) {
  static const TeamInfo kTeams[kTeamCount] = {
      {"", "< Default >", false, {0, 0, 0}},       {"t_0", "<Red Team>", true, {255, 0, 0}},
      {"t_1", "<Blue Team>", true, {0, 0, 255}},   {"t_2", "<Green Team>", true, {0, 128, 0}},
      {"t_3", "<Gold Team>", true, {255, 255, 0}},
  };
  // An index out of range falls back to the default entry, so Team(-1) gives "< Default >".
  if (index < 0 || index >= kTeamCount) index = 0;
  return kTeams[index];
}

// Judges by the first three characters alone: "t_1visor" gives 1, while "t_" is too short and
// gives 0, the default entry.
int TeamOfIdentifier(std::string_view identifier) {
  if (identifier.size() < 3) return 0;
  for (int i = 1; i < kTeamCount; ++i)
    if (SameText(identifier.substr(0, 3), Team(i).Code)) return i;
  return 0;
}

// Takes what follows the first ">": "<Red Team>visor" gives "visor", and "<Red Team>" alone gives
// an empty name. Without a ">" the whole description is the face.
std::string FaceNameOfDescription(std::string_view description) {
  size_t close = description.find('>');
  return std::string(close == std::string_view::npos ? description : description.substr(close + 1));
}

// Makes names that differ in spaces or case compare equal: "Big Visor" becomes "bigvisor".
std::string FaceKey(std::string_view faceName) {
  std::string out;
  for (char c : faceName)
    if (c != ' ') out += c;
  return LowerCase(out);
}

// The code is the caption's last parenthesised group, so a description holding "(" (which
// Windows-made projects may have) does not leak into it.
std::string SkinCodeOfCaption(std::string_view caption) {
  size_t open = caption.rfind('(');
  // A caption that ends in "(" stops here; the length computed below would otherwise wrap below
  // zero. In "Guard (ab 1)" the bracket is at 6 of 12 characters, so 4 are taken from 7: "ab 1".
  // The last character is dropped as the closing bracket.
  if (open == std::string_view::npos || caption.size() < open + 2) return {};
  return std::string(caption.substr(open + 1, caption.size() - open - 2));
}

std::string SkinDescriptionOfCaption(std::string_view caption) {
  size_t open = caption.rfind('(');
  // Cuts at the last bracket when a space precedes it: "Guard (old) (ab)" gives "Guard (old)".
  // Otherwise the first " (" decides, so "Guard (a(b)" gives "Guard".
  if (open != std::string_view::npos && open > 0 && caption[open - 1] == ' ')
    return std::string(caption.substr(0, open - 1));
  size_t at = caption.find(" (");
  return std::string(at == std::string_view::npos ? caption : caption.substr(0, at));
}

std::string TextureIdentifierOfCaption(std::string_view caption) {
  return SkinCodeOfCaption(caption);
}

// SkinCodeOfCaption and SkinDescriptionOfCaption split this form again, as they do SkinCaption's,
// so the space and brackets must change in all of them together.
std::string TextureCaption(const TObjetoTextura& texture) {
  return texture.Description + " (" + texture.Identifier + ")";
}

std::string SkinCaption(std::string_view description, std::string_view code) {
  return std::string(description) + " (" + std::string(code) + ")";
}

// The root gives 0. A detached node still names its parent but is no longer among its children,
// and gives -1.
int TreeNode::IndexInParent() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return -1;
}

namespace {

// Bytes compare as unsigned, whatever the sign of char on the platform; TextureSortKey relies on
// this for its leading 255. When one text begins the other, the shorter comes first.
int CompareBytes(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string TextureSortKey(std::string_view caption) {
  std::string id = TextureIdentifierOfCaption(caption);
  // The leading 255 puts team textures after the others of their section.
  if (StartsWithText(id, "t_")) id.insert(id.begin(), static_cast<char>(255));
  return id;
}

}  // namespace

// Sections sort by number, so 10 follows 2, where captions compared as text could put it first.
// Textures sort by identifier, not by description. Nodes of different levels count as equal.
int CompareNodes(const TreeNode& a, const TreeNode& b) {
  if (a.Level() != b.Level()) return 0;
  if (a.Level() == 2 && a.Part() && b.Part()) {
    int na = a.Part()->SectionNumber(), nb = b.Part()->SectionNumber();
    return na < nb ? -1 : (na > nb ? 1 : 0);
  }
  if (a.Level() == 3) return CompareBytes(TextureSortKey(a.Caption()), TextureSortKey(b.Caption()));
  return CompareBytes(a.Caption(), b.Caption());
}

void ArbolTexturas::NotifyBefore() const {
  if (OnAboutToChange) OnAboutToChange();
}

void ArbolTexturas::NotifyAfter() const {
  if (OnChanged) OnChanged();
}

TreeNode* ArbolTexturas::AddProject(const std::string& caption) {
  NotifyBefore();
  // The old tree goes with the root replaced below, and pointers to its nodes end with it. Clear
  // raises the counter as well.
  ++generation_;
  root_ = std::make_unique<TreeNode>();
  root_->level_ = 0;
  root_->caption_ = caption;
  NotifyAfter();
  return root_.get();
}

TreeNode* ArbolTexturas::Insert(TreeNode* parent, std::unique_ptr<TreeNode> node) {
  node->parent_ = parent;
  // The level must be set before the search: CompareNodes treats different levels as equal, which
  // would put the node last.
  node->level_ = parent->level_ + 1;
  auto& siblings = parent->children_;
  // After every sibling that does not sort after it: equal nodes keep insertion order.
  auto at =
      std::upper_bound(siblings.begin(), siblings.end(), node,
                       [](const std::unique_ptr<TreeNode>& n, const std::unique_ptr<TreeNode>& s) {
                         return CompareNodes(*n, *s) < 0;
                       });
  TreeNode* raw = node.get();
  // The position is already found when the hook runs, so the hook must not add or remove siblings.
  NotifyBefore();
  siblings.insert(at, std::move(node));
  NotifyAfter();
  return raw;
}

TreeNode* ArbolTexturas::AddSkin(const std::string& caption) {
  if (!root_) throw std::logic_error("AddSkin without a project node");
  auto node = std::make_unique<TreeNode>();
  node->caption_ = caption;
  return Insert(root_.get(), std::move(node));
}

TreeNode* ArbolTexturas::AddSection(TreeNode* skin, const std::string& caption, TModeloPart* part) {
  if (!skin || skin->level_ != 1) throw std::logic_error("AddSection needs a skin node");
  auto node = std::make_unique<TreeNode>();
  node->caption_ = caption;
  node->part_ = part;
  return Insert(skin, std::move(node));
}

TreeNode* ArbolTexturas::AddTexture(TreeNode* section, std::unique_ptr<TObjetoTextura> texture) {
  if (!section || section->level_ != 2) throw std::logic_error("AddTexture needs a section node");
  auto node = std::make_unique<TreeNode>();
  // The caption is formed before the texture is moved away. It is a copy: a later change of
  // Identifier or Description needs SetCaption to show and to sort.
  node->caption_ = TextureCaption(*texture);
  node->texture_ = std::move(texture);
  return Insert(section, std::move(node));
}

void ArbolTexturas::SetCaption(TreeNode* node, const std::string& caption) {
  if (!node) return;
  TreeNode* parent = node->parent_;
  if (!parent) {
    NotifyBefore();
    node->caption_ = caption;
    NotifyAfter();
    return;
  }
  auto& siblings = parent->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& p) { return p.get() == node; });
  std::unique_ptr<TreeNode> owned = std::move(*it);
  NotifyBefore();
  // The node leaves the list before its caption changes, so the search runs over siblings that are
  // still in order. The node object itself stays the same, and pointers to it remain valid.
  siblings.erase(it);
  owned->caption_ = caption;
  auto at =
      std::upper_bound(siblings.begin(), siblings.end(), owned,
                       [](const std::unique_ptr<TreeNode>& n, const std::unique_ptr<TreeNode>& s) {
                         return CompareNodes(*n, *s) < 0;
                       });
  siblings.insert(at, std::move(owned));
  NotifyAfter();
}

// Destroys the node with everything below it. A detached node is not among its parent's children,
// so nothing is erased for it.
void ArbolTexturas::Delete(TreeNode* node) {
  if (!node) return;
  NotifyBefore();
  if (node == root_.get()) {
    root_.reset();
  } else if (TreeNode* parent = node->parent_) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [&](const auto& p) { return p.get() == node; }),
                   siblings.end());
  }
  NotifyAfter();
}

// Hands the node and its subtree to the caller. Its parent pointer stays set, which is how Attach
// finds the place again, so the parent must still exist by then.
std::unique_ptr<TreeNode> ArbolTexturas::Detach(TreeNode* node) {
  if (!node || !node->parent_) return nullptr;
  auto& siblings = node->parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& p) { return p.get() == node; });
  if (it == siblings.end()) return nullptr;
  NotifyBefore();
  std::unique_ptr<TreeNode> owned = std::move(*it);
  siblings.erase(it);
  NotifyAfter();
  return owned;
}

// The place is sorted out anew, not remembered: among equal siblings the node comes back last.
TreeNode* ArbolTexturas::Attach(std::unique_ptr<TreeNode> node) {
  if (!node || !node->parent_) return nullptr;
  TreeNode* parent = node->parent_;
  return Insert(parent, std::move(node));
}

void ArbolTexturas::Clear() {
  NotifyBefore();
  ++generation_;
  root_.reset();
  NotifyAfter();
}

TreeNode* ArbolTexturas::FindChildByCaption(const TreeNode* parent, std::string_view caption) {
  if (!parent) return nullptr;
  for (const auto& c : parent->children_)
    if (c->caption_ == caption) return c.get();
  return nullptr;
}

// The match is exact, blanks and case included; the first skin in tree order wins.
TreeNode* ArbolTexturas::FindSkinByCode(std::string_view code) const {
  if (!root_) return nullptr;
  for (const auto& c : root_->children_)
    if (SkinCodeOfCaption(c->caption_) == code) return c.get();
  return nullptr;
}

void ArbolTexturas::ForEach(const std::function<void(TreeNode&)>& visit) const {
  if (!root_) return;
  std::function<void(TreeNode&)> walk = [&](TreeNode& n) {
    visit(n);
    // The size is read again each round and no iterator is held, so a visitor may add children to
    // the node it is given.
    for (size_t i = 0; i < n.children_.size(); ++i) walk(*n.children_[i]);
  };
  walk(*root_);
}

// The list is a snapshot in tree order, parents before their children; it does not follow later
// changes.
std::vector<TreeNode*> ArbolTexturas::Nodes() const {
  std::vector<TreeNode*> out;
  ForEach([&](TreeNode& n) { out.push_back(&n); });
  return out;
}

TreeNode* ArbolTexturas::FirstSelected() const {
  for (TreeNode* n : Nodes())
    if (n->Selected) return n;
  return nullptr;
}

// Passing nullptr clears the whole selection.
void ArbolTexturas::SelectOnly(TreeNode* node) {
  ForEach([&](TreeNode& n) { n.Selected = (&n == node); });
}

}  // namespace korvane
