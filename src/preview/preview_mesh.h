// Getting the model's game mesh into the preview: finding and reading the mesh package,
// converting a classic, LOD or skeletal mesh into the mesh container, and turning the
// container into the morph-target data of the eight section actors.
//
// Mesh data comes from outside (any package the user points a model at), so the conversion
// checks every index against the arrays it addresses and refuses meshes whose frames would
// need more memory than a preview can sensibly hold, with a PreviewMeshError naming the fault.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/mesh_container.h"
#include "models/model_description.h"
#include "preview/scene.h"
#include "unrealpackage/ut_mesh_data.h"

namespace korvane {

class Dialogs;
class Registry;
class TUTObjectClassMesh;

class PreviewMeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kMeshPackageNotFound = "Mesh package not found";
inline constexpr const char* kMeshNotFoundInPackage = "Mesh not found in package";
inline constexpr const char* kInvalidMesh = "Invalid Mesh";

// Bounds on what one preview holds: frames, vertices over all frames, and faces over all
// frames (each face of each frame costs 72 bytes of actor data).
inline constexpr int64_t kMaxPreviewFrames = 65536;
inline constexpr int64_t kMaxPreviewFrameVertices = int64_t{1} << 24;
inline constexpr int64_t kMaxPreviewFaceFrames = int64_t{1} << 23;

struct MeshSequence {
  std::string Name;
  int32_t FirstFrame = 0;
  int32_t FrameCount = 0;
  float Rate = 0;
};

// The arrays of a mesh the conversion reads. Faces empty: a classic mesh (Triangles);
// otherwise a LOD mesh (Wedges, Faces, Materials) whose positions come from Points when it
// is skeletal and from Vertices otherwise.
struct MeshSource {
  std::span<const UTMeshVector> Vertices;
  std::span<const UTMeshVector> Points;
  std::span<const UTMeshTriangle> Triangles;
  std::span<const UTMeshWedge> Wedges;
  std::span<const UTMeshFace> Faces;
  std::span<const UTMeshMaterial> Materials;
  std::vector<MeshSequence> Sequences;
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 0;
  int32_t SpecialVertexCount = 0;
  bool Skeletal = false;
};

// The arrays of a mesh object that has been read (they stay owned by it); sequence names
// come from its package's name table.
MeshSource MeshSourceOf(const TUTObjectClassMesh& mesh);

// Clears target and fills it: sequences with CurrentFrame from "breath1", then one frame per
// animation frame (at least one) and the faces, x negated and corners reversed when mirrorX
// is set. Throws PreviewMeshError.
void ConvertMesh(const MeshSource& source, bool mirrorX, TObjeto3D& target);

// Morph targets of the section actor that draws mesh texture slot `slot` (0-based): every
// face whose Material equals slot, in face order. onFrame runs before each frame is built.
// Throws PreviewMeshError when the container's indices are inconsistent.
void BuildActorMesh(const TObjeto3D& mesh, int slot, ActorMesh& out,
                    const std::function<void(size_t frame)>& onFrame = {});
// One animation per sequence: start from bits 0-15, end = start + (bits 16-23) - 1.
std::vector<ActorAnimation> ActorAnimationsOf(const TObjeto3D& mesh);

// The folder where a model's mesh packages are looked for first: for Unreal Tournament the
// System folder of the configured game folder (or, when none is configured, the one the
// registry names), for other games the program folder. Ends with "/".
std::string MeshPackageFolder(GameId game, const std::string& gameFolder, const Registry& registry,
                              const std::string& programFolder);
// folder + package + ".U", else programFolder + package + ".U", else sourceFolder (the folder
// the model was compiled from) + package + ".U", names matched ignoring case. A package name
// holding a path separator or naming "." or ".." is never looked up.
std::optional<std::string> FindMeshPackage(const std::string& folder,
                                           const std::string& programFolder,
                                           const std::string& packageName,
                                           const std::string& sourceFolder = {});
// "Mesh package not found" and what was looked for where.
std::string MeshPackageNotFoundMessage(const std::string& folder, const std::string& programFolder,
                                       const std::string& packageName,
                                       const std::string& sourceFolder = {});

// Empty when the preview finds the package in folder or programFolder; otherwise what a
// user who just compiled the model needs to hear: the package is found only in sourceFolder
// (or nowhere), and how to mend it.
std::string MeshPackageReachNote(const std::string& folder, const std::string& programFolder,
                                 const std::string& packageName, const std::string& sourceFolder);

// Clears target, finds the package of meshReference ("Package.Object"), reads the mesh and
// converts it. Throws PreviewMeshError (kMeshPackageNotFound, kMeshNotFoundInPackage,
// kInvalidMesh, or a conversion fault) or the package library's errors.
void LoadPackageMesh(TObjeto3D& target, const std::string& meshReference, bool mirrorX,
                     const std::string& folder, const std::string& programFolder,
                     const std::string& sourceFolder = {});

// Clears target and fills it from the model's own mesh file (its "3DFile", loose beside a
// ".kvre" or inside its ".kvrez"). False when the model has no such file; throws
// MeshFileError for a damaged one.
bool LoadModelMeshFile(TObjeto3D& target, const TModelo& model);
// Whether LoadModelMeshFile finds a file to read.
bool HasModelMeshFile(const TModelo& model);

// The same (or, for a model without a game mesh, LoadModelMeshFile), showing any error in an
// "ERROR" box and answering false; never throws. The busy cursor is on while it runs.
bool ReadPackageMesh(TObjeto3D& target, const TModelo& model, const std::string& folder,
                     const std::string& programFolder, Dialogs& dialogs);

}  // namespace korvane
