// The external model file path of the model compiler: choosing the format by extension, the
// information readers' summary and chooser, reading the mesh, the material order list the
// user arranges, the material adjustment and the compile step.
//
// The window's external page owns one ExternalModelImport and one TObjeto3D, and calls
// LoadModelFile when a file is chosen (then GetMeshData at once when ChooserEnabled() is
// false), GetMeshData for "Get Mesh Data...", MoveMaterialUp/Down for the arrows, and
// CompileExternalModel for "Compile..." followed by the catalogue rebuild.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modelcompiler/model_extension_writer.h"
#include "modelcompiler/model_source.h"
#include "models/mesh_container.h"
#include "platform/dialogs.h"

namespace korvane {

// Files larger than this are refused before they are read.
inline constexpr uint64_t kMaxModelFileBytes = uint64_t{256} << 20;

// The "Model file:" field's filter.
inline constexpr const char* kModelFileFilter =
    "All models (*_d.3d;*.3ds;*.ms3d;*.p3d)|*_d.3d;*.3ds;*.ms3d;*.p3d|Unreal 3D (*_d.3d)|*_d.3d|"
    "3DStudio (*.3ds)|*.3ds|MilkShape3D (*.ms3d)|*.ms3d|Painter3D (*.p3d)|*.p3d";

// By the upper-cased extension: ".3DS" 1, ".MS3D" 2, ".P3D" 3, ".3D" 4, else kSourceNone.
int SourceKindForFile(const std::string& path);

// An entry of the material order list: its text and the section slot it carries.
struct MaterialSlot {
  std::string Text;
  int Slot = 0;
  friend bool operator==(const MaterialSlot&, const MaterialSlot&) = default;
};

// The upper-cased name up to its first ".".
std::string MaterialKey(const std::string& name);
// 8 for ".WEAP" in the name, else 1 ".TWOS", 3 ".TRAN", 2 ".MASK", else 0.
int MaterialKindOfName(const std::string& name);

// One slot per distinct key: SKIN and SKIN0 take slot 0, the others 1, 2, ... in order.
std::vector<MaterialSlot> BuildMaterialOrderList(const TObjeto3D& mesh);
// Merges materials of the same key, sets their kinds from the name suffixes, and puts each at
// the position of its slot in the (user-ordered) list; triangles follow their material.
void AdjustMaterials(TObjeto3D& mesh, const std::vector<MaterialSlot>& order);

struct ExternalCompileOptions {
  std::string Name;  // the description field
  bool UseCompression = true;
  bool MirrorX = false;
};

class ExternalModelImport {
 public:
  explicit ExternalModelImport(Dialogs& dialogs, StatusFn status = {});

  // Decides the kind, runs the information reader. Returns false when the file was refused
  // with a message box (unknown format, not a MilkShape 3D or Painter 3D file). Throws
  // ModelFileError or FileError for a file that cannot be read.
  bool LoadModelFile(const std::string& path);

  int SourceKind() const { return sourceKind_; }
  // The chosen path; for Unreal 3D the path without "_d.3d" or "_a.3d".
  const std::string& ModelFile() const { return modelFile_; }
  const std::vector<std::string>& Summary() const { return info_.Summary; }
  int Maximum() const { return info_.Maximum; }
  bool ChooserEnabled() const { return info_.Maximum > 0; }
  // "(max. %d)"
  std::string MaximumLabel() const;

  // Reads mesh or frame number `number` into mesh and builds the material order list. Throws
  // ModelFileError (naming the file) for a number beyond the chooser or a damaged file.
  void GetMeshData(int number, TObjeto3D& mesh);
  const std::vector<MaterialSlot>& MaterialOrder() const { return order_; }
  // The model file's name without folder and extension, for the description field.
  const std::string& Description() const { return description_; }

  // Swap the entry with its neighbour; false (nothing changes) at the ends or without one.
  bool MoveMaterialUp(int index);
  bool MoveMaterialDown(int index);

  // Adjusts the materials (not for Painter 3D), then writes the model extension with a mesh
  // file name and shows "Model compilation finished!". The caller rebuilds the catalogue.
  GenerationResult CompileExternalModel(TObjeto3D& mesh, const ExternalCompileOptions& options,
                                        const std::string& programFolder);

 private:
  void Say(const std::string& text) const {
    if (status_) status_(text);
  }
  std::vector<uint8_t> Load(const std::string& path) const;
  std::string UnrealDataFile() const;
  std::string UnrealAnimationFile() const;

  Dialogs& dialogs_;
  StatusFn status_;
  int sourceKind_ = kSourceNone;
  std::string path_;
  std::string modelFile_;
  ModelFileInfo info_;
  std::vector<MaterialSlot> order_;
  TObjeto3D read_;  // the mesh as GetMeshData read it
  std::string description_;
};

}  // namespace korvane
