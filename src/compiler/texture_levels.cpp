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

namespace korvane {

namespace {

std::array<uint8_t, 4> AverageColour(const Bitmap& image) {
  uint64_t r = 0, g = 0, b = 0;
  const uint64_t n = static_cast<uint64_t>(image.Width()) * static_cast<uint64_t>(image.Height());
  if (n == 0) return {0, 0, 0, 0};
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      Rgb c = image.Pixel(x, y);
      r += c.R;
      g += c.G;
      b += c.B;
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

}  // namespace

Levels MakeLevels(Bitmap image, const TObjetoTextura& texture, const TModeloPart& section,
                  bool onlyFirstMipMap) {
  Levels levels;
  levels.Fitted = {image.Width(), image.Height()};
  ConformToPowerOfTwo(image, section);
  levels.Size = {image.Width(), image.Height()};
  const bool justOne = section.Has(TModeloPart::OneMipMap) || onlyFirstMipMap;
  levels.Mips =
      MakeMipmaps(image, *texture.Palette, MipLevelCount(image.Width(), image.Height(), justOne),
                  section.Has(TModeloPart::Masked));
  levels.MipZero = AverageColour(image);
  return levels;
}

Levels MakeLevelsWithHoles(const Bitmap& source, const TObjetoTextura& texture,
                           const TModeloPart& section, bool onlyFirstMipMap, bool highRes) {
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
      levels.Mips.push_back(
          ReduceMipLevel(pyramid.Colour(), pyramid.Holes(), *texture.Palette, masked));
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
  levels.Mips = MakeMipmaps(pyramid.Colour(), *texture.Palette, MipLevelCount(tw, th, justOne),
                            masked, &pyramid.Holes());
  return levels;
}

TextureLevels::TextureLevels(std::vector<Texture> textures, bool onlyFirstMipMap, Dialogs& dialogs)
    : textures_(std::move(textures)), onlyFirstMipMap_(onlyFirstMipMap), dialogs_(dialogs) {
  // The levels depend only on these: the same processed picture, section, chain and palette
  // give the same bytes.
  std::map<std::tuple<const Bitmap*, const TModeloPart*, bool, std::string>, size_t> known;
  slotOf_.reserve(textures_.size());
  for (size_t k = 0; k < textures_.size(); ++k) {
    const Texture& t = textures_[k];
    auto [it, added] = known.try_emplace(
        {t.Source->Processed.get(), t.Part, t.HighRes, PaletteKey(*t.Source->Palette)},
        slots_.size());
    if (added) slots_.emplace_back();
    slots_[it->second].LastUser = k;
    slotOf_.push_back(it->second);
  }
}

const Levels* TextureLevels::Get(size_t k) {
  const size_t slot = slotOf_.at(k);
  if (slot >= nextToMake_) {
    // Two textures per core keep every core busy while the pictures held stay few.
    const size_t batch = 2 * std::max(1u, std::thread::hardware_concurrency());
    const size_t first = nextToMake_,
                 end = std::min(slots_.size(), std::max(slot + 1, first + batch));
    // Every slot not made yet has its first user at k or later.
    std::vector<const Texture*> sources(end - first, nullptr);
    for (size_t j = k, found = 0; j < textures_.size() && found < sources.size(); ++j)
      if (slotOf_[j] >= first && slotOf_[j] < end && !sources[slotOf_[j] - first]) {
        sources[slotOf_[j] - first] = &textures_[j];
        ++found;
      }
    // Aside: the window keeps painting while the batch is made.
    RunAside(dialogs_, [&] {
      ParallelFor(sources.size(), [&](size_t i) {
        const Texture& t = *sources[i];
        const Bitmap& source = *t.Source->Processed;
        const bool keepsSize =
            FitShowsMessage(source, *t.Part, t.HighRes) || !WrongSize(source, *t.Part);
        if (t.HighRes || (!keepsSize && HolesGoWith(source, *t.Part))) {
          slots_[first + i].Value = std::make_unique<Levels>(
              MakeLevelsWithHoles(source, *t.Source, *t.Part, onlyFirstMipMap_, t.HighRes));
          return;
        }
        Bitmap image = source;
        // A picture its section may not resample was judged before the compile began (its sides
        // are powers of two): it keeps its size.
        if (keepsSize)
          ConvertForSection(image, *t.Part);
        else
          FitToSection(image, {}, *t.Part, dialogs_, t.HighRes);
        slots_[first + i].Value = std::make_unique<Levels>(
            MakeLevels(std::move(image), *t.Source, *t.Part, onlyFirstMipMap_));
      });
    });
    nextToMake_ = end;
  }
  return slots_[slot].Value.get();
}

void TextureLevels::Written(size_t k) {
  const size_t slot = slotOf_.at(k);
  if (slots_[slot].LastUser == k) slots_[slot].Value.reset();
}

}  // namespace korvane
