// Listing a package's player models and reading the chosen one.
#include "modelcompiler/package_import.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "platform/files.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_properties.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

bool IsMeshClassName(std::string_view className) {
  const std::string lower = LowerCase(className);
  return lower == "mesh" || lower == "lodmesh" || lower == "skeletalmesh";
}

// Scales the byte range 0 to 255 to 0 to 1 and flips V: u = 51 gives 0.2, v = 0 gives 1 and v =
// 255 gives 0.
TTexCoord PackageUV(uint8_t u, uint8_t v) {
  return {static_cast<float>(u / 255.0), static_cast<float>(1.0 - v / 255.0)};
}

// The package name without folder and extension.
std::string PackageNameOf(std::string_view path) {
  return files::ChangeFileExt(files::ExtractFileName(path), "");
}

// Pairs ReadObject with ReleaseObject, also when reading throws.
class ReadGuard {
 public:
  // The guard keeps a plain pointer, so the object must outlive it, and what is taken from the
  // object should be copied while the guard is in scope.
  explicit ReadGuard(TUTObject* object) : object_(object) { object_->ReadObject(true); }
  ~ReadGuard() { object_->ReleaseObject(); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  TUTObject* object_;
};

// Keeps the package's stream open for a scope, so a series of object reads shares one opening and
// an early return or exception still closes it. The package has to be declared before its guard,
// because locals are destroyed in reverse order.
class StreamGuard {
 public:
  explicit StreamGuard(TUTPackage& package) : package_(package) { package_.OpenStream(); }
  ~StreamGuard() { package_.CloseStream(); }
  StreamGuard(const StreamGuard&) = delete;
  StreamGuard& operator=(const StreamGuard&) = delete;

 private:
  TUTPackage& package_;
};

// Element i of a static array default. The first element is stored without an index unless
// the class sets a later one as well, so "Name" alone also stands for element 0.
TUTValue ArrayDefault(const TUTPropertyList& props, const std::string& name, int index,
                      const TUTValue& fallback) {
  // For "ChangesWithTeam" and index 0 the key "ChangesWithTeam[0]" is tried first, then the bare
  // name if its ArrayIndex is -1. Index 2 has no second form and goes straight to the fallback.
  const std::string key = name + "[" + std::to_string(index) + "]";
  if (TUTProperty* p = props.FindProperty(key)) return p->GetValue();
  if (index == 0)
    if (TUTProperty* p = props.FindProperty(name); p && p->ArrayIndex == -1) return p->GetValue();
  return fallback;
}

// Package names that could reach outside the package's folder open nothing.
bool IsPlainPackageName(std::string_view name) {
  // The name comes out of a package and is joined to a folder path by the callers. Both slashes
  // and the drive colon are refused on every platform, so a package gives the same answer on Linux
  // and Windows; an inner dot is allowed.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  return true;
}

}  // namespace

std::string FrameMaxLabel(int maximum) {
  return Format("(max. %d)", {maximum});
}

// Resets what reading a mesh fills in. The package file, the mesh name and package and the skin
// numbers are left alone, because ReadSelectedModel sets them before ReadMesh calls this.
void PackageImportState::ClearMesh() {
  MeshClass = PackageMeshClass::Mesh;
  MeshFile.clear();
  Vertices.clear();
  MeshTriangles.clear();
  Wedges.clear();
  Faces.clear();
  MeshMaterials.clear();
  TextureSlots.clear();
  Sequences.clear();
  FrameVertexCount = 0;
  FrameCount = 1;
  SpecialVertexCount = 0;
  RemapSummary.clear();
  Pose = {};
  AMS = false;
  // From here to the end the values equal the fallbacks in ReadAdvancedModelSupport, so a model
  // without that support ends up with the same settings as one that stores none. Change both
  // places together.
  TalkTextureID = "C";
  HighestSkinNumber = 3;
  bRelaxedSkinRules = false;
  OldTextureNames = 0;
  ChangesWithTeam = {true, true, true, true};
  ChangesWithFace = {false, false, false, false};
}

// ---- INT files ----

std::string DecodeIntText(const std::vector<uint8_t>& bytes) {
  // Yields one byte per character from three kinds of file. After a UTF-8 mark the bytes are kept
  // undecoded, UTF-16 in either byte order is narrowed, and a file without a mark is returned as
  // it is.
  const size_t n = bytes.size();
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return std::string(bytes.begin() + 3, bytes.end());
  const bool little = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool big = n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!little && !big) return std::string(bytes.begin(), bytes.end());
  std::string text;
  text.reserve(n / 2);
  // A trailing odd byte is half a code unit and is dropped.
  for (size_t i = 2; i + 1 < n; i += 2) {
    // The bytes FF FE 41 00 give "A". Code units from 256 up become "?", so a surrogate pair gives
    // two of them.
    const unsigned unit = little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1];
    text.push_back(unit < 256 ? static_cast<char>(unit) : '?');
  }
  return text;
}

// Picks the player classes out of the INT lines by their metaclass. The line
// Object=(Name=MyPkg.MyPlayer,Class=Class,MetaClass=Botpack.TournamentPlayer) gives
// "MyPkg.MyPlayer". File order and repeated paths are kept; ListFromInt deals with the repeats.
std::vector<std::string> IntPlayerClassPaths(std::string_view text) {
  std::vector<std::string> paths;
  size_t start = 0;
  // The last line has end == size, which moves start to size + 1 and ends the loop. A CR LF pair
  // yields an extra empty line, which the metaclass test drops.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The fields are searched in the lower-case copy but the path is cut from the original line,
    // to keep its case. This needs LowerCase to leave the length and the positions unchanged.
    const std::string lower = LowerCase(line);
    if (lower.find("metaclass=botpack.tournamentplayer") == std::string::npos &&
        lower.find("metaclass=unrealshare.unrealiplayer") == std::string::npos)
      continue;
    const size_t name = lower.find("name=");
    if (name == std::string::npos) continue;
    const size_t from = name + 5;
    // The path ends at ",Class="; when the fields come in another order, at the next field.
    size_t to = lower.find(",class=", from);
    if (to == std::string::npos) to = lower.find_first_of(",)", from);
    if (to == std::string::npos) to = line.size();
    std::string path = Trim(line.substr(from, to - from));
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// Adds the textures an INT file lists for one package. The whole line is lower-cased first, so the
// names match those from AddTextureExports and a texture known from both sources takes one place
// in the set.
void AddIntTextureNames(std::string_view text, const std::string& package,
                        std::set<std::string>& names) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = LowerCase(text.substr(start, end - start));
    start = end + 1;
    const size_t name = line.find("name=");
    if (name == std::string::npos || line.find("class=texture") == std::string::npos) continue;
    // The path runs to the next "," or ")", or to the end of the line if neither follows. For
    // "name=myskins.blue1,class=texture" that leaves "myskins.blue1".
    const size_t to = line.find_first_of(",)", name + 5);
    const std::string path =
        Trim(line.substr(name + 5, (to == std::string::npos ? line.size() : to) - name - 5));
    if (PackageOfPath(path) == LowerCase(package)) names.insert(ItemName(path));
  }
}

namespace {

// Actor.MultiSkins holds this many slots.
constexpr int32_t kMultiSkinSlots = 8;

// The texture exports of a package inside group (the skin package a script package embeds),
// or all of them when inGroup is false.
void AddTextureExports(const TUTPackage& package, const std::string& group, bool inGroup,
                       std::set<std::string>& names) {
  // Walks the export table alone and reads no object, so no stream guard is needed around the
  // call.
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = package.GetExport(i);
    if (!e || !SameText(e->GetClassName(), "Texture")) continue;
    // The appended "." gives the group path the shape of a full object path, so PackageOfPath can
    // cut it the same way as a texture path from an INT file.
    if (inGroup && !SameText(PackageOfPath(e->GetPackagePath() + "."), group)) continue;
    names.insert(LowerCase(e->GetObjectName()));
  }
}

}  // namespace

namespace {

// The lookup key of a class: lower-case group path and object name; the package's own name as
// the group means no group.
std::string ClassKey(std::string_view group, std::string_view object) {
  // The line break keeps the two parts apart: group "ab" with object "c" and group "a" with object
  // "bc" would otherwise share a key.
  return LowerCase(group) + '\n' + LowerCase(object);
}

// In package MyPkg, "MyPkg.MyPlayer" loses its group and gets the key of a top-level class, the
// same as plain "MyPlayer". "Grp.MyPlayer" keeps "grp" as its group.
std::string ClassKeyOfPath(std::string_view classPath, std::string_view packageName) {
  const size_t dot = classPath.find('.');
  std::string_view group = dot == std::string_view::npos ? "" : classPath.substr(0, dot);
  std::string_view object = dot == std::string_view::npos ? classPath : classPath.substr(dot + 1);
  if (SameText(group, packageName)) group = {};
  return ClassKey(group, object);
}

std::string ClassKeyOfExport(const TUTExportTableObjectData& e) {
  return ClassKey(e.GetPackagePath(), e.GetObjectName());
}

}  // namespace

// Returns the zero-based export index, or -1 when no class matches. The first match wins, which
// agrees with the index that ListFromInt builds.
int32_t FindPlayerClassExport(const TUTPackage& package, std::string_view classPath,
                              std::string_view packageName) {
  const std::string key = ClassKeyOfPath(classPath, packageName);
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = package.GetExport(i);
    // An export without a class name is itself a class; objects carry the name of theirs. Without
    // this test an object named like the class could be returned instead.
    if (e->GetClassName().empty() && ClassKeyOfExport(*e) == key) return i;
  }
  return -1;
}

// Reads the defaults of a player class. MeshRef doubles as the success flag: it is set after the
// Mesh property has proved to point at a mesh, and ListFromInt skips a result where it is 0.
PlayerClassInfo ReadPlayerClass(TUTPackage& package, int32_t exportIndex) {
  PlayerClassInfo info;
  TUTExportTableObjectData* entry = package.GetExport(exportIndex);
  if (!entry) return info;
  TUTObject* object = entry->GetInstance();
  ReadGuard read(object);
  const TUTPropertyList& props = object->GetProperties();
  const int32_t mesh = props.GetPropertyValue("Mesh", TUTValue(int32_t{0})).AsInteger();
  std::string className;
  // An object reference is positive for exports and negative for imports, both counted from 1: 3
  // is export 2, -1 is import 0, and 0 refers to nothing and leaves className empty.
  if (mesh > 0) {
    if (const auto* e = package.GetExport(mesh - 1)) className = e->GetClassName();
  } else if (mesh < 0) {
    if (const auto* i = package.GetImport(-(mesh + 1))) className = i->GetClassName();
  }
  if (!IsMeshClassName(className)) return info;
  info.Item.MeshRef = mesh;
  // The second argument of these calls is the value for a property the class does not store, so an
  // unset FixedSkin arrives as -1 and not as skin 0.
  info.MenuName = props.GetPropertyValue("MenuName", TUTValue("")).AsText();
  info.Item.TeamSkin = props.GetPropertyValue("TeamSkin", TUTValue("")).AsText();
  info.Item.FaceSkin = props.GetPropertyValue("FaceSkin", TUTValue(int32_t{0})).AsInteger();
  info.Item.FixedSkin = props.GetPropertyValue("FixedSkin", TUTValue(int32_t{-1})).AsInteger();
  info.Item.TeamSkin1 = props.GetPropertyValue("TeamSkin1", TUTValue(int32_t{1})).AsInteger();
  info.Item.TeamSkin2 = props.GetPropertyValue("TeamSkin2", TUTValue(int32_t{2})).AsInteger();
  info.Item.DefaultSkinName = props.GetPropertyValue("DefaultSkinName", TUTValue("")).AsText();
  info.Item.DefaultFace = props.GetPropertyValue("DefaultFace", TUTValue("")).AsText();
  for (int32_t slot = 0; slot < kMultiSkinSlots; ++slot) {
    const std::string key = "MultiSkins[" + std::to_string(slot) + "]";
    const int32_t texture = props.GetPropertyValue(key, TUTValue(int32_t{0})).AsInteger();
    // Stored as a name, because the number has a meaning only within this package's tables. A slot
    // with reference 0 stays empty.
    if (texture != 0) info.Item.MultiSkins[slot] = package.GetObjectName(texture);
  }
  return info;
}

// ---- The package page ----

PackageModelImport::PackageModelImport(Dialogs& dialogs,
                                       std::function<void(const std::string&)> status)
    : dialogs_(dialogs), status_(std::move(status)) {
  // This already reaches the status callback, so whatever the callback uses must be ready before
  // the object is constructed.
  SetStatus(kStatusSelectModelFile);
}

PackageModelImport::~PackageModelImport() = default;

void PackageModelImport::SetStatus(const std::string& text) {
  Page.StatusText = text;
  if (status_) status_(text);
}

void PackageModelImport::Error(const std::string& text) {
  dialogs_.MessageBox(text, "ERROR", MsgIcon::Error, MsgButtons::Ok);
}

bool PackageModelImport::ListPackageModels(const std::string& file) {
  return ListModels(file, nullptr);
}

// Takes INT content the caller already holds. The bytes count only while Page.UseIntFiles is set;
// otherwise the package is listed directly and they are ignored.
bool PackageModelImport::ListPackageModels(const std::string& file,
                                           const std::vector<uint8_t>& intBytes) {
  return ListModels(file, &intBytes);
}

// Lists the models of a package, either through the player classes an INT file names or straight
// from the mesh exports, then reads the first one unless ListOnly is set. Returns false after a
// message box; errors of reading the INT file leave as exceptions.
bool PackageModelImport::ListModels(const std::string& file, const std::vector<uint8_t>* intBytes) {
  // In INT mode the package is expected beside the INT file under the same name: System/MyPkg.int
  // leads to System/MyPkg.u.
  State.PackageFile = Page.UseIntFiles ? files::ChangeFileExt(file, ".u") : file;
  listedFile_ = file;
  // The value of kSourceGamePackage, which Output() hands on with the model.
  State.SourceKind = 5;
  BusyPage busy(*this);
  Page.ModelListVisible = false;
  Page.ModelPanelVisible = false;
  SetStatus(kStatusReadingPackage);
  // The old list, selection and read mark go before anything can fail, so after an error the page
  // does not offer models of the previous package.
  Page.Models.clear();
  Page.SelectedModel = -1;
  modelRead_ = false;

  // A problem is collected here and shown further down, after the busy state has ended, so the
  // user does not answer a box on a busy page.
  std::optional<Notice> notice;
  if (Page.UseIntFiles) {
    // Declared outside the inner block because intBytes may point to it until ListFromInt returns.
    std::vector<uint8_t> read;
    if (!intBytes) {
      read = files::ReadFileBytes(files::ResolvePath(file), kMaxIntFileSize);
      intBytes = &read;
    }
    notice = ListFromInt(file, *intBytes);
  } else {
    notice = OpenPackage();
    if (!notice) ListMeshExports();
  }
  if (!notice && Page.Models.empty()) {
    SetStatus("");
    notice = Notice{kMsgNoMeshObjects, "NOTE", MsgIcon::None};
  }
  if (notice) {
    busy.Release();
    dialogs_.MessageBox(notice->Text, notice->Title, notice->Icon, MsgButtons::Ok);
    return false;
  }
  // Case is ignored, and the stable sort leaves models with equal captions in the order in which
  // they were found.
  std::stable_sort(Page.Models.begin(), Page.Models.end(),
                   [](const PackageModelEntry& a, const PackageModelEntry& b) {
                     return LowerCase(a.Caption) < LowerCase(b.Caption);
                   });
  Page.SelectedModel = 0;
  Page.ModelListVisible = true;
  SetStatus(kStatusSelectModel);
  // Ended here because ReadSelectedModel sets up a busy state of its own.
  busy.Release();
  // The result is not passed on: the list is usable even if its first model cannot be read, and
  // the user can choose another.
  if (!ListOnly) ReadSelectedModel();
  return true;
}

std::optional<PackageModelImport::Notice> PackageModelImport::ListFromInt(
    const std::string& intFile, const std::vector<uint8_t>& intBytes) {
  // Bytes handed in by the caller have not passed the size limit of ReadFileBytes, so the limit is
  // applied here too.
  if (intBytes.size() > kMaxIntFileSize)
    throw FileError("The file " + intFile + " is too large to be an INT file.");
  // The INT file is evaluated before the package is opened; one without player classes gets its
  // notice without touching the package.
  const std::vector<std::string> paths = IntPlayerClassPaths(DecodeIntText(intBytes));
  if (paths.empty()) return Notice{kMsgNoModelObject, "NOTE", MsgIcon::None};
  if (auto notice = OpenPackage()) return notice;
  StreamGuard stream(Package);
  const std::string packageName = PackageNameOf(State.PackageFile);
  // An INT file may hold any number of lines: every class is looked up in one index of the
  // package's classes and read once, however often the file names it.
  std::unordered_map<std::string, int32_t> classes;
  for (int32_t i = 0; i < Package.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = Package.GetExport(i);
    // try_emplace keeps the first export when two share a key.
    if (e->GetClassName().empty()) classes.try_emplace(ClassKeyOfExport(*e), i);
  }
  std::unordered_map<int32_t, PackageModelEntry> read;
  for (const std::string& path : paths) {
    auto found = classes.find(ClassKeyOfPath(path, packageName));
    if (found == classes.end()) continue;
    const int32_t index = found->second;
    auto known = read.find(index);
    if (known == read.end()) {
      PlayerClassInfo info = ReadPlayerClass(Package, index);
      std::string caption =
          info.MenuName.empty() ? Package.GetExport(index)->GetObjectName() : info.MenuName;
      known = read.emplace(index, PackageModelEntry{std::move(caption), info.Item}).first;
    }
    // Classes without a mesh stay in the read map as well, so a repeated line does not read them
    // again. A class with a mesh that is named twice is read once but listed twice.
    if (known->second.Item.MeshRef == 0) continue;
    Page.Models.push_back(known->second);
  }
  return std::nullopt;
}

// Opens State.PackageFile into Package. An empty result means success; otherwise the notice holds
// the message for the caller to show.
std::optional<PackageModelImport::Notice> PackageModelImport::OpenPackage() {
  // Game folders on Linux are mixed-case: MyPkg.int beside MYPKG.U is the same package.
  const std::string resolved = files::ResolvePath(State.PackageFile);
  if (!files::FileExists(resolved)) {
    // A bare name (an INT file given without its folder) was looked for in the current folder:
    // name that folder, not an empty one.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(State.PackageFile, error);
    const std::string folder =
        error ? files::ExtractFilePath(State.PackageFile)
              : files::IncludeTrailingSeparator(absolute.parent_path().string());
    std::string text =
        "Package file " + files::ExtractFileName(State.PackageFile) + " not found in: " + folder;
    if (Page.UseIntFiles)
      text += " (the package of the INT file " + files::ExtractFileName(listedFile_) + ")";
    return Notice{text, "ERROR", MsgIcon::Error};
  }
  // From here on the name is the one found on disk. The search folders, the mesh file and the
  // source folder are derived from it.
  State.PackageFile = resolved;
  try {
    Package.Open(resolved, kGameUnknown);
  } catch (const EInvalidUTPackage&) {
    return Notice{kMsgNotAPackage, "ERROR", MsgIcon::Error};
  } catch (const std::exception& e) {
    // The signature was right: the file is a package, but a damaged one.
    std::string cause = e.what();
    // Where the error text has several lines, the first is dropped: "A\r\nB" is reported as "B".
    // Text without a line break is used whole.
    const size_t br = cause.find("\r\n");
    if (br != std::string::npos) cause.erase(0, br + 2);
    return Notice{"The package " + State.PackageFile + " is damaged: " + cause, "ERROR",
                  MsgIcon::Error};
  }
  return std::nullopt;
}

void PackageModelImport::ListMeshExports() {
  for (int32_t i = 0; i < Package.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = Package.GetExport(i);
    if (!IsMeshClassName(e->GetClassName())) continue;
    PackageModelEntry entry;
    entry.Caption = e->GetObjectName();
    // Export i is stored as reference i + 1, the form the Mesh property uses, so ReadSelectedModel
    // treats entries from both listings alike. The skin fields keep their defaults, since a bare
    // mesh says nothing about skins.
    entry.Item.MeshRef = i + 1;
    Page.Models.push_back(std::move(entry));
  }
}

// An index outside the list changes nothing, and the model read before stays in place.
bool PackageModelImport::SelectModel(int index) {
  if (index < 0 || index >= static_cast<int>(Page.Models.size())) return false;
  Page.SelectedModel = index;
  return ReadSelectedModel();
}

// Reads the selected entry in steps: find the package that holds the mesh, read the mesh, write
// the summary, collect the skin facts and fill the frame chooser. On failure it shows a box and
// returns false, with the panel still hidden and modelRead_ still false.
bool PackageModelImport::ReadSelectedModel() {
  if (Page.SelectedModel < 0 || Page.SelectedModel >= static_cast<int>(Page.Models.size()))
    return false;
  BusyPage busy(*this);
  Page.ModelPanelVisible = false;
  modelRead_ = false;
  // A reference into Page.Models, so the list must not change before this method returns.
  const PackageModelEntry& entry = Page.Models[static_cast<size_t>(Page.SelectedModel)];
  State.FaceSkin = entry.Item.FaceSkin;
  State.FixedSkin = entry.Item.FixedSkin;
  State.TeamSkin1 = entry.Item.TeamSkin1;
  State.TeamSkin2 = entry.Item.TeamSkin2;
  State.TeamSkin = entry.Item.TeamSkin;
  State.Shipped = ShippedSkins{};

  // Ends the busy state before the box opens and returns false, so a check can leave with a single
  // return statement.
  auto fail = [&](const std::string& message) {
    busy.Release();
    Error(message);
    return false;
  };

  // Resolve the mesh: an export of this package, or an import from a package file in the
  // same folder.
  const int32_t ref = entry.Item.MeshRef;
  std::string className;
  std::string meshFile;
  if (ref < 0) {
    const TUTImportTableObjectData* import = Package.GetImport(-(ref + 1));
    if (!import) return fail(kMsgInvalidMesh);
    className = import->GetClassName();
    State.MeshName = import->GetObjectName();
    // The outermost package is the file; a group inside it is not part of the file name.
    const std::string path = import->GetPackagePath();
    // "MyPkg.Grp" gives "MyPkg"; a path without a dot is taken whole, because substr accepts npos
    // as a length.
    const std::string fileName = path.substr(0, path.find('.'));
    if (!IsPlainPackageName(fileName))
      return fail("The mesh " + State.MeshName + " is imported from \"" + path +
                  "\", which names no package file.");
    meshFile = files::ExtractFilePath(State.PackageFile) + fileName +
               files::ExtractFileExt(State.PackageFile);
  } else {
    const TUTExportTableObjectData* e = Package.GetExport(ref - 1);
    if (!e) return fail(kMsgInvalidMesh);
    className = e->GetClassName();
    State.MeshName = e->GetObjectName();
    meshFile = State.PackageFile;
  }
  State.MeshPackage = PackageNameOf(meshFile);
  // A wide test on the end of the name; ReadMesh later accepts just the three classes it can
  // convert.
  if (!EndsWithText(className, "mesh")) return fail(kMsgInvalidMesh);

  std::unique_ptr<TUTPackage> other;
  // The package the mesh is read from: the chosen one, or the one that "other" owns until this
  // method returns.
  TUTPackage* holder = &Package;
  if (ref < 0) {
    // Beside the chosen package first, then where the game keeps its packages.
    std::vector<std::string> folders{files::ExtractFilePath(State.PackageFile)};
    for (const std::string& folder : MeshPackageFolders) {
      const std::string f = files::IncludeTrailingSeparator(folder);
      if (!folder.empty() && std::find(folders.begin(), folders.end(), f) == folders.end())
        folders.push_back(f);
    }
    std::optional<std::string> found;
    std::string searched;
    for (size_t i = 0; i < folders.size() && !found; ++i) {
      searched += (i == 0 ? "" : ", ") + folders[i];
      found = files::ResolveInFolder(folders[i], files::ExtractFileName(meshFile));
      // A hit that is not a file is discarded, so the search goes on in the next folder.
      if (found && !files::FileExists(*found)) found.reset();
    }
    if (!found)
      return fail("Mesh package " + files::ExtractFileName(meshFile) +
                  " not found in: " + searched + " (the model's mesh " + State.MeshPackage + "." +
                  State.MeshName + " is stored in it)");
    meshFile = *found;
    other = std::make_unique<TUTPackage>(meshFile, kGameUnknown);
    holder = other.get();
  }
  // An import tells the name and class of its mesh but not its place in the other package, so the
  // index is looked up there. Meshes of the chosen package take the same route.
  const int32_t index = holder->FindExport(State.MeshName, className);
  if (index < 0)
    return fail(std::string(kMsgMeshNotFound) + "\r\n\r\nThe " + className + " " + State.MeshName +
                " was looked for in " + meshFile + ".");

  // Declared after "other", so the stream is closed before that package is destroyed.
  StreamGuard stream(*holder);
  if (!ReadMesh(*holder, index, className)) return fail(kMsgInvalidMesh);
  // Has to follow ReadMesh, whose ClearMesh call empties MeshFile. Output() takes the source
  // folder from it.
  State.MeshFile = meshFile;

  Page.Summary.clear();
  if (State.MeshClass == PackageMeshClass::Mesh) {
    Page.Summary.push_back("Unreal Mesh model");
    Page.Summary.push_back("Triangles = " + std::to_string(State.MeshTriangles.size()));
  } else {
    Page.Summary.push_back(State.MeshClass == PackageMeshClass::LodMesh
                               ? "Unreal LodMesh model"
                               : "Unreal SkeletalMesh model");
    Page.Summary.push_back("Faces = " + std::to_string(State.Faces.size()));
  }
  Page.Summary.push_back("Frames    = " + std::to_string(State.FrameCount));
  if (!State.RemapSummary.empty()) Page.Summary.push_back(State.RemapSummary);
  Page.Description = entry.Caption;
  ReadAdvancedModelSupport(*holder);
  ReadShippedSkins(*holder, meshFile);

  Page.Animated = State.MeshClass != PackageMeshClass::SkeletalMesh;
  FillFrameChooser();
  SetStatus(kStatusSelectFrame);
  // Set once all the steps above have succeeded; an exception from one of them leaves the model
  // marked as unread.
  modelRead_ = true;
  Page.ModelPanelVisible = true;
  return true;
}

// Copies the mesh into State in a form that no longer depends on the package. Returns false before
// State is touched when the object does not fit its class name.
bool PackageModelImport::ReadMesh(TUTPackage& holder, int32_t exportIndex,
                                  const std::string& className) {
  TUTObject* object = holder.GetExport(exportIndex)->GetInstance();
  const std::string lower = LowerCase(className);
  auto* mesh = dynamic_cast<TUTObjectClassMesh*>(object);
  // The code below also uses lod for a skeletal mesh, which relies on the skeletal class deriving
  // from the LodMesh class.
  auto* lod = dynamic_cast<TUTObjectClassLodMesh*>(object);
  auto* skeletal = dynamic_cast<TUTObjectClassSkeletalMesh*>(object);
  // Other classes whose names end in "mesh" have no vertex data to take.
  if (!mesh || (lower == "lodmesh" && !lod) || (lower == "skeletalmesh" && !skeletal) ||
      (lower != "mesh" && lower != "lodmesh" && lower != "skeletalmesh"))
    return false;

  // The object is read before State is cleared, so an exception while reading leaves the earlier
  // vertices and faces in place.
  ReadGuard read(object);
  State.ClearMesh();
  State.MeshClass = lower == "mesh"      ? PackageMeshClass::Mesh
                    : lower == "lodmesh" ? PackageMeshClass::LodMesh
                                         : PackageMeshClass::SkeletalMesh;
  State.FrameVertexCount = mesh->FrameVertexCount;
  State.FrameCount = mesh->GetFrameCount();
  State.SpecialVertexCount =
      State.MeshClass == PackageMeshClass::Mesh ? 0 : lod->SpecialVertexCount;
  if (State.MeshClass == PackageMeshClass::SkeletalMesh) {
    State.Vertices = skeletal->Points;
  } else {
    // The span is a view without ownership, so the positions are copied before the guard releases
    // the object.
    const std::span<const UTMeshVector> positions = mesh->FramePositions();
    State.Vertices.assign(positions.begin(), positions.end());
  }
  // Stays empty for the other classes and for a LodMesh without a remap table, and
  // ReadSelectedModel then adds no summary line.
  if (lod && State.MeshClass == PackageMeshClass::LodMesh && !lod->VertexRemap.empty())
    State.RemapSummary = lod->Remap.Applied ? kSummaryRemapApplied : lod->Remap.Note;
  // A plain Mesh keeps vertex index and UV in the triangle itself. The two other classes go
  // through wedges, which pair a vertex with a UV, so faces, wedges and materials are taken over
  // together.
  if (State.MeshClass == PackageMeshClass::Mesh) {
    State.MeshTriangles.reserve(mesh->Triangles.size());
    for (const UTMeshTriangle& t : mesh->Triangles) {
      PackageMeshTriangle triangle;
      for (int c = 0; c < 3; ++c) {
        triangle.VertexIndex[c] = t.VertexIndex[c];
        triangle.UV[c] = PackageUV(t.UV[c].U, t.UV[c].V);
      }
      triangle.PolyFlags = t.PolyFlags;
      triangle.TextureIndex = t.TextureIndex;
      State.MeshTriangles.push_back(triangle);
    }
  } else {
    State.Faces = lod->Faces;
    State.Wedges.reserve(lod->Wedges.size());
    for (const UTMeshWedge& w : lod->Wedges)
      State.Wedges.push_back({w.VertexIndex, PackageUV(w.U, w.V)});
    State.MeshMaterials = lod->Materials;
  }
  // GameMeshPlacement works from these three values. WideVertices selects the divisor it undoes,
  // 256 on each axis instead of 8, 8 and 4.
  State.Pose.Scale = {mesh->Scale.X, mesh->Scale.Y, mesh->Scale.Z};
  State.Pose.Rotation = mesh->RotationOrigin;
  State.Pose.WideVertices = mesh->VertexForm == UTVertexForm::Wide8;
  State.TextureSlots = mesh->Textures;
  State.Sequences.reserve(mesh->AnimSequences.size());
  // Names are resolved now because their numbers belong to the holder's name table, and the holder
  // may be a package that closes when ReadSelectedModel returns.
  for (const TUT_Struct_AnimSeq& s : mesh->AnimSequences)
    State.Sequences.push_back({holder.GetName(s.Name), s.StartFrame, s.NumFrames, s.Rate});
  // With 0 frames the chooser's maximum, FrameCount - 1, would be -1; one frame makes it 0.
  if (State.FrameCount == 0) State.FrameCount = 1;
  return true;
}

// Gathers the texture names of the model's default skin package from the loaded packages, INT
// files and .utx files into one set. Sources may repeat each other, and a missing one adds
// nothing.
void PackageModelImport::ReadShippedSkins(const TUTPackage& holder, const std::string& meshFile) {
  const PackageModelEntry& entry = Page.Models[static_cast<size_t>(Page.SelectedModel)];
  ShippedSkins& skins = State.Shipped;
  skins = ShippedSkins{};
  const std::string package = PackageOfPath(entry.Item.DefaultSkinName);
  // Without a default skin there is no package to look for, and State.Shipped stays empty. The
  // name becomes part of file names below, hence the second test.
  if (package.empty() || !IsPlainPackageName(package)) return;
  skins.SkinName = ItemName(entry.Item.DefaultSkinName);
  skins.FaceName = ItemName(entry.Item.DefaultFace);
  skins.TeamSkin = entry.Item.TeamSkin;
  skins.FixedTextures = entry.Item.MultiSkins;
  AddTextureExports(Package, package, true, skins.TextureNames);
  // Comparing addresses avoids a second pass when the mesh lies in the chosen package itself.
  if (&holder != &Package) AddTextureExports(holder, package, true, skins.TextureNames);
  // The skin package itself and its INT file, where the game keeps them.
  std::vector<std::string> folders{files::ExtractFilePath(State.PackageFile),
                                   files::ExtractFilePath(meshFile)};
  for (const std::string& f : MeshPackageFolders)
    if (!f.empty()) folders.push_back(files::IncludeTrailingSeparator(f));
  for (const std::string& folder : folders) {
    // An empty folder means the package was given without a path, so the current folder is
    // searched.
    if (auto found = files::ResolveInFolder(folder.empty() ? "." : folder, package + ".int")) {
      try {
        AddIntTextureNames(DecodeIntText(files::ReadFileBytes(*found, kMaxIntFileSize)), package,
                           skins.TextureNames);
      } catch (const std::exception&) {
        // An unreadable INT file tells nothing; the package's own names still count.
      }
    }
    // Goes one level up: "/game/System/" becomes "/game", and the skin package is then expected in
    // "/game/Textures". A folder without a parent is skipped.
    const std::string parent = files::ExcludeTrailingSeparator(
        files::ExtractFilePath(files::ExcludeTrailingSeparator(folder)));
    if (parent.empty()) continue;
    auto textures = files::ResolveInFolder(parent, "Textures");
    auto utx = textures ? files::ResolveInFolder(*textures, package + ".utx") : std::nullopt;
    if (!utx || !files::FileExists(*utx)) continue;
    try {
      TUTPackage skinPackage(*utx, kGameUnknown);
      // The file as a whole is the skin package here, so its textures count whatever their group.
      AddTextureExports(skinPackage, package, false, skins.TextureNames);
    } catch (const std::exception&) {
      // Not a package: nothing learnt from it.
    }
  }
}

// Reports one of three results: No without the import, unsupported format when the import is there
// but the info class is not, and Yes with both. State.AMS becomes true in the last case alone.
void PackageModelImport::ReadAdvancedModelSupport(TUTPackage& holder) {
  State.AMS = false;
  if (holder.FindObject(kTableImports, kMatchObjectName, 0, "", "AdvancedModelSupport", "") < 0) {
    Page.Summary.push_back("Advanced Model Support: No");
    return;
  }
  // The info export is named after the package file: for MyPkg.u it is "MyPkgSkinInfo". A renamed
  // file is therefore reported as unsupported.
  const std::string name = PackageNameOf(holder.FileName()) + "SkinInfo";
  const int32_t index =
      holder.FindObject(kTableExports, kMatchObjectName | kMatchClassName, 0, "", name, "");
  if (index < 0) {
    Page.Summary.push_back("Advanced Model Support: unsupported format!");
    return;
  }
  State.AMS = true;
  Page.Summary.push_back("Advanced Model Support: Yes");
  TUTObject* object = holder.GetExport(index)->GetInstance();
  ReadGuard read(object);
  const TUTPropertyList& props = object->GetProperties();
  State.TalkTextureID = props.GetPropertyValue("TalkTextureID", TUTValue("C")).AsText();
  State.HighestSkinNumber =
      props.GetPropertyValue("HighestSkinNumber", TUTValue(int32_t{3})).AsInteger();
  State.bRelaxedSkinRules =
      props.GetPropertyValue("bRelaxedSkinRules", TUTValue(false)).AsBoolean();
  State.OldTextureNames =
      props.GetPropertyValue("OldTextureNames", TUTValue(int32_t{0})).AsInteger();
  // The four elements fall back one by one, so a class that sets just ChangesWithTeam[2] keeps
  // true for the other three.
  for (int i = 0; i < 4; ++i) {
    State.ChangesWithTeam[static_cast<size_t>(i)] =
        ArrayDefault(props, "ChangesWithTeam", i, TUTValue(true)).AsBoolean();
    State.ChangesWithFace[static_cast<size_t>(i)] =
        ArrayDefault(props, "ChangesWithFace", i, TUTValue(false)).AsBoolean();
  }
}

void PackageModelImport::FillFrameChooser() {
  // A copy is sorted, so State.Sequences stays in the package's order.
  Page.SequenceChoices = State.Sequences;
  if (Page.SequenceChoices.empty())
    Page.SequenceChoices.push_back({kAllFramesSequence, 0, State.FrameCount, 20.0f});
  std::stable_sort(Page.SequenceChoices.begin(), Page.SequenceChoices.end(),
                   [](const PackageMeshSequence& a, const PackageMeshSequence& b) {
                     return LowerCase(a.Name) < LowerCase(b.Name);
                   });
  // "Breath1" is preselected when the mesh has it, otherwise the first entry. The search runs
  // after the sort because the index refers to the sorted list.
  int selected = 0;
  for (size_t i = 0; i < Page.SequenceChoices.size(); ++i)
    if (SameText(Page.SequenceChoices[i].Name, "Breath1")) {
      selected = static_cast<int>(i);
      break;
    }
  SelectSequence(selected);
  Page.AbsoluteFrame = "0";
  Page.AbsoluteFrameMax = State.FrameCount - 1;
}

// Frame numbers within a sequence start at 0, so 10 frames give a maximum of 9. The frame field is
// reset because the old number may lie beyond the new sequence.
void PackageModelImport::SelectSequence(int index) {
  if (index < 0 || index >= static_cast<int>(Page.SequenceChoices.size())) return;
  Page.SelectedSequence = index;
  Page.RelativeFrame = "0";
  Page.RelativeFrameMax = Page.SequenceChoices[static_cast<size_t>(index)].FrameCount - 1;
}

// Bundles the model's facts for the compile step. The values are those of the last model read, so
// it belongs after a successful ReadSelectedModel.
PackageModelOutput PackageModelImport::Output() const {
  PackageModelOutput out;
  out.BasePath = State.MeshName;
  out.SourceKind = State.SourceKind;
  out.MeshPackage = State.MeshPackage;
  out.MeshName = State.MeshName;
  out.Pose = State.Pose;
  // Made absolute so that the folder remains right if the current folder changes later. It is the
  // folder of the package that holds the mesh, which may differ from the chosen one.
  if (!State.MeshFile.empty())
    out.SourceFolder = files::ExtractFilePath(
        std::filesystem::absolute(State.MeshFile).lexically_normal().string());
  // These three come from the page and not from State, so changes the user made after the model
  // was read are included.
  out.MirrorX = Page.MirrorX;
  out.UseCompression = Page.UseCompression;
  out.Name = Page.Description;
  out.FaceSkin = State.FaceSkin;
  out.FixedSkin = State.FixedSkin;
  out.TeamSkin1 = State.TeamSkin1;
  out.TeamSkin2 = State.TeamSkin2;
  out.TeamSkin = State.TeamSkin;
  out.Shipped = State.Shipped;
  out.AMS = State.AMS;
  out.TalkTextureID = State.TalkTextureID;
  out.HighestSkinNumber = State.HighestSkinNumber;
  out.bRelaxedSkinRules = State.bRelaxedSkinRules;
  out.OldTextureNames = State.OldTextureNames;
  out.ChangesWithTeam = State.ChangesWithTeam;
  out.ChangesWithFace = State.ChangesWithFace;
  return out;
}

}  // namespace korvane
