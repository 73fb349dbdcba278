/*
 * Finds the skin packages inside an archive and reads one of them, with its INT file, into memory.
 * When no member is given, ReadArchivedSkinPackage takes the list from ArchivedSkinPackages and
 * goes on only if it holds exactly one. It then looks for the INT file, by name first and by
 * content second, and hands the package's bytes and the parsed lines to ReadSkinPackageBytes.
 */
#include "skinimport/archived_skin_package.h"

#include "platform/files.h"
#include "skinimport/skin_archive.h"
#include "util/strings.h"

namespace korvane {

namespace {

bool IsIntMember(const ArchiveMember& m) {
  // The installer's own manifest describes the archive, not a skin.
  return EndsWithText(m.BareName, ".int") && !SameText(m.BareName, "Manifest.int");
}

std::vector<IntObject> IntLinesOf(const SkinArchive& archive, const ArchiveMember& m) {
  return ParseIntTextures(DecodeIntText(archive.Read(m, kMaxIntFileSize)));
}

// One matching line is enough. A line whose Name had no dot has an empty Package and so never
// matches a package that has a name.
bool NamesPackage(const std::vector<IntObject>& lines, const std::string& package) {
  for (const IntObject& o : lines)
    if (SameText(o.Package, package)) return true;
  return false;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::vector<std::string> ArchivedSkinPackages(const SkinArchive& archive) {
  // All INT files are parsed before any package is judged, since a .u member may stand before the
  // INT file that names it.
  std::vector<std::vector<IntObject>> ints;
  for (const ArchiveMember& m : archive.Members()) {
    if (!IsIntMember(m)) continue;
    try {
      ints.push_back(IntLinesOf(archive, m));
    } catch (const std::exception&) {
      // An unreadable INT file names nothing; reading the package says why when it is chosen.
    }
  }
  std::vector<std::string> out;
  for (const ArchiveMember& m : archive.Members()) {
    const std::string base = files::ChangeFileExt(m.BareName, "");
    if (EndsWithText(m.BareName, ".utx")) {
      out.push_back(m.Name);
    } else if (EndsWithText(m.BareName, ".u")) {
      // A name such as "SoldierSkins.u" passes by itself; "Foo.u" passes only if some INT file has
      // a texture line such as Name=Foo.Face.
      bool named = LowerCase(base).find("skins") != std::string::npos;
      for (const auto& lines : ints) named = named || NamesPackage(lines, base);
      if (named) out.push_back(m.Name);
    }
  }
  return out;
}

SkinPackage ReadArchivedSkinPackage(const std::string& archivePath, const std::string& member) {
  try {
    SkinArchive archive(archivePath);
    std::string chosen = member;
    if (chosen.empty()) {
      const std::vector<std::string> packages = ArchivedSkinPackages(archive);
      if (packages.empty())
        throw SkinImportError("The archive \"" + archivePath + "\" holds no skin package.");
      if (packages.size() > 1)
        throw SkinImportError("The archive \"" + archivePath + "\" holds several skin packages: " +
                              Listed(packages) + ". Choose one.");
      chosen = packages.front();
    }
    const ArchiveMember* package = nullptr;
    // The match is exact, case included, once the separators of chosen are the native ones. There
    // is no break, so of several members with the same name the last is taken.
    for (const ArchiveMember& m : archive.Members())
      if (m.Name == files::ToNativeSeparators(chosen)) package = &m;
    if (!package)
      throw SkinImportError("The archive \"" + archivePath + "\" holds no file \"" + chosen +
                            "\".");
    const std::string name = files::ChangeFileExt(package->BareName, "");

    // Its own INT file first, else any that names its textures.
    const ArchiveMember* intMember = archive.Find(name + ".int");
    std::vector<IntObject> lines;
    if (intMember) {
      lines = IntLinesOf(archive, *intMember);
    } else {
      for (const ArchiveMember& m : archive.Members()) {
        if (!IsIntMember(m)) continue;
        // Unlike in the listing above, an INT file that fails to read is not passed over here: the
        // exception leaves the loop and ends the whole call.
        std::vector<IntObject> candidate = IntLinesOf(archive, m);
        if (!NamesPackage(candidate, name)) continue;
        // Set only on a match, so a null intMember after the loop means that no INT file names the
        // package.
        intMember = &m;
        lines = std::move(candidate);
        break;
      }
    }
    if (!intMember)
      throw SkinImportError("The archive \"" + archivePath +
                            "\" holds no INT file for the package \"" + name + "\".");
    return ReadSkinPackageBytes(archivePath + ":" + package->Name, package->BareName,
                                archive.Read(*package, kMaxArchivedPackageSize),
                                archivePath + ":" + intMember->Name, std::move(lines));
  } catch (const SkinImportError&) {
    // Passed on as it is, so the messages built above reach the caller unchanged.
    throw;
  } catch (const std::exception& e) {
    // The archive or an INT file inside it cannot be read: the reader names which.
    throw SkinImportError(e.what());
  }
}

}  // namespace korvane
