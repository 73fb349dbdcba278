/*
 * Reads 3D Studio, MilkShape, Painter3D and Unreal 3D model files into a mesh and compiles that
 * mesh into a model extension. The calls build on each other: LoadModelFile picks the format and
 * reads the summary, GetMeshData reads one mesh or frame and lists its materials, the Move methods
 * reorder that list, and CompileExternalModel applies it and hands the mesh to
 * GenerateModelExtension. The source kind and the order list record how far the sequence has come:
 * they are reset early and filled late, so a failed step makes the later ones refuse. A kept copy
 * of the mesh as read lets compiling be repeated.
 */
#include "modelcompiler/model_file_import.h"

#include <cctype>
#include <map>

#include "modelcompiler/max3ds_reader.h"
#include "modelcompiler/milkshape_reader.h"
#include "modelcompiler/painter3d_reader.h"
#include "modelcompiler/unreal3d_reader.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Expects a key from MaterialKey(), already in upper case and without suffix. Both spellings stand
// for slot 0.
bool IsSkinKey(const std::string& key) {
  return key == "SKIN" || key == "SKIN0";
}

// The mesh with another material list and triangle materials; everything else kept.
void ReplaceMaterials(TObjeto3D& mesh, const std::vector<TaggedName>& materials,
                      const std::vector<uint8_t>& triangleMaterials) {
  // Copies are taken because Clear() empties the mesh they come from. For the same reason the
  // materials argument must not refer to the mesh's own list, and triangleMaterials needs one
  // entry per triangle.
  std::vector<TFrame> frames = mesh.Frames();
  std::vector<TTexCoord> coords = mesh.TexCoords();
  std::vector<TTriangle> triangles = mesh.Triangles();
  std::vector<TaggedName> animations = mesh.Animations();
  uint32_t current = mesh.CurrentFrame();
  mesh.Clear();
  for (auto& f : frames) mesh.AddFrame(std::move(f));
  for (const auto& c : coords) mesh.AddTexCoord(c);
  for (size_t t = 0; t < triangles.size(); ++t) {
    triangles[t].Material = triangleMaterials[t];
    mesh.AddTriangle(triangles[t]);
  }
  for (const auto& m : materials) mesh.AddMaterial(m.Name, m.Value);
  for (const auto& a : animations) mesh.AddAnimation(a.Name, a.Value);
  // Set last, once the frames it refers to are back in the mesh.
  mesh.SetCurrentFrame(current);
}

std::string NameWithoutExtension(const std::string& path) {
  std::string name = files::ExtractFileName(path);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

int SourceKindForFile(const std::string& path) {
  std::string ext = UpperCase(files::ExtractFileExt(path));
  if (ext == ".3DS") return kSource3DStudio;
  if (ext == ".MS3D") return kSourceMilkShape;
  if (ext == ".P3D") return kSourcePainter3D;
  if (ext == ".3D") return kSourceUnreal3D;
  return kSourceNone;
}

// Takes the part before the first dot, so "Skin.mask" and "SKIN.twos" share the key "SKIN".
// Without a dot, find() returns npos and substr() takes the whole name.
std::string MaterialKey(const std::string& name) {
  return UpperCase(name.substr(0, name.find('.')));
}

// The order of the tests decides when a name has several suffixes: "arm.twos.mask" is two-sided.
// Matching is by substring, so ".masked" counts as ".MASK" too.
int MaterialKindOfName(const std::string& name) {
  std::string upper = UpperCase(name);
  if (upper.find(".WEAP") != std::string::npos) return kMaterialWeapon;
  if (upper.find(".TWOS") != std::string::npos) return kMaterialTwoSided;
  if (upper.find(".TRAN") != std::string::npos) return kMaterialTranslucent;
  if (upper.find(".MASK") != std::string::npos) return kMaterialMasked;
  return kMaterialOrdinary;
}

// A key seen before reuses its slot; the list is looked up only among the entries this pass
// has named, so a material can never land on an entry it did not name.
std::vector<MaterialSlot> BuildMaterialOrderList(const TObjeto3D& mesh) {
  const size_t count = mesh.Materials().size();
  std::vector<MaterialSlot> list;
  // One placeholder more than there are materials, because slot 0 stays reserved even when no
  // material is called SKIN.
  for (size_t k = 0; k <= count; ++k)
    list.push_back({"Unused material #" + std::to_string(k), static_cast<int>(k)});
  std::map<std::string, int> named;
  int next = 1;
  for (const TaggedName& material : mesh.Materials()) {
    std::string key = MaterialKey(material.Name);
    if (named.count(key)) continue;
    // SKIN takes slot 0 and other keys count up from 1. "SKIN.mask", "arm", "SKIN.twos" give SKIN
    // in slot 0 and ARM in slot 1; "arm", "leg" give slots 1 and 2 and leave the placeholder in
    // slot 0.
    int slot = IsSkinKey(key) ? 0 : next++;
    list[slot] = {key, slot};
    named[key] = slot;
  }
  // Next is one past the highest slot handed out, so only unused placeholders at the end are cut.
  // A mesh without materials keeps the single entry for slot 0.
  list.resize(next);
  return list;
}

// Numbers the keys exactly as BuildMaterialOrderList does, then looks up where each slot now
// stands in the order. The list must therefore come from this same mesh, and the two numbering
// rules must change together.
void AdjustMaterials(TObjeto3D& mesh, const std::vector<MaterialSlot>& order) {
  // A reference into the mesh, valid only until ReplaceMaterials at the end clears it.
  const auto& materials = mesh.Materials();
  std::vector<uint8_t> triangleMaterials;
  // A triangle without a material entry stays without one, whatever positions the list adds.
  for (const TTriangle& t : mesh.Triangles())
    triangleMaterials.push_back(t.Material < materials.size() ? t.Material : kNoMaterial);
  // Comparisons use the original numbers. With HEAD and ARM, HEAD moves from 0 to 1 and ARM from 1
  // to 2; testing the updated list would carry HEAD's triangles along to 2 as well.
  const std::vector<uint8_t> remembered = triangleMaterials;
  // One entry more than there are materials: without a SKIN material every key takes a slot
  // from 1 on, and the last one lands on the position after the last material.
  std::vector<TaggedName> adjusted(materials.size() + 1);
  std::map<std::string, size_t> named;
  int next = 1;
  for (size_t i = 0; i < materials.size(); ++i) {
    std::string key = MaterialKey(materials[i].Name);
    int kind = MaterialKindOfName(materials[i].Name);
    size_t position;
    auto hit = named.find(key);
    if (hit != named.end()) {
      position = hit->second;
      // Materials that share a key become one entry, which keeps the numerically larger kind
      // whichever came first.
      adjusted[position].Value = std::max(adjusted[position].Value, kind);
    } else {
      int slot = IsSkinKey(key) ? 0 : next++;
      position = static_cast<size_t>(slot);
      // The position in the list wins over the slot number: with slots ordered 0, 2, 1, the
      // material of slot 1 goes to position 2. A slot the list lacks keeps its own number.
      for (size_t p = 0; p < order.size(); ++p)
        if (order[p].Slot == slot) position = p;
      // Checked before the position is used as an index and narrowed to uint8_t for the triangles.
      if (position >= adjusted.size() || position >= kMaxModelMaterials)
        throw ModelFileError("The material list does not fit the model's materials.");
      adjusted[position] = {key, kind};
      named[key] = position;
    }
    for (size_t t = 0; t < remembered.size(); ++t)
      if (remembered[t] == i) triangleMaterials[t] = static_cast<uint8_t>(position);
  }
  // Keeps positions 0 to next - 1. Where no SKIN exists, the reserved entry stays with an empty
  // name, and the extension writer gives it no section.
  adjusted.resize(static_cast<size_t>(next));
  ReplaceMaterials(mesh, adjusted, triangleMaterials);
}

ExternalModelImport::ExternalModelImport(Dialogs& dialogs, StatusFn status)
    : dialogs_(dialogs), status_(std::move(status)) {}

std::string ExternalModelImport::MaximumLabel() const {
  return Format("(max. %d)", {info_.Maximum});
}

// Nothing is cached: GetMeshData reads the file again through here, so the file must still be in
// place after LoadModelFile. The size limit is handed to the reader.
std::vector<uint8_t> ExternalModelImport::Load(const std::string& path) const {
  return files::ReadFileBytes(files::ResolvePath(path), kMaxModelFileBytes);
}

// For Unreal 3D files modelFile_ is the shared stem without _d or _a. The suffix is asked for in
// upper case, so a file named boy_d.3d is found only as far as ResolvePath matches letter case.
std::string ExternalModelImport::UnrealDataFile() const {
  return files::ResolvePath(modelFile_ + "_D.3D");
}

std::string ExternalModelImport::UnrealAnimationFile() const {
  return files::ResolvePath(modelFile_ + "_A.3D");
}

bool ExternalModelImport::LoadModelFile(const std::string& path) {
  // The earlier choice is dropped first. On a false return or an exception the kind stays
  // kSourceNone, and GetMeshData and CompileExternalModel refuse to run.
  sourceKind_ = kSourceNone;
  info_ = {};
  order_.clear();
  description_.clear();
  Say("Loading model information");
  int kind = SourceKindForFile(path);
  if (kind == kSourceNone) {
    dialogs_.MessageBox("Unknown file format.", "ERROR", MsgIcon::Error);
    return false;
  }
  std::string modelFile = path;
  if (kind == kSourceUnreal3D) {
    std::string stem = path.substr(0, path.size() - files::ExtractFileExt(path).size());
    // The pair is named after its base: boy_d.3d and boy_a.3d.
    if (!EndsWithText(stem, "_d") && !EndsWithText(stem, "_a")) {
      dialogs_.MessageBox(
          path + " is not an Unreal 3D model file: its name must end in _d.3d or _a.3d.", "ERROR",
          MsgIcon::Error);
      return false;
    }
    // Either half may be chosen: "m/boy_d.3d" and "m/boy_a.3d" both lead to "m/boy".
    modelFile = stem.substr(0, stem.size() - 2);
  }
  dialogs_.ProcessEvents();
  ModelFileInfo info;
  switch (kind) {
    case kSourceUnreal3D: {
      Say("Reading Unreal3D model information");
      std::string data = files::ResolvePath(modelFile + "_D.3D");
      std::string animation = files::ResolvePath(modelFile + "_A.3D");
      // The pair is read together: a missing partner is named, with where it was looked for.
      for (const auto& [file, letter] : {std::pair{data, 'd'}, std::pair{animation, 'a'}}) {
        if (files::FileExists(file)) continue;
        const std::string chosen = files::ExtractFileName(path);
        std::string partner = chosen;
        // The name is known to end in the letter plus ".3d", so this index is valid: in "boy_d.3d"
        // it is 4. Replacing only that letter, in the case the user's file has, gives "boy_a.3d"
        // or "BOY_A.3D".
        const size_t at = partner.size() - 4;  // the letter before ".3d"
        partner[at] = std::isupper(static_cast<unsigned char>(chosen[at]))
                          ? static_cast<char>(std::toupper(letter))
                          : letter;
        std::string text = "Unreal 3D " + std::string(letter == 'd' ? "data" : "animation") +
                           " file " + partner + " not found in: " + files::ExtractFilePath(path);
        // Partner equals chosen when the selected file itself is missing; the hint would then name
        // the same file twice.
        if (partner != chosen) text += " (it goes with " + chosen + ")";
        dialogs_.MessageBox(text, "ERROR", MsgIcon::Error);
        return false;
      }
      info = ReadUnreal3DInfo(Load(data), Load(animation), data, animation);
      break;
    }
    case kSource3DStudio:
      Say("Reading 3DStudio model information");
      info = Read3DSInfo(Read3DS(Load(path), path));
      break;
    case kSourceMilkShape: {
      Say("Reading MilkShape3D model information");
      std::vector<uint8_t> bytes = Load(path);
      if (!IsMilkShapeFile(bytes)) {
        dialogs_.MessageBox(path + " is not a valid MilkShape 3D file.", "ERROR", MsgIcon::Error);
        return false;
      }
      info = ReadMilkShapeInfo(ReadMilkShape(bytes, path));
      break;
    }
    case kSourcePainter3D: {
      Say("Reading Painter3D model information");
      std::vector<uint8_t> bytes = Load(path);
      // Only a view of the bytes, which have to stay alive until the info has been read.
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (!IsPainter3DFile(text)) {
        dialogs_.MessageBox(path + " is not a valid Painter 3D file.", "ERROR", MsgIcon::Error);
        return false;
      }
      info = ReadPainter3DInfo(text);
      break;
    }
  }
  // Stored only now that the format check and the reader have succeeded.
  sourceKind_ = kind;
  path_ = path;
  modelFile_ = modelFile;
  info_ = info;
  Say("Select the mesh/frame and press the \"Get Mesh Data\" button.");
  return true;
}

void ExternalModelImport::GetMeshData(int number, TObjeto3D& mesh) {
  if (sourceKind_ == kSourceNone) throw ModelFileError("No model file has been chosen.");
  // Number 0 is accepted whatever the maximum is. With a maximum of 5, 0 to 5 pass and 6 throws; a
  // negative maximum is shown as 0 in the message.
  if (number < 0 || (number > 0 && number > info_.Maximum))
    throw ModelFileError(Format("The mesh/frame number %d is not between 0 and %d.",
                                {number, std::max(0, info_.Maximum)}));
  Say("Reading mesh");
  mesh.Clear();
  // Emptied before reading, so if a reader throws, CompileExternalModel finds no order and does
  // not compile the previous mesh.
  order_.clear();
  const uint32_t chosen = static_cast<uint32_t>(number);
  switch (sourceKind_) {
    case kSourceUnreal3D: {
      Say("Reading Unreal3D mesh");
      std::string data = UnrealDataFile(), animation = UnrealAnimationFile();
      std::string warning;
      ReadUnreal3DMesh(Load(data), Load(animation), chosen, mesh, data, animation, &warning);
      // A warning is shown but does not stop the import; the mesh read so far is used.
      if (!warning.empty()) dialogs_.MessageBox(warning, "WARNING", MsgIcon::Warning);
      break;
    }
    case kSource3DStudio:
      Say("Reading 3DStudio mesh");
      Read3DSMesh(Read3DS(Load(path_), path_), chosen, mesh, path_);
      break;
    case kSourceMilkShape:
      Say("Reading MilkShape3D mesh");
      // The chosen number is not passed on for this format: the file is read as one mesh.
      ReadMilkShapeMesh(ReadMilkShape(Load(path_), path_), mesh, path_);
      break;
    case kSourcePainter3D: {
      Say("Reading Painter3D mesh");
      std::vector<uint8_t> bytes = Load(path_);
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      ReadPainter3DMesh(text, chosen, mesh, path_);
      Say("Recreating materials for Painter3D model");
      // Has to run before the order list is built, since that list is made from the mesh's
      // materials.
      RecreatePainter3DMaterials(mesh);
      break;
    }
  }
  Say("Obtaining materials list");
  order_ = BuildMaterialOrderList(mesh);
  // The untouched copy that each compile starts from; the caller's mesh may change afterwards
  // without affecting it.
  read_ = mesh;
  description_ = NameWithoutExtension(modelFile_);
  Say("Reorder the materials and press the \"Compile\" button.");
}

// Refuses the first entry and indexes outside the list. A swap moves name and slot together, which
// is how AdjustMaterials later recognises the material at its new place.
bool ExternalModelImport::MoveMaterialUp(int index) {
  if (index <= 0 || index >= static_cast<int>(order_.size())) return false;
  std::swap(order_[index], order_[index - 1]);
  return true;
}

bool ExternalModelImport::MoveMaterialDown(int index) {
  if (index < 0 || index + 1 >= static_cast<int>(order_.size())) return false;
  std::swap(order_[index], order_[index + 1]);
  return true;
}

// The mesh parameter is output only: its contents are replaced by the mesh last read, then
// adjusted.
GenerationResult ExternalModelImport::CompileExternalModel(TObjeto3D& mesh,
                                                           const ExternalCompileOptions& options,
                                                           const std::string& programFolder) {
  if (sourceKind_ == kSourceNone || order_.empty())
    throw ModelFileError("No mesh has been read from a model file.");
  Say("Compiling");
  // Each compile starts from the materials as read, so compiling again after reordering
  // neither loses the kinds the name suffixes gave nor applies the order twice.
  mesh = read_;
  // Painter3D meshes keep the materials recreated at reading, so the order list does not affect
  // their output.
  if (sourceKind_ != kSourcePainter3D) {
    Say("Adjusting materials");
    AdjustMaterials(mesh, order_);
  }
  // The extension writer frames the model by its current frame, so the view is fitted to the first
  // one.
  mesh.SetCurrentFrame(0);
  // Fields not set here keep their defaults: no pose, so the placement goes by source kind, and
  // skin slots of -1, so each written section gets Face=Yes.
  ModelExtensionRequest request;
  request.BasePath = modelFile_;
  request.SourceKind = sourceKind_;
  request.MirrorX = options.MirrorX;
  request.UseCompression = options.UseCompression;
  request.WithMeshFile = true;
  request.Name = options.Name;
  GenerationResult result = GenerateModelExtension(mesh, request, programFolder, dialogs_, status_);
  Say("End of compilation, press the \"Finish\" button to leave.");
  // Declining to overwrite an existing model extension writes nothing: nothing was finished.
  if (result.ExtensionWritten)
    dialogs_.MessageBox("Model compilation finished!", "Compilation", MsgIcon::None);
  return result;
}

}  // namespace korvane
