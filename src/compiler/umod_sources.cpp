/*
 * Reads the files a project wants packed as its UMOD read-me and logo. Both readers share one path
 * check and size-limited read, then test the content themselves: the read-me by its extension and
 * the absence of 0 bytes, the bitmap by decoding it. StoredUmodPath works the other way, turning a
 * chosen file into the text the project keeps, with the same canonical form and the same inside
 * test.
 */
#include "compiler/umod_sources.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "image/image_io.h"
#include "platform/files.h"
#include "util/strings.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// Follows links and resolves ".." as far as the path exists, so a link is judged by its target. On
// an error the path is normalised as text alone.
fs::path Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path(path).lexically_normal() : p;
}

// Compares whole path components, so "/a/proj2" is not inside "/a/proj". Something must remain
// after the folder's components, so the folder is not inside itself.
bool IsInside(const fs::path& path, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && at != path.end();
}

UmodSource ReadChecked(const std::string& what, const std::string& stored,
                       const std::string& projectFolder, const std::set<std::string>& chosen,
                       uint64_t maxBytes) {
  std::string path = files::ToNativeSeparators(stored);
  // A relative path starts at the project's folder, not at the process's working directory.
  if (!path.empty() && path[0] != '/') path = files::JoinPath(projectFolder, path);
  path = files::ResolvePath(path);
  const fs::path real = Canonical(path);
  bool allowed = IsInside(real, Canonical(projectFolder));
  for (const std::string& c : chosen) allowed = allowed || Canonical(c) == real;
  if (!allowed)
    throw std::runtime_error(
        "The UMOD " + what + " \"" + stored + "\" is not inside the project's folder (" +
        files::ExcludeTrailingSeparator(projectFolder) +
        "). Only files there, or files chosen with the field's browse button, are packed.");
  // Tested after the folder rule, so a path outside gets the same message whether or not the file
  // exists.
  if (!files::FileExists(path))
    throw std::runtime_error("The UMOD " + what + " \"" + path + "\" does not exist.");
  std::vector<uint8_t> data;
  try {
    data = files::ReadFileBytes(path, maxBytes);
  } catch (const FileError& e) {
    throw std::runtime_error("The UMOD " + what + " \"" + path +
                             "\" cannot be packed: " + e.what());
  }
  return {real.string(), std::move(data)};
}

}  // namespace

UmodSource ReadUmodReadme(const std::string& stored, const std::string& projectFolder,
                          const std::set<std::string>& chosen) {
  const std::string ext = LowerCase(files::ExtractFileExt(stored));
  if (ext != ".txt" && ext != ".htm" && ext != ".html")
    throw std::runtime_error("The UMOD read-me \"" + stored +
                             "\" is not a text file (.txt, .htm or .html).");
  UmodSource source = ReadChecked("read-me", stored, projectFolder, chosen, kMaxUmodReadmeBytes);
  if (std::find(source.Data.begin(), source.Data.end(), 0) != source.Data.end())
    throw std::runtime_error("The UMOD read-me \"" + source.Path +
                             "\" is not a text file: it holds binary data.");
  return source;
}

UmodSource ReadUmodBitmap(const std::string& stored, const std::string& projectFolder,
                          const std::set<std::string>& chosen) {
  UmodSource source = ReadChecked("bitmap", stored, projectFolder, chosen, kMaxUmodBitmapBytes);
  try {
    // The decoded picture is dropped; decoding is just the test, and the file's own bytes are
    // returned.
    DecodeImage(source.Data, ImageFormat::Bmp);
  } catch (const std::exception& e) {
    throw std::runtime_error("The UMOD bitmap \"" + source.Path +
                             "\" is not a BMP picture: " + e.what());
  }
  return source;
}

std::string StoredUmodPath(const std::string& chosen, const std::string& projectFolder) {
  const fs::path real = Canonical(chosen), folder = Canonical(projectFolder);
  if (!IsInside(real, folder)) return chosen;
  // With the folder "/p", "/p/art/logo.bmp" is stored as "art/logo.bmp".
  return real.lexically_relative(folder).string();
}

}  // namespace korvane
