// Palettes of some palette groups, made away from the window's thread from a snapshot of the
// pictures: the job never touches the tree, so the window may go on editing (an edit copies
// a picture the snapshot shares before changing it).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "image/bitmap.h"
#include "image/shared_bitmap.h"
#include "project/project_options.h"

namespace korvane {

struct PaletteJobInput {
  ProjectOptions Options;
  // Each picture once, however many textures share it.
  struct Picture {
    SharedBitmap Image;
    // Still current (the picture did not change): kept as it is instead of made again.
    std::shared_ptr<const Bitmap> Processed;
  };
  std::vector<Picture> Pictures;
  struct Group {
    std::vector<size_t> Pictures;  // one per member texture, into Pictures
    bool Paletted = false;
  };
  std::vector<Group> Groups;
};

struct PaletteJobOutput {
  std::vector<std::shared_ptr<const Bitmap>> Processed;  // per picture
  std::vector<Palette> Palettes;                         // per group
  // The job saw cancel set and stopped early; the rest is incomplete.
  bool Cancelled = false;
};

// Thread-safe for an input no one changes meanwhile. cancel is looked at between pictures
// and groups.
PaletteJobOutput RunPaletteJob(const PaletteJobInput& input, const std::atomic<bool>& cancel);

}  // namespace korvane
