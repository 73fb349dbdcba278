/*
 * Fills a ProjectPictures with each texture's size, whether it is paletted, and its palette.
 * HeldPictures takes all of it from the tree in one pass. Without held pictures, MeasurePictures
 * has to run before MakePalettes, which groups the textures and sizes its batches by what was
 * measured. Both work through the files in bounded batches, and each parallel job writes only its
 * own element of a list sized beforehand, so no lock is needed.
 */
#include "compiler/plan_pictures.h"

#include <filesystem>
#include <memory>
#include <string>

#include "models/model_description.h"
#include "platform/long_work.h"
#include "project/palettes.h"
#include "project/project_options.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/parallel.h"
#include "util/release_memory.h"

namespace korvane {

namespace {

// About sixteen 1024x1024 pictures, each read and corrected: what the palette groups being
// made hold at once.
constexpr int64_t kGroupBatchPixels = int64_t{16} << 20;

// The files read at once to be measured.
constexpr uintmax_t kMeasureBatchBytes = uintmax_t{64} << 20;

// Width is widened before the multiplication, so a large picture's count does not overflow int.
int64_t PixelsOf(const KnownPicture& p) {
  return static_cast<int64_t>(p.Width) * p.Height;
}

}  // namespace

std::optional<std::pair<int, int>> ProjectPictures::SizeOf(const TObjetoTextura& t) const {
  const auto found = Pictures.find(&t);
  if (found == Pictures.end()) return std::nullopt;
  return std::make_pair(found->second.Width, found->second.Height);
}

ProjectPictures HeldPictures(const ArbolTexturas& tree) {
  ProjectPictures known;
  // Maps a PaletteGroup number to its place in known.Palettes. The first texture of a group that
  // has a palette adds it and the others reuse its index: groups 7, 3, 7 get 0, 1, 0.
  std::map<int, size_t> paletteOfGroup;
  for (TreeNode* node : tree.Nodes()) {
    const TObjetoTextura* t = node->Texture();
    if (node->Level() != 3 || !t || !t->Processed) continue;
    known.Pictures[t] = {t->Processed->Width(), t->Processed->Height(),
                         t->Image && t->Image->Format() == PixelFormat::Bits8};
    if (!t->Palette) continue;
    auto [it, added] = paletteOfGroup.try_emplace(t->PaletteGroup, known.Palettes.size());
    if (added) known.Palettes.push_back(*t->Palette);
    known.PaletteOf[t] = it->second;
  }
  return known;
}

ProjectPictures MeasurePictures(const ArbolTexturas& tree) {
  std::vector<std::pair<const TObjetoTextura*, const TModeloPart*>> readable;
  for (TreeNode* node : tree.Nodes()) {
    const TObjetoTextura* t = node->Texture();
    const TModeloPart* part = node->Parent() ? node->Parent()->Part() : nullptr;
    if (node->Level() == 3 && t && part && !t->Missing && t->LoadError.empty())
      readable.emplace_back(t, part);
  }
  // One result per readable texture; an entry left unset marks a file that failed to load and gets
  // no picture below.
  std::vector<std::optional<KnownPicture>> measured(readable.size());
  // As many files at once as a bound on their bytes allows: a reader holds a file and its
  // picture while it reads.
  for (size_t first = 0; first < readable.size();) {
    size_t end = first;
    for (uintmax_t bytes = 0; end < readable.size(); ++end) {
      std::error_code failed;
      uintmax_t size = std::filesystem::file_size(readable[end].first->Filename, failed);
      // On failure file_size returns the largest uintmax_t, which would wrap the sum, so such a
      // file counts as nothing and its load decides what happens.
      if (failed) size = 0;
      // The first file is taken whatever its size, or a file above the bound would stall the loop.
      // With files of 40, 30 and 10 MiB, 40 + 30 passes 64, so the batches are 40 alone, then 30
      // and 10.
      if (end > first && bytes + size > kMeasureBatchBytes) break;
      bytes += size;
    }
    ParallelFor(end - first, [&](size_t i) {
      const auto [t, part] = readable[first + i];
      try {
        const Bitmap picture = LoadTextureImage(t->Filename, *part);
        measured[first + i] =
            KnownPicture{picture.Width(), picture.Height(), picture.Format() == PixelFormat::Bits8};
      } catch (const std::exception&) {
        // Gone or spoilt since the load: compiled as a texture without a picture, which is
        // refused.
      }
    });
    first = end;
  }
  ReleaseFreedMemory();
  ProjectPictures known;
  for (size_t i = 0; i < readable.size(); ++i)
    if (measured[i]) known.Pictures[readable[i].first] = *measured[i];
  return known;
}

void MakePalettes(const ArbolTexturas& tree, const ProjectOptions& options, Dialogs& dialogs,
                  ProjectPictures& pictures) {
  // The plan learns whether a texture is paletted from the measured pictures; one that was not
  // measured answers nullopt. The lookups with at() below throw for a member without a picture or
  // a section node, so groups must hold only textures that have both.
  const std::vector<PaletteGroupPlan> groups =
      PlanPaletteGroups(tree, options, [&](const TObjetoTextura& t) -> std::optional<bool> {
        const auto found = pictures.Pictures.find(&t);
        if (found == pictures.Pictures.end()) return std::nullopt;
        return found->second.Paletted;
      });
  std::map<const TObjetoTextura*, const TModeloPart*> partOf;
  for (TreeNode* node : tree.Nodes())
    if (node->Level() == 3 && node->Texture() && node->Parent())
      partOf[node->Texture()] = node->Parent()->Part();

  // Drops any earlier palettes and makes every element now, because the jobs write into the list
  // side by side and it must not grow under them.
  pictures.Palettes.assign(groups.size(), Palette());
  auto make = [&](const PaletteGroupPlan& group) {
    // held owns the corrected pictures and images only points at them, so held has to live until
    // GroupPalette returns.
    std::vector<std::shared_ptr<const Bitmap>> held;
    std::vector<const Bitmap*> images;
    for (const TObjetoTextura* t : group.Members) {
      held.push_back(ProcessedPicture(LoadTextureImage(t->Filename, *partOf.at(t)), options));
      images.push_back(held.back().get());
    }
    return GroupPalette(images, group.Paletted, options.RefinePalettes);
  };
  for (size_t first = 0; first < groups.size();) {
    size_t end = first;
    int64_t pixels = 0;
    while (end < groups.size()) {
      int64_t more = 0;
      for (const TObjetoTextura* t : groups[end].Members) more += PixelsOf(pictures.Pictures.at(t));
      // Groups are never split, and one above the bound goes alone. Groups of 10 and 8 pictures of
      // 1024x1024 make 18 Mi pixels, over the 16 allowed, so the second waits for the next batch.
      if (end > first && pixels + more > kGroupBatchPixels) break;
      pixels += more;
      ++end;
    }
    // The jobs use first and end by reference, so the batch must be finished before first moves
    // on.
    RunAside(dialogs, [&] {
      ParallelFor(end - first,
                  [&](size_t i) { pictures.Palettes[first + i] = make(groups[first + i]); });
    });
    ReleaseFreedMemory();
    dialogs.ProcessEvents();
    first = end;
  }
  // Filled here on one thread, since a map cannot take inserts from several at once; g is the same
  // index the palettes were stored under.
  for (size_t g = 0; g < groups.size(); ++g)
    for (const TObjetoTextura* t : groups[g].Members) pictures.PaletteOf[t] = g;
}

}  // namespace korvane
