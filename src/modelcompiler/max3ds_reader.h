// 3D Studio files: our own reader of the chunk tree, taking what the model compiler needs:
// the mesh objects with their vertices, texture coordinates, faces and material groups, and
// the release level of the version chunk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modelcompiler/model_source.h"
#include "models/mesh_container.h"

namespace korvane {

struct Max3DSMaterialGroup {
  std::string Name;
  std::vector<uint16_t> Faces;
};

struct Max3DSFace {
  uint16_t Vertex[3] = {0, 0, 0};
  uint16_t Flags = 0;
};

struct Max3DSMesh {
  std::string Name;
  std::vector<TVertex> Vertices;
  std::vector<TTexCoord> TexCoords;  // V upward, as stored; may be fewer than the vertices
  std::vector<Max3DSFace> Faces;
  std::vector<Max3DSMaterialGroup> Groups;
};

struct Max3DSFile {
  // 1, 2 or 3 from the version chunk; 0 when it is missing or holds another number.
  int Release = 0;
  std::vector<Max3DSMesh> Meshes;
};

// Chunk identifiers the reader walks or takes data from.
namespace chunk3ds {
inline constexpr uint16_t kMain = 0x4D4D;
inline constexpr uint16_t kVersion = 0x0002;
inline constexpr uint16_t kEditor = 0x3D3D;
inline constexpr uint16_t kObject = 0x4000;
inline constexpr uint16_t kTriangleMesh = 0x4100;
inline constexpr uint16_t kVertexList = 0x4110;
inline constexpr uint16_t kFaceList = 0x4120;
inline constexpr uint16_t kFaceMaterial = 0x4130;
inline constexpr uint16_t kMappingCoords = 0x4140;
}  // namespace chunk3ds

// Chunks deeper than this are refused.
inline constexpr int kMax3DSChunkDepth = 16;

// Throws ModelFileError (naming file) for a file that is not a 3D Studio file, is truncated,
// or has a chunk that does not fit inside the chunk holding it.
Max3DSFile Read3DS(std::span<const uint8_t> bytes, std::string_view file);

// "3DStudio model", "Triangles = " faces of the first mesh, "Meshes    = N"; maximum N - 1.
ModelFileInfo Read3DSInfo(const Max3DSFile& model);

// Fills mesh (cleared first) from mesh object number meshIndex. Faces in no material group get
// no material (kNoMaterial).
void Read3DSMesh(const Max3DSFile& model, uint32_t meshIndex, TObjeto3D& mesh,
                 std::string_view file);

}  // namespace korvane
