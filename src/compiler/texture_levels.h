// The palettized levels (and the compressed chain) of the textures being compiled, made a
// batch at a time on every core just before they are written and freed once written, so a
// project of many textures never holds more than a batch of working pictures. Textures with
// the same processed picture, section and palette (entries naming the same file) get their
// levels made once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "compiler/compile_plan.h"
#include "compiler/compressed_chain.h"
#include "image/bitmap.h"

namespace korvane {

class Dialogs;
class TModeloPart;

struct Levels {
  std::vector<Bitmap> Mips;              // 8-bit, largest first
  std::pair<int, int> Fitted{0, 0};      // the size before the power-of-two step
  std::pair<int, int> Size{0, 0};        // and after it
  std::array<uint8_t, 4> MipZero{};      // the average colour of the largest level's source
  std::optional<CompressedChain> Chain;  // a high-resolution source's
};

// image fitted to the section: made a power of two, then reduced against the texture's
// palette into its levels.
Levels MakeLevels(Bitmap image, const Palette& palette, const TModeloPart& section,
                  bool onlyFirstMipMap);
// The levels of a source that is not at its section's size, made from a LevelPyramid so that
// a masked picture's holes are resampled with it: a high-resolution source (every level from
// the pyramid its compressed chain is made from), or a masked 8-bit picture resampled to its
// section.
Levels MakeLevelsWithHoles(const Bitmap& source, const Palette& palette, const TModeloPart& section,
                           bool onlyFirstMipMap, bool highRes);

class TextureLevels {
 public:
  // The plan's textures in the order they are written.
  TextureLevels(const CompilePlan& plan, Dialogs& dialogs);

  // The levels of texture k, made now (with the next textures' as one batch) when not made
  // yet. Valid until Written(k).
  const Levels* Get(size_t k);
  // Texture k is in the package: its levels go unless a later texture shares them.
  void Written(size_t k);

 private:
  struct Slot {
    size_t LastUser = 0;
    std::unique_ptr<Levels> Value;  // null before it is made and after its last user
  };
  void MakeSlot(const PlannedTexture& t, Slot& slot, bool rowsInParallel) const;

  const CompilePlan& plan_;
  std::vector<size_t> slotOf_;  // per texture
  std::vector<Slot> slots_;
  size_t nextToMake_ = 0;  // slots are made in the order of their first user
  Dialogs& dialogs_;
};

}  // namespace korvane
