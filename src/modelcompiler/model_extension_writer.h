// The last step of both compile paths: wire bitmaps per material, the model extension text,
// and optionally the compressed model extension, all in the program folder's CustomModels/.
//
// The game package path fills a ModelExtensionRequest from its import state (SourceKind 5,
// MeshPackage, MeshName, the class's skin slots and Advanced Model Support values) with
// WithMeshFile false; the external file path passes kind 1 to 4, WithMeshFile true and skin
// slots of -1. Afterwards the caller rebuilds the catalogue, or calls
// GenerateModelExtensionAndRebuild for both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "modelcompiler/model_placement.h"
#include "modelcompiler/model_source.h"
#include "modelcompiler/shipped_skin_naming.h"
#include "models/mesh_container.h"
#include "platform/dialogs.h"

namespace korvane {

class ModelCatalogue;
class TModelo;

class ModelGenerationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The skin rules a package's "<Package>SkinInfo" class declares; defaults for other models.
struct AdvancedModelSupportInfo {
  bool AMS = false;
  std::string TalkTextureID = "C";
  int32_t HighestSkinNumber = 3;
  bool bRelaxedSkinRules = false;
  int32_t OldTextureNames = 0;
  std::array<bool, 4> ChangesWithTeam{true, true, true, true};
  std::array<bool, 4> ChangesWithFace{false, false, false, false};
};

struct ModelExtensionRequest {
  // The compiler window's state.
  std::string BasePath;  // the mesh object name, or the model file's path
  int SourceKind = kSourceNone;
  std::string MeshPackage;
  std::string MeshName;
  // "Mirror X" as ticked; the mesh given was filled with it.
  bool MirrorX = false;
  bool UseCompression = true;
  AdvancedModelSupportInfo Ams;
  // A game mesh's own pose: the model extension then places the model as the game shows it
  // (scale, rotation, mirror for the change of handedness) and frames it with presets.
  // Without it a game package model gets the plain placement of earlier versions.
  std::optional<GameMeshPose> Pose;
  // The folder the mesh package was compiled from, kept for the preview to search.
  std::string SourceFolder;
  // The generator's arguments.
  bool WithMeshFile = false;
  std::string Name;
  int32_t FaceSkin = -1;
  int32_t FixedSkin = -1;  // carried for the callers; it changes nothing in the output
  int32_t TeamSkin1 = -1;
  int32_t TeamSkin2 = -1;
  std::string TeamSkin;
  // The skins the model ships with, where a game package tells: patterns that explain their
  // names are derived from them (ShippedSkinNaming).
  ShippedSkins Shipped;
};

struct GenerationResult {
  std::string ModelFolder;        // ".../CustomModels/"
  std::string ExtensionFile;      // base + ".kvre" (packed and deleted when compressing)
  std::string MeshFile;           // base + ".kvrm" for external model files, else empty
  std::string ArchiveFile;        // base + ".kvrez" when compressing, else empty
  bool ExtensionWritten = false;  // false when the user refused to overwrite
  // Files on disk afterwards: the loose bitmaps and model extension, or the archive.
  std::vector<std::string> Written;
  // Entry names added to or refreshed in the archive.
  std::vector<std::string> ArchiveEntries;
};

// The base path's file name without folder and extension; throws ModelGenerationError when
// nothing usable is left (empty, "." or "..").
std::string ModelExtensionBaseName(std::string_view basePath);

// Where the model extension places the model: from the pose for a game mesh that has one,
// else the fixed values by source kind.
ModelPlacement PlacementFor(const ModelExtensionRequest& request);

// The model extension's lines, without line ends.
std::vector<std::string> ModelExtensionLines(const TObjeto3D& mesh,
                                             const ModelExtensionRequest& request);

// Writes the wire bitmaps, the model extension and (for external model files) the mesh file,
// loose or packed into base + ".kvrez" (entries added or refreshed, others kept). When a model
// extension of that name exists, loose or compressed, it first asks whether to overwrite it;
// No writes nothing. Replacing one form by the other removes the old one. Throws with the
// reason when a file cannot be written; whatever this call wrote is then removed and the
// earlier files are as they were.
GenerationResult GenerateModelExtension(const TObjeto3D& mesh, const ModelExtensionRequest& request,
                                        const std::string& programFolder, Dialogs& dialogs,
                                        const StatusFn& status = {});

// The same, then "Reloading models..." and the catalogue rebuilt so the new model is listed.
GenerationResult GenerateModelExtensionAndRebuild(const TObjeto3D& mesh,
                                                  const ModelExtensionRequest& request,
                                                  const std::string& programFolder,
                                                  Dialogs& dialogs, ModelCatalogue& catalogue,
                                                  TModelo& currentModel, bool updateMode,
                                                  const StatusFn& status = {});

}  // namespace korvane
