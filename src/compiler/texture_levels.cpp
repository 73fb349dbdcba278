#include "compiler/texture_levels.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "compiler/level_pyramid.h"
#include "compiler/mipmaps.h"
#include "compiler/power_of_two.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/long_work.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/parallel.h"
#include "util/release_memory.h"

namespace korvane {

namespace {

std::array<uint8_t, 4> AverageColour(const Bitmap& image) {
  uint64_t r = 0, g = 0, b = 0;
  const uint64_t n = static_cast<uint64_t>(image.Width()) * static_cast<uint64_t>(image.Height());
  if (n == 0) return {0, 0, 0, 0};
  for (int y = 0; y < image.Height(); ++y) {
    if (image.Format() != PixelFormat::Bits24) {
      for (int x = 0; x < image.Width(); ++x) {
        const Rgb c = image.Pixel(x, y);
        r += c.R, g += c.G, b += c.B;
      }
      continue;
    }
    // Rows read by pointer: a compile takes this mean of every texture.
    const uint8_t* p = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x, p += 3) b += p[0], g += p[1], r += p[2];
  }
  return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 0};
}

std::string PaletteKey(const Palette& palette) {
  std::string key;
  key.reserve(palette.size() * 3);
  for (const Rgb& c : palette)
    key.append({static_cast<char>(c.R), static_cast<char>(c.G), static_cast<char>(c.B)});
  return key;
}

// A masked section's 8-bit picture has holes at index 0 that a resample must carry along.
bool HolesGoWith(const Bitmap& picture, const TModeloPart& section) {
  return section.Has(TModeloPart::Masked) && picture.Format() == PixelFormat::Bits8;
}

// About sixteen 1024x1024 pictures: what a batch holds of sources, corrected copies and
// working levels stays within a few hundred megabytes.
constexpr int64_t kBatchPixels = int64_t{16} << 20;

}  // namespace

Levels MakeLevels(Bitmap image, const Palette& palette, const TModeloPart& section,
                  bool onlyFirstMipMap) {
  Levels levels;
  levels.Fitted = {image.Width(), image.Height()};
  ConformToPowerOfTwo(image, section);
  levels.Size = {image.Width(), image.Height()};
  const bool justOne = section.Has(TModeloPart::OneMipMap) || onlyFirstMipMap;
  levels.Mips = MakeMipmaps(image, palette, MipLevelCount(image.Width(), image.Height(), justOne),
                            section.Has(TModeloPart::Masked));
  levels.MipZero = AverageColour(image);
  return levels;
}

Levels MakeLevelsWithHoles(const Bitmap& source, const Palette& palette, const TModeloPart& section,
                           bool onlyFirstMipMap, bool highRes) {
  const bool justOne = section.Has(TModeloPart::OneMipMap) || onlyFirstMipMap;
  const bool masked = section.Has(TModeloPart::Masked);
  LevelPyramid pyramid(source, masked);
  Levels levels;
  if (highRes) {
    // Every level from the pyramid the compressed chain is made from: the same pictures, the
    // same holes.
    while (pyramid.Width() > section.Width) pyramid.Halve();
    levels.Fitted = levels.Size = {pyramid.Width(), pyramid.Height()};
    levels.MipZero = AverageColour(pyramid.Colour());
    const int count = MipLevelCount(pyramid.Width(), pyramid.Height(), justOne);
    for (int k = 0; k < count; ++k) {
      if (k > 0) pyramid.Halve();
      levels.Mips.push_back(ReduceMipLevel(pyramid.Colour(), pyramid.Holes(), palette, masked));
    }
    return levels;
  }
  // A masked picture resampled to its section: its holes resampled with it, then the levels
  // stretched as for any picture.
  const int w = section.Width, h = section.Height;
  const bool square = IsPowerOfTwo(w) && IsPowerOfTwo(h);
  const int tw = square ? w : NearestPowerOfTwo(w), th = square ? h : NearestPowerOfTwo(h);
  if (HighResMultiple(source, section) && square) {
    while (pyramid.Width() > tw) pyramid.Halve();
  } else {
    pyramid.ResizeTo(tw, th);
  }
  levels.Fitted = {w, h};
  levels.Size = {tw, th};
  levels.MipZero = AverageColour(pyramid.Colour());
  levels.Mips = MakeMipmaps(pyramid.Colour(), palette, MipLevelCount(tw, th, justOne), masked,
                            &pyramid.Holes());
  return levels;
}

TextureLevels::TextureLevels(const CompilePlan& plan, Dialogs& dialogs)
    : plan_(plan), dialogs_(dialogs) {
  // The levels depend only on these: the same processed picture, section, chain and palette
  // give the same bytes.
  std::map<std::tuple<PictureSource, const TModeloPart*, bool, std::string>, size_t> known;
  slotOf_.reserve(plan_.Textures.size());
  for (size_t k = 0; k < plan_.Textures.size(); ++k) {
    const PlannedTexture& t = plan_.Textures[k];
    auto [it, added] = known.try_emplace(
        {t.Picture, t.Section, t.HighRes, PaletteKey(plan_.Palettes[t.PaletteIndex].Colours)},
        slots_.size());
    if (added) slots_.emplace_back();
    slots_[it->second].LastUser = k;
    slotOf_.push_back(it->second);
  }
}

void TextureLevels::MakeSlot(const PlannedTexture& t, Slot& slot, bool rowsInParallel) const {
  const std::shared_ptr<const Bitmap> picture = t.Picture.Get();
  const Bitmap& source = *picture;
  const Palette& palette = plan_.Palettes[t.PaletteIndex].Colours;
  const TModeloPart& part = *t.Section;
  const bool keepsSize = FitShowsMessage(source, part, t.HighRes) || !WrongSize(source, part);
  if (t.HighRes || (!keepsSize && HolesGoWith(source, part))) {
    slot.Value = std::make_unique<Levels>(
        MakeLevelsWithHoles(source, palette, part, plan_.OnlyFirstMipMap, t.HighRes));
  } else {
    Bitmap image = source;
    // A picture its section may not resample was judged before the compile began (its sides
    // are powers of two): it keeps its size.
    if (keepsSize)
      ConvertForSection(image, part);
    else
      FitToSection(image, {}, part, dialogs_, t.HighRes);
    slot.Value = std::make_unique<Levels>(
        MakeLevels(std::move(image), palette, part, plan_.OnlyFirstMipMap));
  }
  if (t.HighRes)
    slot.Value->Chain =
        BuildCompressedChain({&source, part.Has(TModeloPart::Masked), t.OneLevel}, rowsInParallel);
}

const Levels* TextureLevels::Get(size_t k) {
  const size_t slot = slotOf_.at(k);
  if (slot >= nextToMake_) {
    // Two textures per core keep every core busy while the pictures held stay few; large
    // pictures go fewer at a time, each then on every core.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t first = nextToMake_;
    std::vector<const PlannedTexture*> sources;
    int64_t pixels = 0;
    for (size_t j = k; j < plan_.Textures.size() && sources.size() < 2 * cores; ++j) {
      const size_t s = slotOf_[j];
      if (s < first || s - first != sources.size()) continue;
      // Every slot not made yet has its first user at k or later, in the order of the slots.
      const PlannedTexture& t = plan_.Textures[j];
      if (!sources.empty() && pixels + t.PicturePixels > kBatchPixels) break;
      pixels += t.PicturePixels;
      sources.push_back(&t);
    }
    if (sources.empty() || slotOf_[k] >= first + sources.size())
      throw std::logic_error("TextureLevels: textures out of step");
    const bool rowsInParallel = sources.size() < cores;
    // Aside: the window keeps painting while the batch is made.
    RunAside(dialogs_, [&] {
      ParallelFor(sources.size(),
                  [&](size_t i) { MakeSlot(*sources[i], slots_[first + i], rowsInParallel); });
    });
    nextToMake_ = first + sources.size();
    ReleaseFreedMemory();
  }
  return slots_[slot].Value.get();
}

void TextureLevels::Written(size_t k) {
  const size_t slot = slotOf_.at(k);
  if (slots_[slot].LastUser == k) slots_[slot].Value.reset();
}

}  // namespace korvane
