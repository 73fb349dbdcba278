/*
 * Holds a mesh as lists of frames, texture coordinates, triangles, materials and animations that
 * refer to each other by index. The Add methods append and return the new index, checking size
 * limits but not references, so a reader may fill the lists in the order its file gives them. The
 * accessors check indices on each call and throw MeshError with the number at fault.
 * CheckInvariants tests the references between the lists and is meaningful once filling is
 * complete.
 */
#include "models/mesh_container.h"

#include <cmath>

namespace korvane {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw MeshError("Mesh: " + what);
}

std::string N(size_t n) {
  return std::to_string(n);
}

void CheckCorner(int corner) {
  if (corner < 0 || corner > 2)
    Fail("triangle corner " + std::to_string(corner) + " does not exist");
}

}  // namespace

int32_t TObjeto3D::PackSequence(uint32_t firstFrame, uint32_t frameCount, double rate) {
  // Truncated toward zero; values no 32-bit integer can hold count as 0.
  int64_t whole = 0;
  // Checked before the cast, because converting NaN, an infinity or a value too large for the
  // integer type is undefined. A rate of 15.9 becomes 15.
  if (std::isfinite(rate) && std::fabs(rate) < 4294967296.0) whole = static_cast<int64_t>(rate);
  // First frame in the low 16 bits, frame count from bit 16, rate from bit 24. Frame 10, count 5
  // and rate 15 give 0x0F05000A. Nothing is masked, so the fields stay apart only for a first
  // frame below 65536 and a count below 256; of the rate, the low eight bits remain.
  uint32_t packed = firstFrame | (frameCount << 16) | (static_cast<uint32_t>(whole) << 24);
  return static_cast<int32_t>(packed);
}

void TObjeto3D::Clear() {
  frames_.clear();
  texCoords_.clear();
  triangles_.clear();
  materials_.clear();
  animations_.clear();
  // Frame 0 is the one rest frame SetCurrentFrame accepts for a mesh without frames, so an emptied
  // mesh has to return to it.
  currentFrame_ = 0;
}

size_t TObjeto3D::AddFrame() {
  frames_.emplace_back();
  return frames_.size() - 1;
}

// A length different from the other frames is accepted here; CheckInvariants reports it later.
size_t TObjeto3D::AddFrame(TFrame vertices) {
  if (vertices.size() > MaxVertices)
    Fail("a frame of " + N(vertices.size()) + " vertices is more than the " + N(MaxVertices) +
         " a mesh can address");
  frames_.push_back(std::move(vertices));
  return frames_.size() - 1;
}

void TObjeto3D::AddVertex(size_t frame, const TVertex& vertex) {
  if (frame >= frames_.size())
    Fail("frame " + N(frame) + " does not exist (the mesh holds " + N(frames_.size()) + ")");
  TFrame& f = frames_[frame];
  if (f.size() >= MaxVertices)
    Fail("frame " + N(frame) + " already holds the " + N(MaxVertices) +
         " vertices a mesh can address");
  f.push_back(vertex);
}

size_t TObjeto3D::AddTexCoord(const TTexCoord& texCoord) {
  if (texCoords_.size() >= MaxTexCoords)
    Fail("the mesh already holds the " + N(MaxTexCoords) + " texture coordinates it can address");
  texCoords_.push_back(texCoord);
  return texCoords_.size() - 1;
}

// The corner indices are not checked, so triangles may come before the vertices they use. A bad
// index shows up in CornerVertex, CornerTexCoord or CheckInvariants.
size_t TObjeto3D::AddTriangle(const TTriangle& triangle) {
  triangles_.push_back(triangle);
  return triangles_.size() - 1;
}

size_t TObjeto3D::AddMaterial(std::string name, int32_t kind) {
  materials_.push_back({std::move(name), kind});
  return materials_.size() - 1;
}

void TObjeto3D::SetMaterialKind(size_t material, int32_t kind) {
  if (material >= materials_.size())
    Fail("material " + N(material) + " does not exist (the mesh holds " + N(materials_.size()) +
         ")");
  materials_[material].Value = kind;
}

size_t TObjeto3D::AddAnimation(std::string name, int32_t packed) {
  animations_.push_back({std::move(name), packed});
  return animations_.size() - 1;
}

size_t TObjeto3D::AddAnimation(std::string name, uint32_t firstFrame, uint32_t frameCount,
                               double rate) {
  return AddAnimation(std::move(name), PackSequence(firstFrame, frameCount, rate));
}

void TObjeto3D::SetCurrentFrame(uint32_t frame) {
  // Zero passes even while the mesh is empty; any other number needs its frame to be there first.
  if (frame != 0 && frame >= frames_.size())
    Fail("frame " + N(frame) + " cannot be the rest frame: the mesh holds " + N(frames_.size()) +
         " frames");
  currentFrame_ = frame;
}

// The reference points into the frame list, so adding a frame or clearing the mesh can invalidate
// it.
const TFrame& TObjeto3D::Frame(size_t frame) const {
  if (frame >= frames_.size())
    Fail("frame " + N(frame) + " does not exist (the mesh holds " + N(frames_.size()) + ")");
  return frames_[frame];
}

const TVertex& TObjeto3D::Vertex(size_t frame, size_t vertex) const {
  const TFrame& f = Frame(frame);
  if (vertex >= f.size())
    Fail("vertex " + N(vertex) + " does not exist in frame " + N(frame) + " (it holds " +
         N(f.size()) + ")");
  return f[vertex];
}

const TTexCoord& TObjeto3D::TexCoord(size_t index) const {
  if (index >= texCoords_.size())
    Fail("texture coordinate " + N(index) + " does not exist (the mesh holds " +
         N(texCoords_.size()) + ")");
  return texCoords_[index];
}

const TTriangle& TObjeto3D::Triangle(size_t index) const {
  if (index >= triangles_.size())
    Fail("triangle " + N(index) + " does not exist (the mesh holds " + N(triangles_.size()) + ")");
  return triangles_[index];
}

const TaggedName& TObjeto3D::Material(size_t index) const {
  if (index >= materials_.size())
    Fail("material " + N(index) + " does not exist (the mesh holds " + N(materials_.size()) + ")");
  return materials_[index];
}

const TaggedName& TObjeto3D::Animation(size_t index) const {
  if (index >= animations_.size())
    Fail("animation " + N(index) + " does not exist (the mesh holds " + N(animations_.size()) +
         ")");
  return animations_[index];
}

const TVertex& TObjeto3D::CornerVertex(size_t frame, size_t triangle, int corner) const {
  CheckCorner(corner);
  const TTriangle& t = Triangle(triangle);
  const TFrame& f = Frame(frame);
  // Checked against this frame's own length, since frames may differ in length until
  // CheckInvariants has passed; the same triangle can be good in one frame and fail in another.
  size_t v = t.Vertex[corner];
  if (v >= f.size())
    Fail("triangle " + N(triangle) + " refers to vertex " + N(v) + ", but frame " + N(frame) +
         " holds " + N(f.size()) + " vertices");
  return f[v];
}

const TTexCoord& TObjeto3D::CornerTexCoord(size_t triangle, int corner) const {
  CheckCorner(corner);
  const TTriangle& t = Triangle(triangle);
  size_t c = t.TexCoord[corner];
  if (c >= texCoords_.size())
    Fail("triangle " + N(triangle) + " refers to texture coordinate " + N(c) +
         ", but the mesh holds " + N(texCoords_.size()));
  return texCoords_[c];
}

// A triangle may name a material the mesh does not have, and CheckInvariants lets that pass. Ask
// here before giving the number to Material, which would throw.
bool TObjeto3D::HasMaterial(size_t triangle) const {
  return Triangle(triangle).Material < materials_.size();
}

// Compares exactly, letter case included, and gives the first match when a name occurs twice.
int TObjeto3D::FindMaterial(std::string_view name) const {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (materials_[i].Name == name) return static_cast<int>(i);
  return -1;
}

void TObjeto3D::CheckInvariants() const {
  // Frame 0 sets the length the others must have. Without frames it is 0, so a mesh with triangles
  // but no frames fails at its first corner.
  size_t vertices = frames_.empty() ? 0 : frames_[0].size();
  for (size_t f = 1; f < frames_.size(); ++f)
    if (frames_[f].size() != vertices)
      Fail("frame " + N(f) + " holds " + N(frames_[f].size()) + " vertices, frame 0 holds " +
           N(vertices));
  for (size_t t = 0; t < triangles_.size(); ++t) {
    const TTriangle& tri = triangles_[t];
    for (int c = 0; c < 3; ++c) {
      if (tri.Vertex[c] >= vertices)
        Fail("triangle " + N(t) + " refers to vertex " + N(tri.Vertex[c]) + ", but a frame holds " +
             N(vertices) + " vertices");
      if (tri.TexCoord[c] >= texCoords_.size())
        Fail("triangle " + N(t) + " refers to texture coordinate " + N(tri.TexCoord[c]) +
             ", but the mesh holds " + N(texCoords_.size()));
    }
  }
  for (size_t a = 0; a < animations_.size(); ++a) {
    uint64_t first = SequenceFirstFrame(animations_[a].Value);
    uint64_t count = SequenceFrameCount(animations_[a].Value);
    // The sum is taken in 64 bits so that it cannot wrap. A sequence from frame 10 for 5 frames
    // uses 10 to 14 and passes with 15 frames, but not with 14.
    if (first + count > frames_.size())
      Fail("animation " + animations_[a].Name + " runs from frame " + N(first) + " for " +
           N(count) + " frames, but the mesh holds " + N(frames_.size()));
  }
  if (!frames_.empty() && currentFrame_ >= frames_.size())
    Fail("the rest frame " + N(currentFrame_) + " does not exist (the mesh holds " +
         N(frames_.size()) + " frames)");
}

}  // namespace korvane
