// One decoded picture for all the textures of a project that name the same file: within one
// pass over the project (loading it, a refresh), a file is read once per way its sections
// convert it, and the textures share the result until one of them is changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "image/shared_bitmap.h"

namespace korvane {

class TModeloPart;

class SharedPictures {
 public:
  // The file's picture converted for the section, as LoadTextureImage reads it; stamp is the
  // file's modification stamp, taken by the caller. Throws ImageError as LoadTextureImage
  // does; a file that could not be read is not tried again for the same stamp.
  SharedBitmap Load(const std::string& filename, int64_t stamp, const TModeloPart& section);

 private:
  struct Entry {
    SharedBitmap Picture;
    std::string Error;
  };
  // The file's real path (links and "." resolved), its stamp and whether it stays paletted.
  std::map<std::tuple<std::string, int64_t, bool>, Entry> entries_;
};

}  // namespace korvane
