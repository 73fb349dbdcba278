// Mesh objects (VertMesh, Mesh, LodMesh, SkeletalMesh) written byte by byte for package
// tests: a test states the arrays it cares about; every other field is written with a small
// value of the right width, so a reader that takes a wrong width is caught.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/package/package_builder.h"
#include "unrealpackage/ut_mesh_data.h"

namespace korvane::test {

enum class MeshClass { VertMesh, Mesh, LodMesh, SkeletalMesh };
const char* MeshClassName(MeshClass meshClass);

// The count fields of the layout, for writing one of them hostile.
enum class MeshField {
  None,
  Vertices,
  Triangles,
  Sequences,
  Notifies,
  Connections,
  VertexLinks,
  Textures,
  Boxes,
  Spheres,
  TextureLods,
  PointCollapse,
  FaceLevels,
  Faces,
  WedgeCollapse,
  Wedges,
  Materials,
  SpecialFaces,
  Remap,
  ExtendedWedges,
  Points,
  Bones,
  BoneWeightIndices,
  BoneWeights,
  LocalPoints,
};

struct MeshSequence {
  std::string Name;  // goes into the name table; the group is "None"
  int32_t First = 0;
  int32_t Count = 0;
  float Rate = 0;
  std::vector<UTMeshNotify> Notifies = {};
};

struct MeshShape {
  MeshClass Class = MeshClass::LodMesh;
  // Written in the packed 4-byte form: x, y in eighths, z in quarters, all within +-127.
  std::vector<UTMeshVector> Vertices;
  // When given, the 8-byte form is written instead of Vertices.
  std::vector<std::array<uint16_t, 4>> WideVertices;
  // The distance the first skip offset claims; -1: the real one.
  int64_t ClaimedVertexBytes = -1;
  std::vector<UTMeshTriangle> Triangles;  // classic Mesh
  std::vector<MeshSequence> Sequences;
  std::vector<int32_t> Textures;
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 0;
  UTMeshVector Scale{1, 1, 1};
  UTMeshVector Origin{0, 0, 0};
  std::array<int32_t, 3> Rotation{0, 0, 0};
  std::vector<float> TextureLods;
  // LodMesh
  std::vector<UTMeshFace> Faces;
  std::vector<UTMeshWedge> Wedges;
  std::vector<UTMeshMaterial> Materials;
  int32_t SpecialVertexCount = 0;
  // Current frame vertex i was vertex VertexRemap[i] of frames of PreviousFrameVertexCount.
  std::vector<int32_t> VertexRemap;
  int32_t PreviousFrameVertexCount = 7;
  // SkeletalMesh
  std::vector<UTMeshVector> Points;
  std::vector<UTMeshBone> Bones;
  int32_t DefaultAnimation = 0;
  int32_t WeaponBoneIndex = 0;

  MeshField Hostile = MeshField::None;  // this count is written as 0x3FFFFFF0
};

// The packed 4-byte form of a vertex (the reader's DecodePackedVertex undoes it).
uint32_t PackVertex(const UTMeshVector& v);

// The object data of the mesh in the builder's package version, with an empty property list.
// serialOffset is where the data lands in the file: skip offsets are absolute.
std::vector<uint8_t> MeshData(PackageBuilder& builder, const MeshShape& shape,
                              int32_t serialOffset);

// Adds the mesh as an export of its class (imported from Engine); returns its reference.
// The builder must outlive its Build(), which lays the data out.
int32_t AddMesh(PackageBuilder& builder, std::string_view objectName, const MeshShape& shape);

// A LodMesh whose animation kept the vertex order from before its vertices were reordered:
// two frames of 5 old vertices (old vertex j of frame f at {10f + j, 0, j}), 4 current frame
// vertices (one special, then three model vertices) with remap {4, 0, 3, 1}, three wedges on
// model vertices 0, 1, 2 and one face. Frame f's wedges sit at X = 10f + 0, 10f + 3, 10f + 1;
// read without the remap they would sit at Vertices[4f + 1 ..].
MeshShape RemappedLodMesh();

}  // namespace korvane::test
