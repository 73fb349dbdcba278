/*
 * Keeps done and undone steps as pairs of closures and builds those closures for the different
 * kinds of edit. The Record functions expect the edit to be made already, while DeleteUndoable
 * takes the node out itself; they end in Push, which drops what could be redone and trims the
 * oldest steps. Undo and Redo run a closure and move its step to the other stack. Picture steps
 * hold one picture and exchange it with the texture's; node steps hold the detached nodes.
 * Closures keep raw node and texture pointers, so a new tree generation makes the recorded steps
 * unusable.
 */
#include "project/undo_history.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "project/texture_tree.h"

namespace korvane {

namespace {

// A texture's Modified flag a step keeps for the picture it swaps in, with the file version it
// was taken at.
struct KeptMark {
  bool Modified = false;
  uint64_t Version = 0;
};

// Swaps the texture's flag with the kept one. A flag kept before the file was written or
// reloaded says nothing about the file now: the picture it comes with counts as modified.
void SwapMark(TObjetoTextura& texture, KeptMark& kept) {
  // Example: a flag kept as false at version 3 is swapped in when the file is at version 4, so the
  // texture becomes modified. The flag it had goes into kept with version 4, and swapping back
  // before another write restores it exactly.
  const KeptMark current{texture.Modified, texture.FileVersion};
  texture.Modified = kept.Version == texture.FileVersion ? kept.Modified : true;
  kept = current;
}

// Even a step without pictures costs something, so a flood of small steps stays bounded too.
constexpr size_t kStepOverhead = 256;

size_t PictureBytes(const Bitmap& bitmap) {
  return static_cast<size_t>(bitmap.Height()) * bitmap.Stride();
}

// Exchanges the patch with the same-sized rectangle of the image at (x, y).
void SwapRegion(Bitmap& image, int x, int y, Bitmap& patch) {
  // Checked before any row pointer is formed: an 8 pixel wide patch at x 60 of a 64 pixel wide
  // image ends at 68, so neither bitmap is touched.
  if (image.Format() != patch.Format() || x < 0 || y < 0 || x + patch.Width() > image.Width() ||
      y + patch.Height() > image.Height())
    return;
  // Bytes per pixel turn x into a byte offset: x 10 starts at byte 30 in a 24-bit row and at byte
  // 10 otherwise.
  const size_t pixel = image.Format() == PixelFormat::Bits24 ? 3 : 1;
  const size_t bytes = pixel * static_cast<size_t>(patch.Width());
  std::vector<uint8_t> row(bytes);
  for (int r = 0; r < patch.Height(); ++r) {
    uint8_t* in = image.ScanLine(y + r) + pixel * static_cast<size_t>(x);
    uint8_t* out = patch.ScanLine(r);
    std::memcpy(row.data(), in, bytes);
    std::memcpy(in, out, bytes);
    std::memcpy(out, row.data(), bytes);
  }
}

// A step undone and redone alike, by running the same exchange again.
void PushExchange(UndoHistory& history, const std::string& name, std::function<void()> exchange,
                  size_t bytes) {
  UndoHistory::Step step;
  step.Name = name;
  // The copy must precede the move below. Copies of a closure share the state behind its
  // shared_ptr, so Undo and Redo exchange the same held picture.
  step.Undo = exchange;
  step.Redo = std::move(exchange);
  step.Bytes = bytes;
  history.Push(std::move(step));
}

}  // namespace

void UndoHistory::Push(Step step) {
  // Steps of an earlier tree point at nodes that are gone, so they are dropped first. The
  // generation is then taken again because an empty history never counts as stale and may still
  // carry an old number.
  if (Stale()) Clear();
  generation_ = tree_.Generation();
  // bytes_ covers both stacks, so the undone steps are subtracted before they are released.
  for (const Step& s : undone_) bytes_ -= s.Bytes;
  undone_.clear();
  step.Bytes += kStepOverhead;
  bytes_ += step.Bytes;
  done_.push_back(std::move(step));
  Trim();
}

void UndoHistory::Trim() {
  // Only the oldest end is dropped: a deletion released here frees its nodes when the steps before
  // it, which may refer to them, are already gone. With 33 steps over the budget one goes, and the
  // other 32 stay whatever they hold.
  while (bytes_ > kByteBudget && done_.size() > kMinimumSteps) {
    bytes_ -= done_.front().Bytes;
    done_.pop_front();
  }
}

bool UndoHistory::Stale() const {
  return (!done_.empty() || !undone_.empty()) && generation_ != tree_.Generation();
}

bool UndoHistory::CanUndo() const {
  return !Stale() && !done_.empty();
}
bool UndoHistory::CanRedo() const {
  return !Stale() && !undone_.empty();
}
std::string UndoHistory::UndoName() const {
  return CanUndo() ? done_.back().Name : std::string();
}
std::string UndoHistory::RedoName() const {
  return CanRedo() ? undone_.back().Name : std::string();
}

bool UndoHistory::Undo() {
  if (!CanUndo()) return false;
  // bytes_ stays as it is here and in Redo, since the step only changes stacks.
  Step step = std::move(done_.back());
  done_.pop_back();
  if (step.Undo) step.Undo();
  undone_.push_back(std::move(step));
  return true;
}

bool UndoHistory::Redo() {
  if (!CanRedo()) return false;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  if (step.Redo) step.Redo();
  done_.push_back(std::move(step));
  return true;
}

void UndoHistory::Clear() {
  undone_.clear();
  done_.clear();
  bytes_ = 0;
  generation_ = tree_.Generation();
}

void RecordAdded(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                 std::vector<TreeNode*> nodes) {
  if (nodes.empty()) return;
  struct State {
    std::vector<TreeNode*> Nodes;
    std::vector<std::unique_ptr<TreeNode>> Out;  // while undone
  };
  auto state = std::make_shared<State>();
  state->Nodes = std::move(nodes);
  UndoHistory::Step step;
  step.Name = name;
  step.Undo = [state, &tree] {
    // Nodes A, B are detached as B, A, and redo walks that list backwards to attach A before B. A
    // parent listed before its child is thus back in the tree first.
    for (auto it = state->Nodes.rbegin(); it != state->Nodes.rend(); ++it)
      if (auto out = tree.Detach(*it)) state->Out.push_back(std::move(out));
  };
  step.Redo = [state, &tree] {
    for (auto it = state->Out.rbegin(); it != state->Out.rend(); ++it) tree.Attach(std::move(*it));
    state->Out.clear();
  };
  history.Push(std::move(step));
}

void DeleteUndoable(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                    TreeNode* node) {
  auto out = tree.Detach(node);
  if (!out) return;
  // std::function needs a copyable closure and unique_ptr cannot be copied, hence the shared
  // holder. It owns the node while the deletion stands and is empty while it is undone.
  auto held = std::make_shared<std::unique_ptr<TreeNode>>(std::move(out));
  UndoHistory::Step step;
  step.Name = name;
  step.Undo = [held, &tree] { tree.Attach(std::move(*held)); };
  step.Redo = [held, node, &tree] { *held = tree.Detach(node); };
  history.Push(std::move(step));
}

void RecordCaptions(UndoHistory& history, ArbolTexturas& tree, const std::string& name,
                    std::vector<CaptionChange> changes) {
  if (changes.empty()) return;
  auto state = std::make_shared<std::vector<CaptionChange>>(std::move(changes));
  auto apply = [state, &tree](bool undo) {
    for (const CaptionChange& c : *state) {
      // The texture's naming is set before SetCaption, which re-sorts the node and tells the
      // listeners, so OnChanged finds caption and naming in agreement. Skin and section nodes have
      // no texture and change only their caption.
      if (TObjetoTextura* t = c.Node->Texture()) {
        t->Identifier = undo ? c.OldIdentifier : c.NewIdentifier;
        t->Description = undo ? c.OldDescription : c.NewDescription;
      }
      tree.SetCaption(c.Node, undo ? c.OldCaption : c.NewCaption);
    }
  };
  UndoHistory::Step step;
  step.Name = name;
  step.Undo = [apply] { apply(true); };
  step.Redo = [apply] { apply(false); };
  history.Push(std::move(step));
}

void RecordPictures(UndoHistory& history, const std::string& name,
                    std::vector<PictureChange> changes) {
  size_t bytes = 0;
  for (auto it = changes.begin(); it != changes.end();) {
    // Entries without a texture or an earlier picture go before the marks are built, so that
    // Marks[i] belongs to Changes[i].
    if (!it->Texture || !it->Before) {
      it = changes.erase(it);
      continue;
    }
    bytes += PictureBytes(*it->Before);
    ++it;
  }
  if (changes.empty()) return;
  struct State {
    std::vector<PictureChange> Changes;
    std::vector<KeptMark> Marks;
  };
  auto state = std::make_shared<State>();
  // Reads the changes before they are moved into the state, and ties each flag to the file version
  // at recording time.
  for (const PictureChange& c : changes)
    state->Marks.push_back({c.ModifiedBefore, c.Texture->FileVersion});
  state->Changes = std::move(changes);
  auto swap = [state] {
    for (size_t i = 0; i < state->Changes.size(); ++i) {
      PictureChange& c = state->Changes[i];
      // After the exchange Before holds the newer picture, so the next run brings it back. One
      // picture per change is enough for both directions.
      std::swap(c.Texture->Image, c.Before);
      SwapMark(*c.Texture, state->Marks[i]);
    }
  };
  PushExchange(history, name, std::move(swap), bytes);
}

void RecordPicture(UndoHistory& history, TObjetoTextura& texture, const std::string& name,
                   SharedBitmap before, bool modifiedBefore) {
  std::vector<PictureChange> changes;
  changes.push_back(PictureChange{&texture, std::move(before), modifiedBefore});
  RecordPictures(history, name, std::move(changes));
}

void RecordReload(UndoHistory& history, TObjetoTextura& texture, const std::string& name,
                  SharedBitmap before) {
  // The closure below dereferences File, so a step is recorded only when both pictures exist.
  if (!before || !texture.Image) return;
  struct State {
    SharedBitmap Other;
    // What the file held when it was reloaded: the texture is unmodified exactly when it
    // holds these pixels.
    SharedBitmap File;
  };
  const size_t bytes = PictureBytes(*before);
  auto state = std::make_shared<State>(State{std::move(before), texture.Image});
  auto swap = [state, t = &texture] {
    std::swap(t->Image, state->Other);
    // Shared pixels settle the question at once; the full comparison runs only when the two
    // pictures are held separately.
    t->Modified = !(t->Image && (t->Image.SharesWith(state->File) || *t->Image == *state->File));
  };
  PushExchange(history, name, std::move(swap), bytes);
}

void RecordPatch(UndoHistory& history, TObjetoTextura& texture, const std::string& name, int x,
                 int y, Bitmap before, bool modifiedBefore) {
  struct State {
    Bitmap Patch;
    KeptMark Other;
  };
  // Measured before the patch is moved into the state.
  const size_t bytes = PictureBytes(before);
  auto state = std::make_shared<State>(
      State{std::move(before), KeptMark{modifiedBefore, texture.FileVersion}});
  auto swap = [state, t = &texture, x, y] {
    if (t->Image) SwapRegion(t->Image.Edit(), x, y, state->Patch);
    SwapMark(*t, state->Other);
  };
  PushExchange(history, name, std::move(swap), bytes);
}

}  // namespace korvane
