/*
 * Prepares every picture first and then makes one palette per group from the prepared pictures.
 * Results are matched to the input by position, in both lists, and groups refer to pictures by
 * index. The cancel flag is looked at before each item, so a cancelled run returns Cancelled with
 * shorter lists.
 */
#include "project/palette_job.h"

#include <map>

#include "project/palettes.h"

namespace korvane {

PaletteJobOutput RunPaletteJob(const PaletteJobInput& input, const std::atomic<bool>& cancel) {
  PaletteJobOutput out;
  out.Processed.reserve(input.Pictures.size());
  for (const PaletteJobInput::Picture& picture : input.Pictures) {
    if (cancel) {
      out.Cancelled = true;
      return out;
    }
    // A picture already processed is reused; one with no image still adds a null, since skipping
    // it would shift the indexes the groups use.
    out.Processed.push_back(picture.Processed ? picture.Processed
                            : picture.Image   ? ProcessedPicture(*picture.Image, input.Options)
                                              : nullptr);
  }
  // Groups of the very same pictures (textures naming one file, a palette each) get the same
  // palette, made once, as a full generation does.
  std::map<std::vector<size_t>, size_t> madeFor;
  out.Palettes.reserve(input.Groups.size());
  for (const PaletteJobInput::Group& group : input.Groups) {
    if (cancel) {
      out.Cancelled = true;
      return out;
    }
    if (!group.Paletted)
      if (auto made = madeFor.find(group.Pictures); made != madeFor.end()) {
        out.Palettes.push_back(out.Palettes[made->second]);
        continue;
      }
    std::vector<const Bitmap*> images;
    for (size_t at : group.Pictures) images.push_back(out.Processed[at].get());
    // The index is noted before the palette is added, so it is the one the palette will get. With
    // groups {0}, {1}, {0}, the third copies palette 0. Paletted groups neither reuse a palette
    // nor offer theirs.
    if (!group.Paletted) madeFor.emplace(group.Pictures, out.Palettes.size());
    out.Palettes.push_back(GroupPalette(images, group.Paletted, input.Options.RefinePalettes));
  }
  return out;
}

}  // namespace korvane
