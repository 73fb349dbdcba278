// A folder of pictures written whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

// Writes each (file name, picture) as PNG (quickly compressed) into folder, which must not exist or
// be an empty folder: everything goes into a temporary folder beside it that is renamed to folder
// when complete, and removed on any failure. Throws SkinImportError with the reason.
void WritePictureFolder(const std::string& folder,
                        const std::vector<std::pair<std::string, const Bitmap*>>& pictures);

}  // namespace korvane
