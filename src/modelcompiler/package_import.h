// The model compiler's game package path: list the player models of a package (through its
// INT file or straight from the compiled package), read the chosen mesh with its skin slots
// and Advanced Model Support information, and turn it into a TObjeto3D for the generator.
//
// PackageModelImport is the headless half of the compiler window's package page: it owns the
// package object, the import state and the page's values, and talks to the user only through
// Dialogs and the status callback. The window shows Page after each call.
//
// How the window uses it: one PackageModelImport for its lifetime; Page.UseIntFiles follows
// the "Use INT files" box; ListPackageModels after a confirmed file choice; SelectModel when
// the list selection changes; edits of the description, "Mirror X" and "Use compression" go
// into Page; "Compile..." calls
//     CompilePackageModel(mesh, PackageModelExtensionWriter(programFolder, dialogs, status),
//                         [&] { RebuildCatalogue(catalogue, currentModel, programFolder, false);
//                         });
// (package_import_generate.h). A damaged class or mesh throws the package library's error
// (EUTPackageError) out of these calls for the application's error display; the page is
// enabled again, and a model whose reading failed is not compiled until it is read again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modelcompiler/model_placement.h"
#include "modelcompiler/shipped_skin_naming.h"
#include "models/mesh_container.h"
#include "platform/dialogs.h"
#include "unrealpackage/ut_mesh_data.h"
#include "unrealpackage/ut_package.h"

namespace korvane {

// Texts shown by the package path.
inline constexpr const char* kStatusSelectModelFile = "Select model file or UT package.";
inline constexpr const char* kStatusReadingPackage = "Reading UT package, searching for models";
inline constexpr const char* kStatusSelectModel = "Select the model";
inline constexpr const char* kStatusSelectFrame =
    "Select the frame and press the \"Compile\" button.";
inline constexpr const char* kStatusCompiling = "Compiling";
inline constexpr const char* kStatusReloadingModels = "Reloading models...";
inline constexpr const char* kStatusCompilationEnded =
    "End of compilation, press the \"Finish\" button to leave.";
inline constexpr const char* kMsgNoModelObject = "The package does not have any model object.";
inline constexpr const char* kMsgNotAPackage = "The file is not an Unreal package.";
inline constexpr const char* kMsgNoMeshObjects =
    "The package does not have any Mesh/LodMesh/SkeletalMesh objects.";
inline constexpr const char* kMsgInvalidMesh = "Invalid Mesh/LodMesh/SkeletalMesh object";
inline constexpr const char* kMsgMeshNotFound = "Mesh/LodMesh/SkeletalMesh object not found.";
inline constexpr const char* kMsgCompilationFinished = "Model compilation finished!";
inline constexpr const char* kAllFramesSequence = "<All Frames>";
inline constexpr const char* kSummaryRemapApplied = "Vertex remap: applied";

// INT files larger than this are refused unread (real ones are a few kilobytes).
inline constexpr uint64_t kMaxIntFileSize = uint64_t{16} << 20;

// What a model list entry carries.
struct TMeshItem {
  int32_t FaceSkin = 0;
  int32_t FixedSkin = -1;
  int32_t TeamSkin1 = 1;
  int32_t TeamSkin2 = 2;
  // Export number + 1 when positive, import (-value - 1) when negative; 0: no mesh.
  int32_t MeshRef = 0;
  std::string TeamSkin;
  // The class's default skin and talk texture ("Pkg.Name") and its own MultiSkins defaults
  // (object names by slot): what its skin package is and how its skins name textures.
  std::string DefaultSkinName;
  std::string DefaultFace;
  std::map<int32_t, std::string> MultiSkins;
};

struct PackageModelEntry {
  std::string Caption;
  TMeshItem Item;
};

// A class's own defaults as the listing reads them.
struct PlayerClassInfo {
  TMeshItem Item;
  std::string MenuName;
};

enum class PackageMeshClass { Mesh, LodMesh, SkeletalMesh };

struct PackageMeshTriangle {
  int32_t VertexIndex[3] = {0, 0, 0};
  TTexCoord UV[3];
  int32_t PolyFlags = 0;
  int32_t TextureIndex = 0;
};

struct PackageMeshWedge {
  int32_t VertexIndex = 0;
  TTexCoord UV;
};

struct PackageMeshSequence {
  std::string Name;
  int32_t FirstFrame = 0;
  int32_t FrameCount = 0;
  float Rate = 0;
};

// The import state of the compiler window: the mesh as read, its skin slots and the
// Advanced Model Support values.
struct PackageImportState {
  int SourceKind = 0;  // 5 once a game package was chosen
  std::string PackageFile;
  std::string MeshPackage;
  std::string MeshName;
  PackageMeshClass MeshClass = PackageMeshClass::Mesh;
  // Where the mesh was read from (PackageFile, or the package file its import named).
  std::string MeshFile;

  std::vector<UTMeshVector> Vertices;  // Points for a SkeletalMesh
  std::vector<PackageMeshTriangle> MeshTriangles;
  std::vector<PackageMeshWedge> Wedges;
  std::vector<UTMeshFace> Faces;
  std::vector<UTMeshMaterial> MeshMaterials;
  std::vector<int32_t> TextureSlots;
  std::vector<PackageMeshSequence> Sequences;
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 1;
  int32_t SpecialVertexCount = 0;
  // For the summary, when the mesh carries a vertex remap: whether it was applied, and why not.
  std::string RemapSummary;
  GameMeshPose Pose;

  int32_t FaceSkin = 0;
  int32_t FixedSkin = -1;
  int32_t TeamSkin1 = 1;
  int32_t TeamSkin2 = 2;
  std::string TeamSkin;
  // The class's skins as its defaults and its skin package show them.
  ShippedSkins Shipped;

  bool AMS = false;
  std::string TalkTextureID = "C";
  int32_t HighestSkinNumber = 3;
  bool bRelaxedSkinRules = false;
  int32_t OldTextureNames = 0;
  std::array<bool, 4> ChangesWithTeam = {true, true, true, true};
  std::array<bool, 4> ChangesWithFace = {false, false, false, false};

  // Resets the mesh arrays and the Advanced Model Support values.
  void ClearMesh();
};

// The package page's controls as values.
struct PackagePageState {
  bool UseIntFiles = true;
  bool PageEnabled = true;
  bool ModelListVisible = false;
  bool ModelPanelVisible = false;
  // Sorted by caption ignoring case, as the list control shows them.
  std::vector<PackageModelEntry> Models;
  int SelectedModel = -1;
  std::string Description;
  std::vector<std::string> Summary;
  bool MirrorX = false;
  bool UseCompression = true;
  // The frame chooser (never shown; its values take effect all the same).
  bool UseAbsoluteFrame = false;
  std::vector<PackageMeshSequence> SequenceChoices;  // sorted by name ignoring case
  int SelectedSequence = -1;
  std::string RelativeFrame = "0";
  int RelativeFrameMax = 0;
  std::string AbsoluteFrame = "0";
  int AbsoluteFrameMax = 0;
  bool Animated = true;
  std::string StatusText;
};

// "(max. %d)" beside a frame number field.
std::string FrameMaxLabel(int maximum);

// Everything the generator needs from the package path besides the mesh.
struct PackageModelOutput {
  std::string BasePath;  // the mesh object name
  int SourceKind = 5;
  GameMeshPose Pose;
  std::string SourceFolder;  // the folder of the package the mesh was read from
  std::string MeshPackage;
  std::string MeshName;
  bool MirrorX = false;
  bool UseCompression = true;
  std::string Name;  // the description field
  int32_t FaceSkin = 0;
  int32_t FixedSkin = -1;
  int32_t TeamSkin1 = 1;
  int32_t TeamSkin2 = 2;
  std::string TeamSkin;
  ShippedSkins Shipped;
  bool AMS = false;
  std::string TalkTextureID = "C";
  int32_t HighestSkinNumber = 3;
  bool bRelaxedSkinRules = false;
  int32_t OldTextureNames = 0;
  std::array<bool, 4> ChangesWithTeam = {true, true, true, true};
  std::array<bool, 4> ChangesWithFace = {false, false, false, false};
};

// Writes the model extension; false when nothing was written (the user kept an existing one).
using PackageModelGenerator = std::function<bool(const TObjeto3D&, const PackageModelOutput&)>;

// ---- INT files ----

// The text of an INT file as 8-bit bytes: plain ASCII/8-bit, UTF-8 with a BOM (BOM dropped)
// or UTF-16 with a BOM (code units above 255 become "?").
std::string DecodeIntText(const std::vector<uint8_t>& bytes);
// The class paths of the player classes an INT text declares, in file order.
std::vector<std::string> IntPlayerClassPaths(std::string_view text);
// Adds the texture names an INT text declares for package (lower case, without package).
void AddIntTextureNames(std::string_view text, const std::string& package,
                        std::set<std::string>& names);
// The first class export of the package that a class path names, or -1. packageName is the
// package file's name without folder and extension.
int32_t FindPlayerClassExport(const TUTPackage& package, std::string_view classPath,
                              std::string_view packageName);
// A class export's own defaults (the stream must be usable; ReadObject/ReleaseObject inside).
PlayerClassInfo ReadPlayerClass(TUTPackage& package, int32_t exportIndex);

// ---- The package page ----

class PackageModelImport {
 public:
  explicit PackageModelImport(Dialogs& dialogs,
                              std::function<void(const std::string&)> status = {});
  ~PackageModelImport();
  PackageModelImport(const PackageModelImport&) = delete;
  PackageModelImport& operator=(const PackageModelImport&) = delete;

  // Fills the model list from the chosen file (an INT file when Page.UseIntFiles), selects
  // the first entry and reads it. False when nothing was listed.
  bool ListPackageModels(const std::string& file);
  // The same with the INT file's bytes given (file still names it).
  bool ListPackageModels(const std::string& file, const std::vector<uint8_t>& intBytes);

  // Selects an entry of Page.Models and reads it.
  bool SelectModel(int index);
  // Reads the selected entry's mesh, skin slots and Advanced Model Support information and
  // fills the summary. False when it showed a message instead (or nothing is selected).
  bool ReadSelectedModel();
  // The sequence box's change: relative frame 0, its maximum the sequence's last frame.
  void SelectSequence(int index);

  // Fills mesh from the import state and the page's frame and mirror choices. False when the
  // chosen frame or the mesh data was refused (a message was shown).
  bool BuildModel(TObjeto3D& mesh);
  // BuildModel, then the generator and the catalogue rebuild, then the closing message (not
  // when the generator wrote nothing).
  bool CompilePackageModel(TObjeto3D& mesh, const PackageModelGenerator& generate,
                           const std::function<void()>& rebuildCatalogue);
  // The generator's inputs for the model read last.
  PackageModelOutput Output() const;

  bool ModelRead() const { return modelRead_; }

  // Listing only (the command line without a model): the first entry is selected but not
  // read, so a problem of one model does not show while the models are listed.
  bool ListOnly = false;

  // Where a mesh package that the chosen package imports from is looked for after the chosen
  // package's own folder (the game's System folder: the game finds its packages there).
  std::vector<std::string> MeshPackageFolders;
  // Text shown under "Model compilation finished!" (after a blank line) when not empty.
  std::function<std::string(const PackageModelOutput&)> FinishedNote;

  PackagePageState Page;
  PackageImportState State;
  TUTPackage Package;

 private:
  // Disables the page with the hourglass for the length of a step; Release() ends it early,
  // so that a message is shown with the page usable again.
  class BusyPage {
   public:
    explicit BusyPage(PackageModelImport& owner) : owner_(owner) {
      if (owner_.busyDepth_++ == 0) {
        owner_.Page.PageEnabled = false;
        owner_.dialogs_.SetBusyCursor(true);
      }
    }
    ~BusyPage() { Release(); }
    BusyPage(const BusyPage&) = delete;
    BusyPage& operator=(const BusyPage&) = delete;
    void Release() {
      if (released_) return;
      released_ = true;
      if (--owner_.busyDepth_ == 0) {
        owner_.dialogs_.SetBusyCursor(false);
        owner_.Page.PageEnabled = true;
      }
    }

   private:
    PackageModelImport& owner_;
    bool released_ = false;
  };
  struct Notice {
    std::string Text;
    std::string Title;
    MsgIcon Icon = MsgIcon::None;
  };

  bool ListModels(const std::string& file, const std::vector<uint8_t>* intBytes);
  std::string listedFile_;  // the file the list was made from (an INT file or the package)
  std::optional<Notice> ListFromInt(const std::string& intFile,
                                    const std::vector<uint8_t>& intBytes);
  std::optional<Notice> OpenPackage();
  void ListMeshExports();
  bool ReadMesh(TUTPackage& holder, int32_t exportIndex, const std::string& className);
  void ReadAdvancedModelSupport(TUTPackage& holder);
  // The class's default skins and the texture names of its skin package.
  void ReadShippedSkins(const TUTPackage& holder, const std::string& meshFile);
  void FillFrameChooser();
  std::optional<std::string> ChosenFrame(int32_t& frame) const;
  std::optional<std::string> FillModel(TObjeto3D& mesh) const;
  void SetStatus(const std::string& text);
  void Error(const std::string& text);

  Dialogs& dialogs_;
  std::function<void(const std::string&)> status_;
  bool modelRead_ = false;
  int busyDepth_ = 0;
};

}  // namespace korvane
