// MilkShape 3D files (".ms3d"): vertices, triangles with their texture coordinates, groups that
// give triangles a material, and the material names. Bones and animation are not used.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modelcompiler/model_source.h"
#include "models/mesh_container.h"

namespace korvane {

inline constexpr std::string_view kMilkShapeIdentifier = "MS3D000000";
inline constexpr size_t kMilkShapeVertexSize = 15;
inline constexpr size_t kMilkShapeTriangleSize = 70;
inline constexpr size_t kMilkShapeMaterialSize = 361;

struct MilkShapeTriangle {
  uint16_t Vertex[3] = {0, 0, 0};
  float S[3] = {0, 0, 0};
  float T[3] = {0, 0, 0};
};

struct MilkShapeGroup {
  std::string Name;
  std::vector<uint16_t> Triangles;
  int8_t Material = -1;  // -1: none
};

struct MilkShapeFile {
  std::vector<TVertex> Vertices;
  std::vector<MilkShapeTriangle> Triangles;
  std::vector<MilkShapeGroup> Groups;
  std::vector<std::string> Materials;
  int32_t TotalFrames = 0;
};

// True when the file starts with the identifier.
bool IsMilkShapeFile(std::span<const uint8_t> bytes);

// Throws ModelFileError (naming file) for a truncated or damaged file.
MilkShapeFile ReadMilkShape(std::span<const uint8_t> bytes, std::string_view file);

// "MilkShape3D model", "Triangles = N", "Frames    = N (cannot select in this version)"; max 0.
ModelFileInfo ReadMilkShapeInfo(const MilkShapeFile& model);

// Fills mesh (cleared first): one frame, texture coordinates (s, 1 - t) per corner, materials
// from the groups (kNoMaterial for a triangle in no group with a material), material names.
void ReadMilkShapeMesh(const MilkShapeFile& model, TObjeto3D& mesh, std::string_view file);

}  // namespace korvane
