// Unreal 3D model files: a data file ("_d.3d": triangles with their texture coordinates and
// texture numbers) and an animation file ("_a.3d": frames of packed vertices).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "modelcompiler/model_source.h"
#include "models/mesh_container.h"

namespace korvane {

inline constexpr size_t kUnreal3DHeaderSize = 48;
inline constexpr size_t kUnreal3DTriangleSize = 16;

// Triangle type of a weapon triangle (low four bits): it makes a material but no triangle.
inline constexpr int kUnreal3DWeaponType = 8;

// How the animation file holds its frames: as many vertices a frame as the data file names,
// or one fewer (files some exporters wrote; the game's importer takes them, the missing
// vertex then lies at the origin).
struct Unreal3DFrameLayout {
  uint32_t Frames = 0;
  uint32_t VerticesPerFrame = 0;
  bool OneVertexShort = false;
};
// Throws ModelFileError naming the file when it cannot hold the frames it declares.
Unreal3DFrameLayout Unreal3DAnimationLayout(std::span<const uint8_t> animation,
                                            uint16_t vertexCount, std::string_view animationName);

// "Unreal3D model", "Triangles = N", "Frames    = N"; maximum frame count - 1. Throws
// ModelFileError when either file cannot hold what its header declares.
ModelFileInfo ReadUnreal3DInfo(std::span<const uint8_t> data, std::span<const uint8_t> animation,
                               std::string_view dataName, std::string_view animationName);

// Fills mesh (cleared first) with one frame: frame number frame of the animation file. For a
// file one vertex short, warning (when given) receives a text naming the shortfall.
void ReadUnreal3DMesh(std::span<const uint8_t> data, std::span<const uint8_t> animation,
                      uint32_t frame, TObjeto3D& mesh, std::string_view dataName,
                      std::string_view animationName, std::string* warning = nullptr);

// One packed vertex: 11 bits a, 11 bits b, 10 bits c, as (-b, -a, c).
TVertex UnpackUnreal3DVertex(uint32_t packed);

// "SKIN" + texture number, with ".WEAP", ".TWOS", ".TRAN" or ".MASK" by the triangle type.
std::string Unreal3DMaterialName(uint8_t type, uint8_t textureNumber);

}  // namespace korvane
