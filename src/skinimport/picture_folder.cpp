#include "skinimport/picture_folder.h"

#include <cstdio>
#include <filesystem>

#include "image/image_io.h"
#include "platform/files.h"
#include "platform/random.h"
#include "skinimport/skin_package.h"
#include "util/parallel.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string TemporaryName(const fs::path& folder) {
  const Guid g = NewGuid();
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x", g[0], g[1], g[2], g[3]);
  // The folder must come without a trailing separator, as ImportSkinPackage passes it, or the
  // result would lie inside it: "a/b" gives "a/b.partial-" plus eight hex digits.
  return folder.string() + ".partial-" + suffix;
}

}  // namespace

void WritePictureFolder(const std::string& target,
                        const std::vector<std::pair<std::string, const Bitmap*>>& pictures) {
  fs::path folder = fs::path(target).lexically_normal();
  std::error_code ec;
  // A link to a folder stands for that folder: the pictures go into it, and the link stays.
  if (fs::is_symlink(folder, ec) && fs::is_directory(folder, ec)) {
    const fs::path real = fs::canonical(folder, ec);
    if (!ec) folder = real;
  }
  if (fs::exists(folder, ec)) {
    if (!fs::is_directory(folder, ec))
      throw SkinImportError("\"" + folder.string() + "\" exists and is not a folder.");
    if (!fs::is_empty(folder, ec))
      throw SkinImportError("The folder \"" + folder.string() +
                            "\" is not empty. Choose a new or an empty folder.");
  }
  const fs::path temporary = TemporaryName(folder);
  try {
    fs::create_directories(temporary);
    // Working pictures of a new project: compressed quickly, several at once, and flushed to
    // the disk together before the folder takes its name.
    files::DurableWrites writes;
    ParallelFor(pictures.size(), [&](size_t i) {
      const auto& [name, picture] = pictures[i];
      writes.Write((temporary / name).string(), EncodePng(*picture, PngEffort::Fast),
                   files::Links::Replace);
    });
    writes.Sync();
    files::RenameDurably(temporary.string(), folder.string());  // replaces an empty folder
  } catch (const fs::filesystem_error& e) {
    fs::remove_all(temporary, ec);
    // The system's reason, without the library's wording and the temporary name.
    throw SkinImportError("The pictures cannot be written into \"" + folder.string() +
                          "\": " + e.code().message() + ".");
  } catch (const std::exception& e) {
    fs::remove_all(temporary, ec);
    throw SkinImportError("The pictures cannot be written into \"" + folder.string() +
                          "\": " + e.what());
  }
}

}  // namespace korvane
