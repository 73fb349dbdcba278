/*
 * Turns the bytes of a ".ms3d" file into a mesh in two steps. ReadMilkShape walks the file front
 * to back, copies what is needed into a MilkShapeFile and steps over the rest. ReadMilkShapeMesh
 * then builds the TObjeto3D from that struct, while ReadMilkShapeInfo makes its summary from the
 * struct alone. Triangle numbers in groups are checked only in the second step, so a file that was
 * read without an error can still be refused there.
 */
#include "modelcompiler/milkshape_reader.h"

#include <cstring>

#include "platform/byte_reader.h"

namespace korvane {

// The size is compared first, so memcmp does not read past the end of a shorter or empty span.
bool IsMilkShapeFile(std::span<const uint8_t> bytes) {
  return bytes.size() >= kMilkShapeIdentifier.size() &&
         std::memcmp(bytes.data(), kMilkShapeIdentifier.data(), kMilkShapeIdentifier.size()) == 0;
}

MilkShapeFile ReadMilkShape(std::span<const uint8_t> bytes, std::string_view file) {
  if (!IsMilkShapeFile(bytes))
    throw ModelFileError(std::string(file) + " is not a valid MilkShape 3D file.");
  MilkShapeFile model;
  WithModelFileContext(file, [&] {
    // Fields are found by position alone: a read or skip of the wrong size would shift everything
    // after it.
    ByteReader r(bytes);
    r.Skip(kMilkShapeIdentifier.size());
    r.ReadInt32();  // version
    uint16_t vertexCount = r.ReadWord();
    // One vertex is 1 + 3 * 4 + 2 = 15 bytes. The count is checked against that size before memory
    // is reserved for it.
    r.RequireElements(vertexCount, kMilkShapeVertexSize);
    model.Vertices.reserve(vertexCount);
    for (uint16_t i = 0; i < vertexCount; ++i) {
      r.ReadByte();  // flags
      TVertex v;
      v.X = r.ReadFloat();
      v.Y = r.ReadFloat();
      v.Z = r.ReadFloat();
      r.Skip(2);  // bone, reference count
      model.Vertices.push_back(v);
    }
    uint16_t triangleCount = r.ReadWord();
    // One triangle is 2 + 6 + 36 + 12 + 12 + 2 = 70 bytes; the three S values come before the
    // three T values.
    r.RequireElements(triangleCount, kMilkShapeTriangleSize);
    model.Triangles.reserve(triangleCount);
    for (uint16_t i = 0; i < triangleCount; ++i) {
      MilkShapeTriangle t;
      r.ReadWord();  // flags
      for (auto& v : t.Vertex) v = r.ReadWord();
      r.Skip(9 * 4);  // normals
      for (auto& s : t.S) s = r.ReadFloat();
      for (auto& tc : t.T) tc = r.ReadFloat();
      r.Skip(2);  // smoothing group, group index
      model.Triangles.push_back(t);
    }
    uint16_t groupCount = r.ReadWord();
    // Each group takes at least 36 bytes.
    r.RequireElements(groupCount, 1 + 32 + 2 + 1);
    model.Groups.reserve(groupCount);
    for (uint16_t i = 0; i < groupCount; ++i) {
      MilkShapeGroup g;
      r.ReadByte();  // flags
      g.Name = r.ReadFixedString(32);
      uint16_t count = r.ReadWord();
      r.RequireElements(count, 2);
      g.Triangles.reserve(count);
      for (uint16_t k = 0; k < count; ++k) g.Triangles.push_back(r.ReadWord());
      // The byte is signed: 0xFF becomes -1, which means no material.
      g.Material = static_cast<int8_t>(r.ReadByte());
      model.Groups.push_back(std::move(g));
    }
    uint16_t materialCount = r.ReadWord();
    r.RequireElements(materialCount, kMilkShapeMaterialSize);
    model.Materials.reserve(materialCount);
    for (uint16_t i = 0; i < materialCount; ++i) {
      model.Materials.push_back(r.ReadFixedString(32));
      r.Skip(kMilkShapeMaterialSize - 32);
    }
    r.ReadFloat();  // animation rate
    r.ReadFloat();  // current time
    model.TotalFrames = r.ReadInt32();
  });
  return model;
}

ModelFileInfo ReadMilkShapeInfo(const MilkShapeFile& model) {
  ModelFileInfo info;
  info.Summary = {
      "MilkShape3D model", "Triangles = " + std::to_string(model.Triangles.size()),
      "Frames    = " + std::to_string(model.TotalFrames) + " (cannot select in this version)"};
  info.Maximum = 0;
  return info;
}

void ReadMilkShapeMesh(const MilkShapeFile& model, TObjeto3D& mesh, std::string_view file) {
  mesh.Clear();
  if (model.Materials.size() > kMaxModelMaterials)
    throw ModelFileError(std::string(file) + ": the model uses more than " +
                         std::to_string(kMaxModelMaterials) + " materials");
  WithModelFileContext(file, [&] {
    mesh.AddFrame(TFrame(model.Vertices.begin(), model.Vertices.end()));
    // Groups are applied in file order, so a triangle listed by two groups with a material keeps
    // the later one's.
    std::vector<uint8_t> materials(model.Triangles.size(), kNoMaterial);
    for (const MilkShapeGroup& group : model.Groups) {
      // Only -1 is written for "no material"; other negative numbers name none either.
      if (group.Material < 0) continue;
      for (uint16_t t : group.Triangles) {
        if (t >= model.Triangles.size())
          throw ModelFileError(std::string(file) + ": group \"" + group.Name +
                               "\" lists triangle " + std::to_string(t) + ", but the model has " +
                               std::to_string(model.Triangles.size()) + " triangles");
        materials[t] = static_cast<uint8_t>(group.Material);
      }
    }
    // Each corner adds a coordinate of its own, so 100 triangles ask for 300. This is tested
    // before the loop, which narrows the indices to 16 bits.
    if (model.Triangles.size() * 3 > TObjeto3D::MaxTexCoords)
      throw ModelFileError(std::string(file) + ": " + std::to_string(model.Triangles.size()) +
                           " triangles need more texture coordinates than the " +
                           std::to_string(TObjeto3D::MaxTexCoords) + " a mesh can address");
    for (size_t i = 0; i < model.Triangles.size(); ++i) {
      const MilkShapeTriangle& source = model.Triangles[i];
      TTriangle t;
      for (int c = 0; c < 3; ++c) {
        t.Vertex[c] = source.Vertex[c];
        t.TexCoord[c] = static_cast<uint16_t>(mesh.AddTexCoord({source.S[c], 1 - source.T[c]}));
      }
      t.Material = materials[i];
      mesh.AddTriangle(t);
    }
    // Names go in by file order, unused ones too, because the groups refer to materials by
    // position.
    for (const std::string& name : model.Materials) mesh.AddMaterial(name, 0);
  });
  // Vertex and material numbers were copied from the file as they stood, so the check runs last,
  // with vertices, triangles and materials all in the mesh.
  CheckMeshIndices(mesh, file);
}

}  // namespace korvane
