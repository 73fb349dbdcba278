// The project's undo history: paint strokes, texture and skin edits, imports and pictures
// replaced by a reload, each one step with a name for the Edit menu ("Undo Paint Stroke").
// Steps refer to tree nodes; a node taken out of the tree lives on in the step that took it,
// so the steps before and after it stay valid. The memory the steps hold is bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/shared_bitmap.h"

namespace korvane {

class ArbolTexturas;
class TreeNode;
struct TObjetoTextura;

class UndoHistory {
 public:
  struct Step {
    std::string Name;
    std::function<void()> Undo;
    std::function<void()> Redo;
    size_t Bytes = 0;  // what the step holds, for the memory bound
  };

  // Pictures held by the steps, at most; the newest kMinimumSteps stay whatever they hold.
  static constexpr size_t kByteBudget = size_t{256} << 20;
  static constexpr size_t kMinimumSteps = 32;

  explicit UndoHistory(const ArbolTexturas& tree) : tree_(tree) {}
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // The step is already done; what could be redone is dropped.
  void Push(Step step);
  bool CanUndo() const;
  bool CanRedo() const;
  // The names of the steps Undo and Redo would take back; empty when there is none.
  std::string UndoName() const;
  std::string RedoName() const;
  bool Undo();
  bool Redo();
  void Clear();
  size_t Steps() const { return done_.size() + undone_.size(); }
  size_t Bytes() const { return bytes_; }

 private:
  // The tree was emptied or replaced since the steps were made: they are dropped.
  bool Stale() const;
  void Trim();

  const ArbolTexturas& tree_;
  uint64_t generation_ = 0;
  std::deque<Step> done_;
  std::vector<Step> undone_;
  size_t bytes_ = 0;
};

// The steps the commands record. Each is pushed after the change was made.
// Nodes just added (skins, sections or textures): undo takes them out, redo puts them back.
void RecordAdded(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                 std::vector<TreeNode*> nodes);
// Takes the node out of the tree as a deletion that can be undone.
void DeleteUndoable(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                    TreeNode* node);
// Captions changed: for each node its caption (and texture naming) before and after.
struct CaptionChange {
  TreeNode* Node = nullptr;
  std::string OldCaption, NewCaption;
  std::string OldIdentifier, NewIdentifier, OldDescription, NewDescription;
};
void RecordCaptions(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                    std::vector<CaptionChange> changes);
// The texture's whole picture was replaced; before: the picture and Modified flag it had.
void RecordPicture(UndoHistory& history, TObjetoTextura& texture, const std::string& name,
                   SharedBitmap before, bool modifiedBefore);
// One step over several textures (a stroke on the model that crossed sections).
struct PictureChange {
  TObjetoTextura* Texture = nullptr;
  SharedBitmap Before;
  bool ModifiedBefore = false;
};
// A reload from the texture's file (now in texture.Image, Modified false): undone, the texture
// holds before again and counts as modified exactly when before differs from what the file
// held; redone, the file's picture again, unmodified.
void RecordReload(UndoHistory& history, TObjetoTextura& texture, const std::string& name,
                  SharedBitmap before);
void RecordPictures(UndoHistory& history, const std::string& name,
                    std::vector<PictureChange> changes);
// A stroke changed the rectangle at (x, y) of the size of before, which holds the pixels it had.
void RecordPatch(UndoHistory& history, TObjetoTextura& texture, const std::string& name, int x,
                 int y, Bitmap before, bool modifiedBefore);

}  // namespace korvane
