// Turning the mesh read from a package into the compiler's TObjeto3D. Every index taken from
// the package is checked before it is used, so a damaged mesh is refused with a message
// instead of reading outside the vertex arrays.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "modelcompiler/package_import.h"
#include "util/format.h"

namespace korvane {

namespace {

// Turns the mesh held in State, with the choices in Page, into a TObjeto3D and hands it to the
// generator. FillModel does the conversion: ChosenFrame settles the frame, CheckMeshData vets the
// counts and indices, and only then are positions, triangles and materials copied without further
// tests. Problems travel up as optional message texts, where an empty optional means success, and
// BuildModel and CompilePackageModel show them. A new index read in FillModel therefore needs a
// matching test in CheckMeshData.
constexpr int32_t kMaxMaterialIndex = 255;  // materials are addressed by one byte

std::string N(int64_t value) {
  return std::to_string(value);
}

// A texture index with no slot counts as a slot holding none, which is not an import.
bool SlotIsImport(const PackageImportState& state, int32_t textureIndex) {
  // The negative test has to come first, since the cast to size_t would turn -1 into a huge
  // number.
  if (textureIndex < 0 || static_cast<size_t>(textureIndex) >= state.TextureSlots.size())
    return false;
  return state.TextureSlots[static_cast<size_t>(textureIndex)] < 0;
}

// The first matching bit wins, so the order is a priority: 0x102 gives masked because 0x2 is
// tested before 0x100, and the two-sided bit is then lost.
int32_t TriangleKind(int32_t polyFlags) {
  if (polyFlags & 0x2) return kMaterialMasked;
  if (polyFlags & 0x40) return kMaterialModulated;
  if (polyFlags & 0x4) return kMaterialTranslucent;
  if (polyFlags & 0x100) return kMaterialTwoSided;
  return kMaterialOrdinary;
}

// Unlike TriangleKind, a kind here needs both of its bits: 0x140 is 0x100 plus 0x40, so 0x40 alone
// stays ordinary. Modulated is tested first, so 0x142 gives modulated, and plain 0x100 comes last
// because the other three contain it.
int32_t LodMaterialKind(int32_t flags) {
  auto has = [flags](int32_t bits) { return (flags & bits) == bits; };
  if (has(0x140)) return kMaterialModulated;
  if (has(0x104)) return kMaterialTranslucent;
  if (has(0x102)) return kMaterialMasked;
  if (has(0x100)) return kMaterialTwoSided;
  return kMaterialOrdinary;
}

// Why the mesh data cannot be turned into a model, or nothing. firstFrame and frames give
// the frames whose positions are taken.
std::optional<std::string> CheckMeshData(const PackageImportState& s, int64_t firstFrame,
                                         int64_t frames) {
  const bool skeletal = s.MeshClass == PackageMeshClass::SkeletalMesh;
  const int64_t perFrame = s.FrameVertexCount;
  const int64_t available = static_cast<int64_t>(s.Vertices.size());
  if (perFrame <= 0 || available == 0) return "The mesh " + s.MeshName + " has no vertices.";
  if (s.SpecialVertexCount < 0 || s.SpecialVertexCount > perFrame)
    return "The mesh " + s.MeshName + " has " + N(s.SpecialVertexCount) +
           " special vertices in frames of " + N(perFrame) + " vertices.";
  // A skeletal mesh holds one pose; the others one block of positions per frame.
  if (!skeletal && (firstFrame + frames) * perFrame > available)
    return "The mesh " + s.MeshName + " holds " + N(available) + " vertex positions, too few for " +
           N(firstFrame + frames) + " frames of " + N(perFrame) + " vertices.";

  // Whether position index i (within a frame) lies inside the vertex array.
  auto positionOk = [&](int64_t i) {
    if (i < 0) return false;
    if (skeletal) return i < available;
    // Staying below perFrame keeps an index inside its own frame's block; together with the block
    // count tested above, this bounds f * perFrame + i for each frame copied.
    return i < perFrame;
  };
  // FillModel stores the texture index in a uint8_t, so a larger value would silently wrap to
  // another material.
  auto materialOk = [](int32_t textureIndex) {
    return textureIndex >= 0 && textureIndex <= kMaxMaterialIndex;
  };

  // A Mesh has triangles that index the frame's vertices directly, so perFrame is what the vertex
  // limit applies to. Wedges, faces and mesh materials play no part in this branch.
  if (s.MeshClass == PackageMeshClass::Mesh) {
    if (perFrame > static_cast<int64_t>(TObjeto3D::MaxVertices))
      return "The mesh " + s.MeshName + " has " + N(perFrame) + " vertices per frame; a model " +
             "can hold at most " + N(TObjeto3D::MaxVertices) + ".";
    // Each triangle brings three texture coordinates of its own, with no sharing between
    // triangles.
    if (s.MeshTriangles.size() * 3 > TObjeto3D::MaxTexCoords)
      return "The mesh " + s.MeshName + " has " + N(s.MeshTriangles.size()) +
             " triangles; a model can hold at most " + N(TObjeto3D::MaxTexCoords / 3) + ".";
    for (size_t t = 0; t < s.MeshTriangles.size(); ++t) {
      const PackageMeshTriangle& tri = s.MeshTriangles[t];
      for (int32_t v : tri.VertexIndex)
        if (!positionOk(v))
          return "Triangle " + N(t) + " of the mesh " + s.MeshName + " uses vertex " + N(v) +
                 ", but a frame has only " + N(perFrame) + " vertices.";
      if (!materialOk(tri.TextureIndex))
        return "Triangle " + N(t) + " of the mesh " + s.MeshName + " uses texture " +
               N(tri.TextureIndex) + "; a model can use textures 0 to " + N(kMaxMaterialIndex) +
               ".";
    }
    return std::nullopt;
  }

  // Each wedge becomes one model vertex, so here the limit applies to the wedge count and not to
  // perFrame.
  if (s.Wedges.size() > TObjeto3D::MaxVertices)
    return "The mesh " + s.MeshName + " has " + N(s.Wedges.size()) +
           " wedges; a model can hold at most " + N(TObjeto3D::MaxVertices) + ".";
  for (size_t w = 0; w < s.Wedges.size(); ++w) {
    // Wedge indices count from behind the special vertices: with 4 of them, wedge vertex 10 is
    // position 14. FillModel must add the same offset.
    const int64_t i = int64_t{s.SpecialVertexCount} + s.Wedges[w].VertexIndex;
    if (!positionOk(i))
      return "Wedge " + N(w) + " of the mesh " + s.MeshName + " uses vertex " +
             N(s.Wedges[w].VertexIndex) + ", which is not in its vertex data.";
  }
  // Materials that no face uses are tested too, because FillModel enters the whole list into the
  // model's materials.
  for (size_t m = 0; m < s.MeshMaterials.size(); ++m)
    if (!materialOk(s.MeshMaterials[m].TextureIndex))
      return "Material " + N(m) + " of the mesh " + s.MeshName + " uses texture " +
             N(s.MeshMaterials[m].TextureIndex) + "; a model can use textures 0 to " +
             N(kMaxMaterialIndex) + ".";
  for (size_t f = 0; f < s.Faces.size(); ++f) {
    const UTMeshFace& face = s.Faces[f];
    for (int32_t w : face.WedgeIndex)
      if (w < 0 || static_cast<size_t>(w) >= s.Wedges.size())
        return "Face " + N(f) + " of the mesh " + s.MeshName + " uses wedge " + N(w) +
               ", but the mesh has " + N(s.Wedges.size()) + " wedges.";
    if (face.MaterialIndex < 0 || static_cast<size_t>(face.MaterialIndex) >= s.MeshMaterials.size())
      return "Face " + N(f) + " of the mesh " + s.MeshName + " uses material " +
             N(face.MaterialIndex) + ", but the mesh has " + N(s.MeshMaterials.size()) +
             " materials.";
  }
  return std::nullopt;
}

// The material list a mesh gets: an empty name for every texture index up to the largest
// one that is not an import, at least one.
std::vector<TaggedName> EmptyMaterials(int32_t largest) {
  return std::vector<TaggedName>(static_cast<size_t>(std::max(largest + 1, 1)));
}

// The index must lie within the list from EmptyMaterials; callers ensure this by skipping imports
// with the same SlotIsImport test used to find the largest index. When several triangles or
// materials share a texture, the numerically largest kind wins, whatever their order.
void UseMaterial(std::vector<TaggedName>& materials, int32_t textureIndex, int32_t kind) {
  TaggedName& material = materials[static_cast<size_t>(textureIndex)];
  if (material.Name.empty()) material.Name = "SKIN" + std::to_string(textureIndex);
  material.Value = std::max(material.Value, kind);
}

}  // namespace

// Yields a frame number counted from the start of the mesh, or the message that refuses the
// choice. Text that does not parse as a number counts as frame 0.
std::optional<std::string> PackageModelImport::ChosenFrame(int32_t& frame) const {
  int value = 0;
  const int32_t frames = State.FrameCount;
  if (Page.UseAbsoluteFrame) {
    if (!ParseInteger(Page.AbsoluteFrame, value)) value = 0;
    if (value < 0 || value >= frames) {
      return "Frame " + N(value) + " is not a frame of the mesh " + State.MeshName +
             ", which has frames 0 to " + N(frames - 1) + ".";
    }
    frame = value;
  } else {
    if (!ParseInteger(Page.RelativeFrame, value)) value = 0;
    // With no valid selection the whole mesh acts as the sequence, starting at frame 0 and running
    // for all its frames.
    const PackageMeshSequence* sequence =
        Page.SelectedSequence >= 0 &&
                Page.SelectedSequence < static_cast<int>(Page.SequenceChoices.size())
            ? &Page.SequenceChoices[static_cast<size_t>(Page.SelectedSequence)]
            : nullptr;
    const int32_t first = sequence ? sequence->FirstFrame : 0;
    const int32_t length = sequence ? sequence->FrameCount : frames;
    const std::string name = sequence ? sequence->Name : kAllFramesSequence;
    if (value < 0 || value >= length) {
      return "Frame " + N(value) + " is not in the animation sequence " + name +
             ", which has frames 0 to " + N(length - 1) + ".";
    }
    // Relative frame 3 of a sequence starting at 20 is mesh frame 23. The sum is 64-bit because
    // both numbers may be large.
    const int64_t absolute = int64_t{first} + value;
    // Being inside the sequence is not enough, since a sequence can claim more frames than the
    // mesh has: frame 5 of a 14-frame sequence passes the length test but is refused here for a
    // one-frame mesh.
    if (first < 0 || absolute >= frames) {
      return "Frame " + N(value) + " of the animation sequence " + name + " is frame " +
             N(absolute) + ", beyond the " + N(frames) + " frames of the mesh " + State.MeshName +
             ".";
    }
    frame = static_cast<int32_t>(absolute);
  }
  if (State.MeshClass == PackageMeshClass::SkeletalMesh && frame != 0) {
    return "The SkeletalMesh " + State.MeshName +
           " holds a single pose; only frame 0 can be compiled.";
  }
  return std::nullopt;
}

std::optional<std::string> PackageModelImport::FillModel(TObjeto3D& mesh) const {
  // Clearing comes before the checks, so a refused mesh leaves the caller with an empty model
  // instead of the previous one.
  mesh.Clear();
  int32_t frame = 0;
  if (auto problem = ChosenFrame(frame)) return problem;
  const PackageImportState& s = State;
  const bool animated = Page.Animated;
  const bool mirror = Page.MirrorX;
  // An animated model takes all frames and uses the chosen one only as its current frame; a still
  // model copies just the chosen frame, as its frame 0.
  const int32_t frameCount = animated ? s.FrameCount : 1;
  if (auto problem = CheckMeshData(s, animated ? 0 : frame, frameCount)) return problem;
  const int64_t perFrame = s.FrameVertexCount;
  const int64_t offset = animated ? 0 : int64_t{frame} * perFrame;
  // Maps a model frame and an index within it to the flat position array. With 100 vertices per
  // frame, vertex 7 of frame 3 is position 307, reached through f when animated and through offset
  // when still.
  auto position = [&](int32_t f, int64_t inFrame) {
    const int64_t index = (animated ? f * perFrame : offset) + inFrame;
    const UTMeshVector& v = s.Vertices[static_cast<size_t>(index)];
    return TVertex{mirror ? -v.X : v.X, v.Y, v.Z};
  };

  for (int32_t f = 0; f < frameCount; ++f) mesh.AddFrame();
  // Packages do hold sequences longer than their frames (a one-frame mesh with a sequence
  // of 14): such a sequence keeps the frames there are, one that starts past them is left out.
  if (animated)
    for (const PackageMeshSequence& q : s.Sequences) {
      if (q.FirstFrame < 0 || q.FrameCount < 0 || q.FirstFrame >= frameCount) continue;
      // A 14-frame sequence starting at 0 in a one-frame mesh becomes min(14, 1 - 0) = 1 frame.
      // The test above guarantees at least one remaining frame, and subtracting avoids the
      // overflow that adding start and length could cause.
      const int32_t count = std::min(q.FrameCount, frameCount - q.FirstFrame);
      mesh.AddAnimation(q.Name, static_cast<uint32_t>(q.FirstFrame), static_cast<uint32_t>(count),
                        q.Rate);
    }

  std::vector<TaggedName> materials;
  if (s.MeshClass == PackageMeshClass::Mesh) {
    // Vertices are added in their package order, so the triangles' vertex indices stay valid
    // unchanged, and each vertex goes to all frames before the next one.
    for (int64_t v = 0; v < perFrame; ++v)
      for (int32_t f = 0; f < frameCount; ++f)
        mesh.AddVertex(static_cast<size_t>(f), position(f, v));
    int32_t largest = -1;
    for (const PackageMeshTriangle& t : s.MeshTriangles)
      if (!SlotIsImport(s, t.TextureIndex)) largest = std::max(largest, t.TextureIndex);
    materials = EmptyMaterials(largest);
    for (const PackageMeshTriangle& t : s.MeshTriangles) {
      // The triangle's three coordinates follow those already stored: the first triangle uses 0 to
      // 2, the second has base 3 and uses 3 to 5.
      const size_t base = mesh.TexCoords().size();
      for (const TTexCoord& uv : t.UV) mesh.AddTexCoord(uv);
      TTriangle triangle;
      for (int c = 0; c < 3; ++c) {
        // Negating X turns the triangles inside out, so the corners are taken as 2, 1, 0 to
        // restore the winding. Vertex and texture coordinate use the same source corner and stay
        // paired.
        const int from = mirror ? 2 - c : c;
        triangle.Vertex[c] = static_cast<uint16_t>(t.VertexIndex[from]);
        triangle.TexCoord[c] = static_cast<uint16_t>(base + static_cast<size_t>(from));
      }
      triangle.Material = static_cast<uint8_t>(t.TextureIndex);
      mesh.AddTriangle(triangle);
      if (!SlotIsImport(s, t.TextureIndex))
        UseMaterial(materials, t.TextureIndex, TriangleKind(t.PolyFlags));
    }
  } else {
    // A wedge yields one vertex and one texture coordinate at the same index, so a position used
    // by several wedges is repeated with a different UV each time.
    for (const PackageMeshWedge& w : s.Wedges) {
      const int64_t inFrame = int64_t{s.SpecialVertexCount} + w.VertexIndex;
      for (int32_t f = 0; f < frameCount; ++f)
        mesh.AddVertex(static_cast<size_t>(f), position(f, inFrame));
      mesh.AddTexCoord(w.UV);
    }
    int32_t largest = -1;
    for (const UTMeshMaterial& m : s.MeshMaterials)
      if (!SlotIsImport(s, m.TextureIndex)) largest = std::max(largest, m.TextureIndex);
    materials = EmptyMaterials(largest);
    for (const UTMeshMaterial& m : s.MeshMaterials)
      if (!SlotIsImport(s, m.TextureIndex))
        UseMaterial(materials, m.TextureIndex, LodMaterialKind(m.Flags));
    for (const UTMeshFace& face : s.Faces) {
      TTriangle triangle;
      for (int c = 0; c < 3; ++c) {
        const int from = mirror ? 2 - c : c;
        // The wedge number serves as both indices because the loop above added vertices and
        // coordinates in step.
        triangle.Vertex[c] = triangle.TexCoord[c] = static_cast<uint16_t>(face.WedgeIndex[from]);
      }
      // A face names a mesh material, which in turn names the texture; the model's triangle stores
      // the texture index directly.
      triangle.Material = static_cast<uint8_t>(
          s.MeshMaterials[static_cast<size_t>(face.MaterialIndex)].TextureIndex);
      mesh.AddTriangle(triangle);
    }
  }
  // Unused indices are added with their empty names as well, so that a material's place in the
  // model equals the texture index stored in the triangles.
  for (TaggedName& m : materials) mesh.AddMaterial(std::move(m.Name), m.Value);
  // A still model holds only frame 0, whichever package frame it was copied from.
  mesh.SetCurrentFrame(animated ? static_cast<uint32_t>(frame) : 0);
  mesh.CheckInvariants();
  return std::nullopt;
}

bool PackageModelImport::BuildModel(TObjeto3D& mesh) {
  if (auto problem = FillModel(mesh)) {
    Error(*problem);
    return false;
  }
  return true;
}

bool PackageModelImport::CompilePackageModel(TObjeto3D& mesh, const PackageModelGenerator& generate,
                                             const std::function<void()>& rebuildCatalogue) {
  if (!modelRead_) {
    Error("Choose a package and one of its models before compiling.");
    return false;
  }
  // The destructor restores the page and cursor if the generator or the rebuild throws.
  BusyPage busy(*this);
  SetStatus(kStatusCompiling);
  if (auto problem = FillModel(mesh)) {
    busy.Release();
    Error(*problem);
    return false;
  }
  // A missing generator counts as written. The catalogue is rebuilt in either case.
  const bool written = !generate || generate(mesh, Output());
  SetStatus(kStatusReloadingModels);
  if (rebuildCatalogue) rebuildCatalogue();
  SetStatus(kStatusCompilationEnded);
  if (!written) {
    busy.Release();
    // True means the model was not refused; it does not tell the caller that an extension was
    // written.
    return true;
  }
  std::string finished = kMsgCompilationFinished;
  if (FinishedNote)
    if (const std::string note = FinishedNote(Output()); !note.empty())
      finished += "\r\n\r\n" + note;
  dialogs_.MessageBox(finished, "Compilation", MsgIcon::None, MsgButtons::Ok);
  busy.Release();
  return true;
}

}  // namespace korvane
