/*
 * Opens the package that the first part of an object path names, from the asking package's folder,
 * and returns null when the name is unsuitable, no file matches or the package cannot be read.
 */
#include "unrealpackage/ut_package_resolver.h"

#include "platform/files.h"
#include "unrealpackage/ut_package.h"

namespace korvane {

std::unique_ptr<TUTPackage> TUTSiblingPackageResolver::OpenRelated(
    const TUTPackage& from, const std::string& packagePath) const {
  const std::string name = packagePath.substr(0, packagePath.find('.'));
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos || name.find('\0') != std::string::npos)
    return nullptr;
  const std::string path = files::ExtractFilePath(from.FileName());
  const std::string folder = path.empty() ? std::string(".") : path;
  std::optional<std::string> file =
      files::ResolveInFolder(folder, files::ChangeFileExt(name, ".u"));
  if (!file || !files::FileExists(*file)) return nullptr;
  try {
    auto related = std::make_unique<TUTPackage>(*file, from.Game());
    // Sharing the resolver lets a search go on from the opened package into further ones.
    related->Resolver = from.Resolver;
    return related;
  } catch (const EUTPackageError&) {
    return nullptr;
  }
}

}  // namespace korvane
