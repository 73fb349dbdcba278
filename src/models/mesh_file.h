// The ".kvrm" mesh file: a model made from an external model file carries its mesh container
// in it, beside its model extension or inside its ".kvrez", so the preview can show it
// without the original files. Layout in docs/mesh-file.md.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/mesh_container.h"

namespace korvane {

class MeshFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kMeshFileSignature[4] = {'K', 'V', 'R', 'M'};
inline constexpr uint32_t kMeshFileVersion = 1;
inline constexpr const char* kMeshFileExtension = ".kvrm";
// Mesh files larger than this are refused unread.
inline constexpr uint64_t kMaxMeshFileBytes = uint64_t{256} << 20;

std::vector<uint8_t> EncodeMeshFile(const TObjeto3D& mesh);

// Clears mesh and fills it from bytes. A damaged file throws MeshFileError
// "The mesh file <name> is damaged: <why>."; mesh is then left empty.
void DecodeMeshFile(std::span<const uint8_t> bytes, const std::string& name, TObjeto3D& mesh);

}  // namespace korvane
