// The in-memory triangle mesh every model source is turned into: animation frames of vertex
// positions, per-corner texture coordinates, triangles with a material index, materials with
// their kinds and named animation sequences. Every indexed access is checked and a bad index
// raises MeshError naming what was asked for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class MeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TVertex {
  float X = 0;
  float Y = 0;
  float Z = 0;
  friend bool operator==(const TVertex&, const TVertex&) = default;
};

// U from the texture's left edge, V from its bottom edge, both 0 to 1.
struct TTexCoord {
  float U = 0;
  float V = 0;
  friend bool operator==(const TTexCoord&, const TTexCoord&) = default;
};

#pragma pack(push, 1)
struct TTriangle {
  uint16_t Vertex[3] = {0, 0, 0};
  uint16_t TexCoord[3] = {0, 0, 0};
  uint8_t Material = 0;
  friend bool operator==(const TTriangle&, const TTriangle&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TTriangle) == 13);
static_assert(sizeof(TVertex) == 12);
static_assert(sizeof(TTexCoord) == 8);

// Material kinds; only the low four bits of a material's integer are read.
enum MaterialKind : int32_t {
  kMaterialOrdinary = 0,
  kMaterialTwoSided = 1,
  kMaterialMasked = 2,
  kMaterialTranslucent = 3,
  kMaterialModulated = 4,
  kMaterialWeapon = 8,
};
// A triangle whose reader found no material for it.
inline constexpr uint8_t kNoMaterial = 255;

// A string-list entry carrying a 32-bit integer.
struct TaggedName {
  std::string Name;
  int32_t Value = 0;
  friend bool operator==(const TaggedName&, const TaggedName&) = default;
};

using TFrame = std::vector<TVertex>;

class TObjeto3D {
 public:
  static constexpr size_t MaxVertices = 65536;  // per frame: indices are 16-bit
  static constexpr size_t MaxTexCoords = 65536;

  // first | count << 16 | trunc(rate) << 24, a count above 255 spilling into the rate bits.
  static int32_t PackSequence(uint32_t firstFrame, uint32_t frameCount, double rate);
  static uint32_t SequenceFirstFrame(int32_t packed) {
    return static_cast<uint32_t>(packed) & 0xFFFF;
  }
  static uint32_t SequenceFrameCount(int32_t packed) {
    return (static_cast<uint32_t>(packed) >> 16) & 0xFF;
  }
  static uint32_t SequenceRate(int32_t packed) { return static_cast<uint32_t>(packed) >> 24; }

  // Empties every list and sets CurrentFrame to 0; every filler calls it first.
  void Clear();

  const std::vector<TFrame>& Frames() const { return frames_; }
  const std::vector<TTexCoord>& TexCoords() const { return texCoords_; }
  const std::vector<TTriangle>& Triangles() const { return triangles_; }
  const std::vector<TaggedName>& Materials() const { return materials_; }
  const std::vector<TaggedName>& Animations() const { return animations_; }
  uint32_t CurrentFrame() const { return currentFrame_; }

  // Fillers. Frames hold at most MaxVertices vertices, TexCoords at most MaxTexCoords.
  size_t AddFrame();
  size_t AddFrame(TFrame vertices);
  void AddVertex(size_t frame, const TVertex& vertex);
  size_t AddTexCoord(const TTexCoord& texCoord);
  size_t AddTriangle(const TTriangle& triangle);
  size_t AddMaterial(std::string name, int32_t kind);
  void SetMaterialKind(size_t material, int32_t kind);
  size_t AddAnimation(std::string name, int32_t packed);
  size_t AddAnimation(std::string name, uint32_t firstFrame, uint32_t frameCount, double rate);
  void SetCurrentFrame(uint32_t frame);

  // Checked access.
  const TFrame& Frame(size_t frame) const;
  const TVertex& Vertex(size_t frame, size_t vertex) const;
  const TTexCoord& TexCoord(size_t index) const;
  const TTriangle& Triangle(size_t index) const;
  const TaggedName& Material(size_t index) const;
  int32_t MaterialKindOf(size_t index) const { return Material(index).Value & 0xF; }
  const TaggedName& Animation(size_t index) const;
  // The vertex of a triangle's corner in a frame, and its texture coordinate.
  const TVertex& CornerVertex(size_t frame, size_t triangle, int corner) const;
  const TTexCoord& CornerTexCoord(size_t triangle, int corner) const;
  // True when the triangle's material has an entry (255 and other values beyond the list
  // put the triangle in no material).
  bool HasMaterial(size_t triangle) const;
  // Index of the material of that name, or -1.
  int FindMaterial(std::string_view name) const;

  // Throws MeshError describing the first broken rule: frames of unequal size, a triangle
  // index beyond its frame or coordinates, a sequence beyond the frames, CurrentFrame beyond
  // the frames.
  void CheckInvariants() const;

 private:
  std::vector<TFrame> frames_;
  std::vector<TTexCoord> texCoords_;
  std::vector<TTriangle> triangles_;
  std::vector<TaggedName> materials_;
  std::vector<TaggedName> animations_;
  uint32_t currentFrame_ = 0;
};

}  // namespace korvane
