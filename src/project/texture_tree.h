// The project: a four-level tree (project, skin, section, texture) whose captions carry the
// skin codes and texture identifiers, kept sorted by the tree's own comparison. Section
// nodes borrow the current model's sections; texture nodes own their texture records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap.h"
#include "image/shared_bitmap.h"

namespace korvane {

class TModeloPart;

// Values of TObjetoTextura::IntLine besides a line's position (0 on).
inline constexpr int kIntLineInTreeOrder = -1;
inline constexpr int kNoIntLine = -2;

// One texture of the project.
struct TObjetoTextura {
  std::string Identifier;   // team code + face key, e.g. "t_0bighead"
  std::string Description;  // team tag + face name, e.g. "<Red Team>Big Head"
  std::string Filename;     // absolute path of the image file
  int64_t FileStamp = -1;   // -1: the file was found missing
  // Where its line goes in the INT file: kIntLineInTreeOrder for a texture made in the
  // program; a texture opened from a package keeps the place (or the absence) of its line in
  // the INT file it came with, so compiling it again gives that file back.
  int IntLine = kIntLineInTreeOrder;
  // Post-processed for the compile and the preview; textures sharing an Image share it too.
  std::shared_ptr<const Bitmap> Processed;
  // Shared with the other textures naming the same file as long as neither is changed.
  SharedBitmap Image;
  SharedBitmap Previous;
  std::shared_ptr<const Bitmap> Wire;  // the section's, shared
  std::unique_ptr<korvane::Palette> Palette;
  // Which palette of the last palette generation this texture shares (textures with equal
  // groups were reduced against the same palette); -1 before the first generation.
  int PaletteGroup = -1;
  bool Modified = false;
  // Counts the writes and reloads of the image file: an undo step's Modified flag holds only
  // for the file it was taken with.
  uint64_t FileVersion = 0;
  // The image file was missing when it was last looked for: kept so a save does not drop it.
  bool Missing = false;
  // Why the image file could not be read (Image then stays empty, or keeps its last picture
  // after a failed reload); empty when it was read.
  std::string LoadError;
};

// Team vocabulary: index 0 default, 1..4 red, blue, green, gold.
struct TeamInfo {
  const char* Code;  // "" for default, else "t_0".."t_3"
  const char* Tag;   // "< Default >", "<Red Team>", ...
  bool HasSwatch;
  Rgb Swatch;
};
const TeamInfo& Team(int index);
inline constexpr int kTeamCount = 5;
// Team index (0 default, 1..4) from the first three characters of an identifier.
int TeamOfIdentifier(std::string_view identifier);
// The part of a description after its first ">" (all of it without one).
std::string FaceNameOfDescription(std::string_view description);
// The face name with every space removed, lower-cased.
std::string FaceKey(std::string_view faceName);

// Caption pieces.
std::string SkinCodeOfCaption(std::string_view caption);  // between the last "(" and the last char
std::string SkinDescriptionOfCaption(std::string_view caption);  // before the " (" of the code
std::string TextureIdentifierOfCaption(std::string_view caption);
std::string TextureCaption(const TObjetoTextura& texture);  // Description + " (" + Identifier + ")"
std::string SkinCaption(std::string_view description, std::string_view code);

class TreeNode {
 public:
  int Level() const { return level_; }
  const std::string& Caption() const { return caption_; }
  TreeNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  TreeNode* Child(size_t i) const { return children_[i].get(); }
  int IndexInParent() const;

  // Level 2: the model's section (borrowed). Level 3: the texture (owned).
  TModeloPart* Part() const { return part_; }
  TObjetoTextura* Texture() const { return texture_.get(); }

  bool Selected = false;
  bool Expanded = false;

 private:
  friend class ArbolTexturas;
  int level_ = 0;
  std::string caption_;
  TreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children_;
  TModeloPart* part_ = nullptr;
  std::unique_ptr<TObjetoTextura> texture_;
};

// The tree's order: negative, zero or positive.
int CompareNodes(const TreeNode& a, const TreeNode& b);

class ArbolTexturas {
 public:
  ArbolTexturas() = default;
  ArbolTexturas(const ArbolTexturas&) = delete;
  ArbolTexturas& operator=(const ArbolTexturas&) = delete;

  TreeNode* Project() const { return root_.get(); }
  bool Empty() const { return !root_; }

  // Replaces the whole tree by one project node.
  TreeNode* AddProject(const std::string& caption);
  TreeNode* AddSkin(const std::string& caption);  // under the project node
  TreeNode* AddSection(TreeNode* skin, const std::string& caption, TModeloPart* part);
  TreeNode* AddTexture(TreeNode* section, std::unique_ptr<TObjetoTextura> texture);
  // Re-sorts the node among its siblings.
  void SetCaption(TreeNode* node, const std::string& caption);
  // Releases the node, its children and their textures.
  void Delete(TreeNode* node);
  // Takes a skin, section or texture node out of the tree with its children; it remembers its
  // parent, so Attach can put it back (the undo history keeps it meanwhile).
  std::unique_ptr<TreeNode> Detach(TreeNode* node);
  // Puts a detached node back under the parent it had, in sorted order.
  TreeNode* Attach(std::unique_ptr<TreeNode> node);
  // Changes with every new project node and every Clear: what refers to nodes of an earlier
  // tree (the undo history) knows it is stale.
  uint64_t Generation() const { return generation_; }
  // Releases every texture and deletes every node.
  void Clear();

  static TreeNode* FindChildByCaption(const TreeNode* parent, std::string_view caption);
  TreeNode* FindSkinByCode(std::string_view code) const;
  TreeNode* FirstSelected() const;
  void SelectOnly(TreeNode* node);

  // Depth-first, parents before children, in sorted order.
  void ForEach(const std::function<void(TreeNode&)>& visit) const;
  std::vector<TreeNode*> Nodes() const;

  // Told before and after every change of shape or captions (the window's view listens).
  std::function<void()> OnAboutToChange;
  std::function<void()> OnChanged;

 private:
  TreeNode* Insert(TreeNode* parent, std::unique_ptr<TreeNode> node);
  void NotifyBefore() const;
  void NotifyAfter() const;
  std::unique_ptr<TreeNode> root_;
  uint64_t generation_ = 0;
};

}  // namespace korvane
