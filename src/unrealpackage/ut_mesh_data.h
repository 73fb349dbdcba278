// The records mesh objects decode into, and the two vertex encodings of mesh data.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

struct UTMeshVector {
  float X = 0, Y = 0, Z = 0;
  friend bool operator==(const UTMeshVector&, const UTMeshVector&) = default;
};

struct UTMeshBox {
  UTMeshVector Min, Max;
  uint8_t Valid = 0;
};

// Packages below version 62 store no W; it is then -1.
struct UTMeshSphere {
  float X = 0, Y = 0, Z = 0, W = 0;
};

struct UTMeshUV {
  uint8_t U = 0, V = 0;
  friend bool operator==(const UTMeshUV&, const UTMeshUV&) = default;
};

struct UTMeshTriangle {
  int32_t VertexIndex[3] = {0, 0, 0};  // 16-bit in the file
  UTMeshUV UV[3];
  int32_t PolyFlags = 0;
  int32_t TextureIndex = 0;
};

struct UTMeshNotify {
  float Time = 0;
  int32_t Function = 0;  // name reference
};

struct TUT_Struct_AnimSeq {
  int32_t Name = 0;   // name reference
  int32_t Group = 0;  // name reference
  int32_t StartFrame = 0;
  int32_t NumFrames = 0;
  std::vector<UTMeshNotify> Notifies;
  float Rate = 0;
};

struct UTMeshFace {
  int32_t WedgeIndex[3] = {0, 0, 0};  // 16-bit words in the file
  int32_t MaterialIndex = 0;
};

struct UTMeshWedge {
  int32_t VertexIndex = 0;  // counts from after the special vertices of a frame
  uint8_t U = 0, V = 0;
};

struct UTMeshMaterial {
  int32_t Flags = 0;
  int32_t TextureIndex = 0;
};

struct UTMeshBone {
  int32_t Name = 0;  // name reference
  int32_t Flags = 0;
  float Orientation[4] = {0, 0, 0, 0};
  float Position[3] = {0, 0, 0};
  float Size[4] = {0, 0, 0, 0};
  int32_t ChildCount = 0;
  int32_t ParentIndex = 0;
};

// Vertex encodings of a mesh's vertex array.
enum class UTVertexForm { Packed4, Wide8 };

// The packed 4-byte form: 11 bits X and Y in eighths, 10 bits Z in quarters; values above
// 128 wrap to negative (exactly 128 stays).
UTMeshVector DecodePackedVertex(uint32_t value);
// The 8-byte form: four 16-bit words, X, Y, Z in 256ths (above 128 wraps), the fourth unused.
UTMeshVector DecodeWideVertex(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

// Which form a vertex array uses. game is the package's game code (Deus Ex, 7, always uses
// the 8-byte form); count the vertex count; endPosition the array's end inside the object's
// data from the skip offset (0 when the version has none); position where the array begins.
// Otherwise the 8-byte form is chosen when (end - position) / count, truncated, is exactly 8.
UTVertexForm ChooseVertexForm(uint8_t game, int64_t count, int64_t endPosition, int64_t position);

// Deus Ex packages always store the 8-byte form.
inline constexpr uint8_t kWideVertexGame = 7;
inline constexpr int kWideVertexBytes = 8;
inline constexpr int kPackedVertexBytes = 4;

// Version thresholds of mesh data.
inline constexpr uint16_t kMeshSkipOffsetVersion = 62;      // skip offsets and sphere W from here
inline constexpr uint16_t kMeshOneTextureLodVersion = 65;   // exactly one LOD float
inline constexpr uint16_t kMeshTextureLodListVersion = 66;  // a counted list from here

}  // namespace korvane
