#include "models/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "models/model_extension_file.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "util/strings.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// A model extension is a few kilobytes of text; a larger file is not one.
constexpr uint64_t kMaxModelFileBytes = uint64_t{16} << 20;
// Folder nesting below the model folder that the scan follows.
constexpr int kMaxFolderDepth = 32;
// One fixed name per program folder: ExtractModelFile writes it and StoreModelFile reads it back
// without being handed a path, so a second extraction replaces the first.
constexpr const char* kTemporaryName = "temp$$$.kvre";

bool IsModelExtension(const fs::path& path) {
  std::string ext = LowerCase(files::ExtractFileExt(path.filename().string()));
  return ext == ".kvre" || ext == ".kvrez";
}

bool IsLoose(const std::string& path) {
  return SameText(files::ExtractFileExt(path), ".kvre");
}

// For "CustomModels/Robot.kvrez" this gives "Robot.kvre". The entry is looked up by the archive's
// present name, so an archive renamed on disk no longer matches its entry.
std::string ArchiveEntryName(const std::string& archive) {
  return files::ChangeFileExt(files::ExtractFileName(archive), "") + ".kvre";
}

std::string ProgramFolderOf(const std::string& programFolder) {
  return files::IncludeTrailingSeparator(files::ToNativeSeparators(programFolder));
}

// The error_code overload makes an entry whose type cannot be read count as no file, instead of
// throwing out of the scan.
bool IsRegularFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec);
}

// A folder's entries in the order Windows lists them on NTFS (names compared after upper-casing),
// so the first-wins rule for prefixes picks the same file on every machine.
std::vector<fs::directory_entry> WindowsOrder(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              const std::string x = a.path().filename().string(), y = b.path().filename().string();
              const std::string ux = UpperCase(x), uy = UpperCase(y);
              return ux != uy ? ux < uy : x < y;
            });
  return entries;
}

// Whether path lies in one of the folders (all canonical).
bool IsInside(const fs::path& path, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    if (root.empty() || path.empty()) continue;
    // Compares whole path components, not characters: "/a/bc" is not inside "/a/b", though the
    // text begins alike. The root itself counts as inside.
    auto [end, at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (end == root.end()) return true;
  }
  return false;
}

// Folder links are followed only while they stay inside roots: a link to "/" would otherwise
// make the scan walk the whole file system.
void ScanModelFolder(const fs::path& folder, int depth, const std::vector<fs::path>& roots,
                     std::set<fs::path>& visited, std::vector<std::string>& list) {
  std::error_code ec;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec || !visited.insert(canonical).second) return;  // a link back into the tree
  for (const fs::directory_entry& entry : WindowsOrder(folder)) {
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      std::error_code linkError;
      // When the link's target cannot be resolved, canonical returns an empty path, which IsInside
      // refuses, so broken links are skipped too.
      if (entry.is_symlink(linkError) && !IsInside(fs::canonical(entry.path(), linkError), roots))
        continue;
      // The model folder is depth 0, so folders down to depth 32 are scanned and deeper ones are
      // left out without a note.
      if (depth < kMaxFolderDepth) ScanModelFolder(entry.path(), depth + 1, roots, visited, list);
    } else if (IsModelExtension(entry.path()) && IsRegularFile(entry)) {
      list.push_back(entry.path().string());
    }
  }
}

// Deletes the temporary file when the read of an archive ends, however it ends.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(std::string path) : path_(std::move(path)) {}
  ~TemporaryFileGuard() { files::DeleteFile(path_); }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

 private:
  std::string path_;
};

// Finds name in the folder that holds file, and gives nullopt unless both the folder and the
// resulting file exist. Callers can therefore treat a missing companion file as nothing to do.
std::optional<std::string> ResolveBeside(const std::string& file, const std::string& name) {
  std::string folder = files::ExtractFilePath(file);
  if (folder.empty() || !files::DirectoryExists(folder)) return std::nullopt;
  auto path = files::ResolveInFolder(folder, name);
  if (path && files::FileExists(*path)) return path;
  return std::nullopt;
}

// The mesh file of the same base name is dropped together with the 3DFile key.
void DeleteMeshFile(const std::string& modelFile) {
  std::string name = files::ChangeFileExt(files::ExtractFileName(modelFile), ".kvrm");
  if (auto mesh = ResolveBeside(modelFile, name)) files::DeleteFile(*mesh);
}

// Letter case is ignored: a section called "MODEL" is left as it is, and UpdateArchive then does
// not touch the archive at all.
bool NeedsRewrite(const TModelo& model) {
  return LowerCase(model.ModelSectionName()) != "model";
}

// Update mode on a loose file: rewrite it when its model section is not "Model", then pack it
// with its wire bitmaps into the archive of the same base name.
void UpdateLooseFile(TModelo& model, const std::string& path) {
  std::string section = model.ModelSectionName();
  if (NeedsRewrite(model)) {
    WriteModelExtensionFile(model, path);
    DeleteMeshFile(path);
    section = "Model";
    // The rewritten file has a section of the new name, so the old reference would no longer find
    // it. This is set before packing so that it also holds if packing throws.
    model.FileRef = path + "|" + section;
  }
  std::vector<std::string> packed{path};
  // Several parts can lead to the same wire bitmap, and the set keeps a file from being packed
  // twice. It starts with the model file itself.
  std::set<std::string> seen{path};
  for (const auto& entry : model.Parts) {
    auto wire = ResolveBeside(path, WireBitmapName(path, entry.Part->SectionNumber()));
    if (wire && seen.insert(*wire).second) packed.push_back(*wire);
  }
  // The model's own mesh file goes with it.
  if (!model.MeshFile.empty())
    if (auto mesh = ResolveBeside(path, files::ExtractFileName(model.MeshFile));
        mesh && seen.insert(*mesh).second)
      packed.push_back(*mesh);
  std::string archive = files::ChangeFileExt(path, ".kvrez");
  if (files::FileExists(archive)) {
    // An archive already there keeps its other entries; the packed files are added or
    // refreshed.
    for (const auto& file : packed)
      zip::PutEntry(archive, files::ExtractFileName(file),
                    files::ReadFileBytes(file, kMaxModelFileBytes * 4));
    // The loose files go only after each of them has been put into the archive; if one PutEntry
    // throws, none has been deleted yet.
    for (const auto& file : packed) files::DeleteFile(file);
  } else {
    zip::PackFiles(archive, packed, true);
  }
  model.FileRef = archive + "|" + section;
}

// Update mode on an archive whose model section is not "Model": the rewrite goes back into
// the archive.
void UpdateArchive(TModelo& model, const std::string& archive, const std::string& programFolder) {
  if (!NeedsRewrite(model)) return;
  std::string temp = TemporaryModelFile(programFolder);
  // Set up before the write, so that a write or store that throws still leaves no temporary file
  // behind.
  TemporaryFileGuard guard(temp);
  WriteModelExtensionFile(model, temp, files::Links::Replace);
  // Takes its input from the temporary file just written, so the two calls cannot change places.
  StoreModelFile(archive, programFolder);
  DeleteMeshFile(archive);
  model.FileRef = archive + "|Model";
}

}  // namespace

TModelo* ModelCatalogue::FindByPrefix(std::string_view prefix) const {
  for (const auto& entry : Entries)
    if (entry->Prefix == prefix) return entry.get();
  return nullptr;
}

// The loop runs on after a match, so the last one wins. With prefixes "ab" and "AB" in that order,
// a search for "Ab" gives "AB".
TModelo* ModelCatalogue::FindByPrefixIgnoringCase(std::string_view prefix) const {
  TModelo* found = nullptr;
  for (const auto& entry : Entries)
    if (SameText(entry->Prefix, prefix)) found = entry.get();
  return found;
}

std::string ModelFolder(const std::string& programFolder) {
  return ProgramFolderOf(programFolder) + "CustomModels/";
}

std::string TemporaryModelFile(const std::string& programFolder) {
  return ProgramFolderOf(programFolder) + kTemporaryName;
}

std::vector<std::string> ListModelExtensionFiles(const std::string& programFolder) {
  std::vector<std::string> list;
  std::string program = ProgramFolderOf(programFolder);
  for (const fs::directory_entry& entry : WindowsOrder(program)) {
    // A temporary copy left behind by an interrupted edit is not a model of its own.
    if (entry.path().filename() == kTemporaryName) continue;
    if (IsModelExtension(entry.path()) && IsRegularFile(entry))
      list.push_back(entry.path().string());
  }
  if (files::DirectoryExists(program)) {
    std::optional<std::string> models = files::ResolveInFolder(program, "CustomModels");
    if (models && files::DirectoryExists(*models)) {
      std::set<fs::path> visited;
      std::error_code rootError;
      // Only the program folder bounds the walk: the models folder may itself be a link (to
      // "/" it would otherwise make the whole file system a model folder), followed only when
      // it leads back inside.
      std::vector<fs::path> roots{fs::canonical(program, rootError)};
      std::error_code linkError;
      const bool link = fs::is_symlink(fs::symlink_status(*models, linkError));
      if (!rootError && (!link || IsInside(fs::canonical(*models, linkError), roots)))
        ScanModelFolder(*models, 0, roots, visited, list);
    }
  }
  return list;
}

std::optional<std::string> ExtractModelFile(const std::string& archive,
                                            const std::string& programFolder) {
  auto bytes = zip::ExtractEntry(archive, ArchiveEntryName(archive), kMaxModelFileBytes);
  if (!bytes) return std::nullopt;
  std::string temp = TemporaryModelFile(programFolder);
  files::AtomicWrite(temp, *bytes, files::Links::Replace);
  return temp;
}

// Expects the temporary file to be there already. If reading it or writing the archive throws, it
// is not deleted here; both callers in this code hold a guard that does it.
void StoreModelFile(const std::string& archive, const std::string& programFolder) {
  std::string temp = TemporaryModelFile(programFolder);
  zip::PutEntry(archive, ArchiveEntryName(archive), files::ReadFileBytes(temp, kMaxModelFileBytes));
  files::DeleteFile(temp);
}

void RebuildCatalogue(ModelCatalogue& catalogue, TModelo& currentModel,
                      const std::string& programFolder, bool updateMode) {
  std::string prefix = currentModel.Prefix;
  // The entries it may point to are freed now; only a successful refresh points it again.
  currentModel.Source = nullptr;
  catalogue.Entries.clear();
  catalogue.Notes.clear();

  ModelReadOptions options;
  // Looks at the entries added so far in this rebuild, so when two files use one prefix the reader
  // can tell that the earlier file in scan order has it.
  options.IsPrefixTaken = [&catalogue](const std::string& p) {
    return catalogue.FindByPrefix(p) != nullptr;
  };
  options.Warnings = &catalogue.Notes;
  std::string temp = TemporaryModelFile(programFolder);

  for (const std::string& path : ListModelExtensionFiles(programFolder)) {
    bool loose = IsLoose(path);
    std::unique_ptr<TModelo> model;
    if (loose) {
      std::error_code ec;
      uintmax_t size = fs::file_size(path, ec);
      if (ec) continue;
      if (size > kMaxModelFileBytes) {
        catalogue.Notes.push_back("The model extension \"" + path +
                                  "\" was skipped: it is too large to be a model extension.");
        continue;
      }
      // Files that fail with IniError or FileError are left out without a note. A
      // ModelExtensionError ends the whole rebuild unless SkipBroken is set, and then the entries
      // already added stay.
      try {
        model = ReadModelExtensionFile(path, path, options);
      } catch (const IniError&) {
        continue;
      } catch (const FileError&) {
        continue;
      } catch (const ModelExtensionError& e) {
        if (!catalogue.SkipBroken) throw;
        catalogue.Notes.push_back(std::string(e.what()) + " The model extension was skipped.");
        continue;
      }
    } else {
      std::optional<std::string> extracted;
      try {
        extracted = ExtractModelFile(path, programFolder);
      } catch (const ZipError& e) {
        catalogue.Notes.push_back("The compressed model extension \"" + path +
                                  "\" was skipped: " + e.what());
        continue;
      } catch (const FileError& e) {
        // The guard is created only after a successful extraction, so a failed write has to clean
        // up here.
        files::DeleteFile(temp);
        catalogue.Notes.push_back("The compressed model extension \"" + path +
                                  "\" was skipped: " + e.what());
        continue;
      }
      if (!extracted) continue;
      TemporaryFileGuard guard(temp);
      try {
        // The text comes from the temporary file, but the archive's path goes along as the second
        // argument; a loose file passes its own path for both.
        model = ReadModelExtensionFile(temp, path, options);
      } catch (const IniError&) {
        continue;
      } catch (const FileError&) {
        continue;
      } catch (const ModelExtensionError& e) {
        if (!catalogue.SkipBroken) throw;
        catalogue.Notes.push_back(std::string(e.what()) + " The model extension was skipped.");
        continue;
      }
    }
    if (!model) continue;
    // Taken before the move, which leaves model null. The object stays where it is on the heap, so
    // the reference remains valid as Entries grows.
    TModelo& entry = *model;
    catalogue.Entries.push_back(std::move(model));
    // The entry is in the catalogue before any update starts, so a failed update costs a note and
    // not the model.
    if (!updateMode) continue;
    try {
      if (loose)
        UpdateLooseFile(entry, path);
      else
        UpdateArchive(entry, path, programFolder);
    } catch (const std::runtime_error& e) {
      catalogue.Notes.push_back("The model extension \"" + path +
                                "\" could not be updated: " + e.what());
    }
  }

  if (!prefix.empty()) {
    // Uses the prefix saved at the start. With no entry of that prefix, currentModel keeps its
    // other values and its Source stays null.
    if (TModelo* entry = catalogue.FindByPrefix(prefix)) currentModel.Assign(*entry);
  }
}

void EditModelExtension(const std::string& fileRef, const std::string& programFolder,
                        const std::function<void(IniFile& ini, const std::string& section)>& edit) {
  auto [path, section] = SplitFileRef(fileRef);
  if (path.empty()) throw FileError("The model has no model extension file.");
  if (!files::FileExists(path))
    throw FileError("The model extension file \"" + path + "\" does not exist.");
  if (IsLoose(path)) {
    IniFile ini = IniFile::Load(path);
    edit(ini, section);
    // Reached only when edit returns; if it throws, the file on disk has not been touched.
    ini.Save(path);
    return;
  }
  std::optional<std::string> temp = ExtractModelFile(path, programFolder);
  if (!temp)
    throw FileError("The compressed model extension \"" + path + "\" holds no entry " +
                    ArchiveEntryName(path) + ".");
  TemporaryFileGuard guard(*temp);
  IniFile ini = IniFile::Load(*temp);
  edit(ini, section);
  // The edited text must be on disk before StoreModelFile, which reads the temporary file and
  // knows nothing of ini.
  ini.Save(*temp);
  StoreModelFile(path, programFolder);
}

}  // namespace korvane
