/*
 * Decodes a texture file at most once per real path, stamp and Masked flag, and gives later
 * callers with the same key the same shared picture or error.
 */
#include "project/shared_pictures.h"

#include <filesystem>

#include "models/model_description.h"
#include "project/texture_files.h"

namespace korvane {

SharedBitmap SharedPictures::Load(const std::string& filename, int64_t stamp,
                                  const TModeloPart& section) {
  std::error_code ec;
  std::string real = std::filesystem::weakly_canonical(filename, ec).string();
  if (ec) real = filename;
  Entry& entry = entries_[{real, stamp, section.Has(TModeloPart::Masked)}];
  if (!entry.Picture && entry.Error.empty()) {
    try {
      entry.Picture = SharedBitmap(LoadTextureImage(filename, section));
    } catch (const std::exception& e) {
      entry.Error = e.what();
      // An entry with neither picture nor error counts as untried, so the error text must not stay
      // empty.
      if (entry.Error.empty()) entry.Error = "The texture file \"" + filename + "\" cannot be read";
    }
  }
  if (!entry.Error.empty()) throw ImageError(entry.Error);
  return entry.Picture;
}

}  // namespace korvane
