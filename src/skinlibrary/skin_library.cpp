/*
 * Builds a SkinLibrary from an installed game folder or from a list of archives. Both paths run
 * the same way: INT texture lines are gathered into an IntLines, packages that no line names are
 * added where they look like skins, each package is located and its texture names read, and
 * GroupSkins turns the result into skins. Reading order matters, because the first line naming an
 * object wins. A file, archive or package that cannot be read becomes a note or that package's
 * Problem, and the rest is still read.
 */
#include "skinlibrary/skin_library.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/files.h"
#include "skinimport/skin_archive.h"
#include "unrealpackage/ut_package.h"
#include "util/strings.h"

namespace korvane {

namespace {

// The INT lines of many files, each object once (the first file naming it wins, as the game
// finds it first), gathered per package in first-seen order.
class IntLines {
 public:
  // Duplicates are told by package and object name together, in lower case. The INT file kept for
  // a package is the one whose line first brought it in; lines from later files join the same
  // entry without changing it.
  void Add(const std::vector<IntObject>& lines, const std::string& intFile, bool inArchive) {
    for (const IntObject& o : lines) {
      if (o.Package.empty() || !seen_.insert(LowerCase(o.Package + "." + o.Name)).second) continue;
      const std::string key = LowerCase(o.Package);
      // packages_.size() is the position a new package is about to take. The first package gets 0;
      // a second line of it finds the entry already there, added is false, and the line goes to
      // packages_[0] again.
      auto [it, added] = index_.try_emplace(key, packages_.size());
      if (added) {
        PackageContents p;
        p.Name = o.Package;
        p.Location.IntFile = intFile;
        p.Location.IntInArchive = inArchive;
        packages_.push_back(std::move(p));
      }
      packages_[it->second].Lines.push_back(o);
    }
  }
  // Knows just the packages that came through Add. Those that callers push straight into
  // Packages() are not in index_.
  bool Names(const std::string& package) const { return index_.count(LowerCase(package)) > 0; }
  // Callers may append to this list, but index_ holds positions in it, so removing or reordering
  // entries before a further Add would send lines to the wrong package.
  std::vector<PackageContents>& Packages() { return packages_; }

 private:
  std::set<std::string> seen_;
  std::map<std::string, size_t> index_;
  std::vector<PackageContents> packages_;
};

// The word may stand anywhere in the name, in any case: "SoldierSkins" and "skinspack" both pass.
bool IsSkinPackageName(const std::string& name) {
  return LowerCase(name).find("skins") != std::string::npos;
}

// Reads the package's texture names into p, or says why they cannot be read.
template <typename OpenFunction>
void ReadTextures(PackageContents& p, OpenFunction open) {
  // The opened package lives only inside this block; just its names are kept. An exception from
  // open lands here too, so the package stays listed with its INT lines and a Problem.
  try {
    TUTPackage package;
    open(package);
    p.Textures = PackageTextureNames(package);
  } catch (const std::exception& e) {
    p.Problem = "package unreadable: " + std::string(e.what());
  }
}

// Bare lower-case file name without extension -> path, for the files of folder ending with suffix.
void IndexFolder(const std::string& folder, const char* suffix,
                 std::map<std::string, std::string>& index) {
  std::vector<std::string> names = files::ScanFolder(folder, suffix);
  // "Foo.utx" and "foo.utx" share the key "foo" and try_emplace keeps the first. Sorting makes
  // that "Foo.utx" whatever order the scan gives.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    index.try_emplace(LowerCase(files::ChangeFileExt(n, "")), files::JoinPath(folder, n));
}

// A plain file of that name counts as no folder.
std::optional<std::string> SubFolder(const std::string& folder, const char* name) {
  auto found = files::ResolveInFolder(folder, name);
  if (found && files::DirectoryExists(*found)) return found;
  return std::nullopt;
}

void ReadIntFolder(const std::string& folder, IntLines& lines, std::vector<std::string>& notes) {
  std::vector<std::string> names = files::ScanFolder(folder, ".int");
  // The order decides which file's line for an object is kept, so it must not depend on the scan.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
  for (const std::string& n : names) {
    const std::string path = files::JoinPath(folder, n);
    // A file that fails to read throws before Add is entered, so none of its lines are taken, and
    // the next file is still read.
    try {
      lines.Add(ReadIntTextures(path), path, false);
    } catch (const std::exception& e) {
      notes.push_back(e.what());
    }
  }
}

// An exception that leaves here costs the whole archive: packages reach out only in the last
// statement. Notes pushed before it remain.
void ReadArchive(const std::string& path, std::vector<PackageContents>& out,
                 std::vector<std::string>& notes) {
  SkinArchive archive(path);
  for (const std::string& r : archive.Refused())
    notes.push_back("\"" + path + "\": entry refused: " + r);
  // All INT members are read before any package member is looked at, since the second pass has to
  // know every package the lines name.
  IntLines lines;
  for (const ArchiveMember& m : archive.Members()) {
    // The installer's own manifest describes the archive, not a skin.
    if (!EndsWithText(m.BareName, ".int") || SameText(m.BareName, "Manifest.int")) continue;
    try {
      lines.Add(ParseIntTextures(DecodeIntText(archive.Read(m, kMaxIntFileSize))), m.Name, true);
    } catch (const std::exception& e) {
      notes.push_back(e.what());
    }
  }
  std::vector<PackageContents>& packages = lines.Packages();
  for (const ArchiveMember& m : archive.Members()) {
    const std::string base = files::ChangeFileExt(m.BareName, "");
    const bool utx = EndsWithText(m.BareName, ".utx");
    if (!utx && !EndsWithText(m.BareName, ".u")) continue;
    // An unnamed .utx is taken whatever it is called, but a .u, which may hold only code, needs a
    // skin-like name: "Foo.utx" and "FooSkins.u" are listed, "Foo.u" is not.
    if (!lines.Names(base) && (utx || IsSkinPackageName(base))) {
      PackageContents p;
      p.Name = base;
      packages.push_back(std::move(p));
    }
  }
  for (PackageContents& p : packages) {
    p.Location.File = path;
    // The .u member is looked for only when there is no .utx of that name.
    const ArchiveMember* member = archive.Find(p.Name + ".utx");
    if (!member) member = archive.Find(p.Name + ".u");
    if (!member) {
      p.Problem = "package not in the archive";
      continue;
    }
    p.Location.Member = member->Name;
    // The member is read inside the callback, so a failing read is caught by ReadTextures and
    // spoils this package, not the archive.
    ReadTextures(p, [&](TUTPackage& package) {
      package.OpenMemory(member->BareName, archive.Read(*member, kMaxArchivedPackageSize));
    });
  }
  out.insert(out.end(), packages.begin(), packages.end());
}

}  // namespace

std::vector<std::string> PackageTextureNames(const TUTPackage& package) {
  std::vector<std::string> names;
  for (const auto& e : package.Exports()) {
    // The class name itself is compared, so exports of classes derived from Texture are left out.
    if (!SameText(e->GetClassName(), "Texture")) continue;
    const std::string group = e->GetPackagePath();
    names.push_back(group.empty() ? e->GetObjectName() : group + "." + e->GetObjectName());
  }
  return names;
}

SkinLibrary ReadGameSkins(const std::string& gameFolder, const ModelCatalogue& catalogue) {
  SkinLibrary library;
  if (gameFolder.empty() || !files::DirectoryExists(gameFolder)) {
    library.Notes.push_back(gameFolder.empty()
                                ? "No game folder is configured."
                                : "The game folder \"" + gameFolder + "\" does not exist.");
    return library;
  }
  IntLines lines;
  // Without a System folder the reading goes on: SystemLocalized and Textures can still give
  // skins.
  const auto system = SubFolder(gameFolder, "System");
  if (system)
    ReadIntFolder(*system, lines, library.Notes);
  else
    library.Notes.push_back("The game folder \"" + gameFolder + "\" has no System folder.");
  // The 469 patch keeps translated and updated INT files apart, one folder per language.
  if (const auto localized = SubFolder(gameFolder, "SystemLocalized")) {
    // Read after System, so for an object named in both places the line from System stays.
    ReadIntFolder(*localized, lines, library.Notes);
    std::vector<std::string> languages = files::ScanSubfolders(*localized);
    std::sort(languages.begin(), languages.end());
    for (const std::string& language : languages)
      ReadIntFolder(files::JoinPath(*localized, language), lines, library.Notes);
  }

  // The game looks for a package in System before Textures.
  std::map<std::string, std::string> packageFiles, textureFiles;
  if (system) IndexFolder(*system, ".u", packageFiles);
  if (const auto textures = SubFolder(gameFolder, "Textures"))
    IndexFolder(*textures, ".utx", textureFiles);
  // try_emplace leaves an existing entry alone: with "FooSkins.u" in System and "FooSkins.utx" in
  // Textures, the first is opened.
  for (const auto& [name, path] : textureFiles) packageFiles.try_emplace(name, path);

  std::vector<PackageContents>& packages = lines.Packages();
  // Goes over textureFiles, not packageFiles, so a .u in System that no INT line names is not
  // listed. The name is taken from the path because the map's key has lost its capitals.
  for (const auto& [name, path] : textureFiles)
    if (!lines.Names(name) && IsSkinPackageName(name)) {
      PackageContents p;
      p.Name = files::ChangeFileExt(files::ExtractFileName(path), "");
      packages.push_back(std::move(p));
    }
  for (PackageContents& p : packages) {
    auto file = packageFiles.find(LowerCase(p.Name));
    if (file == packageFiles.end()) {
      p.Problem = "package not found";
      continue;
    }
    p.Location.File = file->second;
    ReadTextures(p, [&](TUTPackage& package) { package.Open(file->second); });
  }
  library.Skins = GroupSkins(packages, catalogue);
  return library;
}

SkinLibrary ReadArchiveSkins(const std::vector<std::string>& archives,
                             const ModelCatalogue& catalogue) {
  SkinLibrary library;
  std::vector<PackageContents> packages;
  for (const std::string& path : archives) {
    try {
      ReadArchive(path, packages, library.Notes);
    } catch (const std::exception& e) {
      library.Notes.push_back(e.what());
    }
  }
  // Grouped once, after the last archive, so GroupSkins sees the packages of all archives
  // together.
  library.Skins = GroupSkins(packages, catalogue);
  return library;
}

}  // namespace korvane
