/*
 * Turns a compiled package, from disk or memory, into pictures with their names, groups and
 * palette references, and joins them with the lines of its INT file. Both entry points fill in the
 * name first, then share ReadTextures and differ only in how the package is opened.
 * TakeIntPackageGroup runs last because it compares the INT lines with the textures already read,
 * and may narrow the result to one group and rename it. Failures of single textures are gathered
 * so that one error can list them together, while a failure of the package itself ends the reading
 * at once.
 */
#include "skinimport/skin_package.h"

#include "platform/files.h"
#include "skinimport/chain_picture.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_decode.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/strings.h"

namespace korvane {

namespace {

std::string Path(const TUTExportTableObjectData& entry) {
  const std::string group = entry.GetPackagePath();
  return group.empty() ? entry.GetObjectName() : group + "." + entry.GetObjectName();
}

// Why the texture gives no picture, or nothing when it gives one.
std::string TakePicture(TUTObjectClassTexture& texture, PackageTexture& out) {
  // The compressed chain is preferred only when its first level was decoded; otherwise the plain
  // first level is tried, so the "not decoded" message below always speaks of a plain level.
  const bool compressed =
      texture.CompressedMipCount() > 0 && texture.GetCompressedMipLevel(0)->Decoded;
  const UTMipLevel* level = compressed               ? texture.GetCompressedMipLevel(0)
                            : texture.MipCount() > 0 ? texture.GetMipLevel(0)
                                                     : nullptr;
  if (!level) return "it holds no mip levels";
  if (!level->Decoded)
    return level->DataSize == 0
               ? "its first mip level holds no pixels"
               : "its pixel format " + std::to_string(level->Format) + " is not decoded";
  // A masked chain's holes live in its alpha; the project keeps them as index 0, the other
  // pixels in the texture's own palette.
  const Bitmap* palettized = texture.MipCount() > 0 ? texture.GetMip(0) : nullptr;
  // A compressed picture goes back to palette indices only if the plain chain has a paletted level
  // to lend its colours; without one the holes are applied to the picture as it is.
  out.Picture =
      !compressed ? *texture.GetMip(0)
      : palettized && palettized->IsPaletted()
          ? MaskedChainPicture(*texture.GetCompressedMip(0), level->Alpha, palettized->Colors())
          : PictureWithHoles(*texture.GetCompressedMip(0), level->Alpha);
  out.FromCompressedChain = compressed;
  out.PaletteRef = texture.PaletteRef;
  out.MipCount = texture.MipCount();
  return {};
}

}  // namespace

std::string FindIntFile(const std::string& utx, const std::string& gameFolder) {
  const std::string name = files::ChangeFileExt(files::ExtractFileName(utx), ".int");
  auto inSystemOf = [&](const std::string& folder) -> std::string {
    if (folder.empty()) return {};
    auto system = files::ResolveInFolder(files::ExcludeTrailingSeparator(folder), "System");
    if (!system) return {};
    auto found = files::ResolveInFolder(*system, name);
    return found ? *found : std::string();
  };
  // For "game/Textures/Foo.utx" this tries "Foo.int" in "game/Textures", then in "game/System",
  // then in the System folder of gameFolder. A bare file name has no folder: "." is searched, the
  // middle step finds nothing, and gameFolder is next.
  const std::string folder = files::ExcludeTrailingSeparator(files::ExtractFilePath(utx));
  if (auto beside = files::ResolveInFolder(folder.empty() ? "." : folder, name)) return *beside;
  if (std::string found = inSystemOf(files::ExtractFilePath(folder)); !found.empty()) return found;
  return inSystemOf(gameFolder);
}

namespace {

// The package's textures into out, once open reads the package. Throws SkinImportError.
template <typename Open>
void ReadTextures(SkinPackage& out, const std::string& shown, Open open) {
  RegisterReaderClasses();
  std::vector<std::string> unreadable;
  try {
    TUTPackage package;
    open(package);
    out.PackageFlags = package.PackageFlags();
    // Sized for the whole export table, with empty strings for exports that are not palettes, so
    // that a palette reference can be turned into an index directly: reference 3 is element 2.
    out.PaletteNames.resize(static_cast<size_t>(package.ExportCount()));
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData& entry = *package.GetExport(i);
      const std::string className = entry.GetClassName();
      if (SameText(className, "Palette"))
        out.PaletteNames[static_cast<size_t>(i)] = entry.GetObjectName();
      if (!SameText(className, "Texture")) continue;
      auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry.GetInstance());
      if (!texture) continue;
      PackageTexture t;
      t.Name = entry.GetObjectName();
      t.Group = entry.GetPackagePath();
      std::string problem;
      // The inner try keeps a damaged texture from ending the loop: its message is stored, the
      // object is still released, and the next export is read.
      try {
        texture->ReadObject(true);
        problem = TakePicture(*texture, t);
      } catch (const std::exception& e) {
        problem = e.what();
      }
      texture->ReleaseObject();
      if (!problem.empty())
        unreadable.push_back(Path(entry) + ": " + problem);
      else
        out.Textures.push_back(std::move(t));
    }
    package.CloseStream();
  } catch (const std::exception& e) {
    throw SkinImportError("The package \"" + shown + "\" cannot be read: " + e.what());
  }
  if (!unreadable.empty()) {
    std::string list;
    for (const auto& u : unreadable) list += "\r\n" + u;
    throw SkinImportError("These textures of the package \"" + shown + "\" cannot be read:" + list);
  }
  if (out.Textures.empty())
    throw SkinImportError("The package \"" + shown + "\" holds no textures.");
}

// A script package may hold a skin package as a group of its own (the game loads it so): when
// the INT file names that group rather than the file, the group is the skin package.
void TakeIntPackageGroup(SkinPackage& out) {
  // Does nothing when there are no INT lines or when at least one names the package itself.
  // Otherwise the first line's package name decides which group is looked for.
  if (out.IntTextures.empty()) return;
  for (const IntObject& o : out.IntTextures)
    if (SameText(o.Package, out.Name)) return;
  const std::string& named = out.IntTextures.front().Package;
  auto inGroup = [&](const PackageTexture& t) {
    // Only the outermost group counts: "Foo.Bar" gives "Foo", and a group without a dot is
    // compared whole, since find then returns npos.
    return SameText(t.Group.substr(0, t.Group.find('.')), named);
  };
  std::vector<PackageTexture> kept;
  for (PackageTexture& t : out.Textures)
    if (inGroup(t)) kept.push_back(std::move(t));
  // No texture lies in the named group, so the package keeps its name and textures. Nothing was
  // moved out of it in this case.
  if (kept.empty()) return;
  // The name is taken from the package's own group, which may differ in case from the INT file's
  // spelling.
  out.Name = kept.front().Group.substr(0, kept.front().Group.find('.'));
  out.Textures = std::move(kept);
}

}  // namespace

SkinPackage ReadSkinPackage(const std::string& utx, const std::string& intFile) {
  SkinPackage out;
  out.Utx = utx;
  out.Int = intFile;
  out.Name = files::ChangeFileExt(files::ExtractFileName(utx), "");
  // The textures are read before the INT file, so a package that cannot be read is reported first.
  ReadTextures(out, utx, [&](TUTPackage& package) { package.Open(utx); });
  if (!intFile.empty()) {
    try {
      out.IntTextures = ReadIntTextures(intFile);
    } catch (const std::exception& e) {
      throw SkinImportError(e.what());
    }
  }
  TakeIntPackageGroup(out);
  return out;
}

SkinPackage ReadSkinPackageBytes(const std::string& shownUtx, const std::string& fileName,
                                 std::vector<uint8_t> bytes, const std::string& shownInt,
                                 std::vector<IntObject> intTextures) {
  SkinPackage out;
  out.Utx = shownUtx;
  out.Int = shownInt;
  out.Name = files::ChangeFileExt(files::ExtractFileName(fileName), "");
  ReadTextures(out, shownUtx,
               [&](TUTPackage& package) { package.OpenMemory(fileName, std::move(bytes)); });
  out.IntTextures = std::move(intTextures);
  TakeIntPackageGroup(out);
  return out;
}

}  // namespace korvane
