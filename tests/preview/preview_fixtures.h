// Builders for the preview tests: mesh packages written byte by byte in the version-69 layout
// (classic Mesh, LodMesh, SkeletalMesh), project trees with textures, and small pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "models/model_description.h"
#include "platform/byte_reader.h"
#include "project/texture_tree.h"
#include "support/package/package_builder.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_mesh_data.h"

namespace korvane::test {

struct TestSequence {
  std::string Name;
  int32_t First = 0;
  int32_t Count = 0;
  float Rate = 0;
};

struct TestMesh {
  std::string ClassName = "LodMesh";  // "Mesh", "LodMesh" or "SkeletalMesh"
  std::string ObjectName = "Figure";
  std::vector<UTMeshVector> Vertices;  // x, y in eighths, z in quarters, all within +-127
  std::vector<UTMeshTriangle> Triangles;
  std::vector<TestSequence> Sequences;
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 0;
  std::vector<UTMeshFace> Faces;
  std::vector<UTMeshWedge> Wedges;
  std::vector<UTMeshMaterial> Materials;
  int32_t SpecialVertexCount = 0;
  std::vector<UTMeshVector> Points;
};

inline uint32_t PackVertex(const UTMeshVector& v) {
  auto field = [](float value, float steps, uint32_t mask) {
    int32_t n = static_cast<int32_t>(value * steps);
    return static_cast<uint32_t>(n) & mask;
  };
  return field(v.X, 8, 0x7FF) | (field(v.Y, 8, 0x7FF) << 11) | (field(v.Z, 4, 0x3FF) << 22);
}

inline std::vector<uint8_t> MeshData(const TestMesh& m, PackageBuilder& builder,
                                     int32_t serialOffset) {
  ByteWriter w;
  auto index = [&](int32_t v) { WriteCompactIndex(w, v); };
  auto box = [&] {
    for (int i = 0; i < 6; ++i) w.WriteFloat(0);
    w.WriteByte(1);
  };
  auto sphere = [&] {
    for (int i = 0; i < 4; ++i) w.WriteFloat(0);
  };
  auto vec = [&](const UTMeshVector& v) {
    w.WriteFloat(v.X);
    w.WriteFloat(v.Y);
    w.WriteFloat(v.Z);
  };
  index(builder.Name("None"));  // no properties
  box();
  sphere();
  // Mesh part.
  const size_t skipAt = w.Size();
  w.WriteInt32(0);
  index(static_cast<int32_t>(m.Vertices.size()));
  for (const auto& v : m.Vertices) w.WriteUInt32(PackVertex(v));
  w.PatchInt32(skipAt, serialOffset + static_cast<int32_t>(w.Size()));
  w.WriteInt32(0);
  index(static_cast<int32_t>(m.Triangles.size()));
  for (const auto& t : m.Triangles) {
    for (int32_t i : t.VertexIndex) w.WriteWord(static_cast<uint16_t>(i));
    for (const auto& uv : t.UV) {
      w.WriteByte(uv.U);
      w.WriteByte(uv.V);
    }
    w.WriteInt32(t.PolyFlags);
    w.WriteInt32(t.TextureIndex);
  }
  index(static_cast<int32_t>(m.Sequences.size()));
  for (const auto& q : m.Sequences) {
    index(builder.Name(q.Name));
    index(builder.Name("None"));
    w.WriteInt32(q.First);
    w.WriteInt32(q.Count);
    index(0);  // notifies
    w.WriteFloat(q.Rate);
  }
  w.WriteInt32(0);
  index(0);  // connections
  box();
  sphere();
  w.WriteInt32(0);
  index(0);  // vertex links
  index(0);  // textures
  index(0);  // boxes
  index(0);  // spheres
  w.WriteInt32(m.FrameVertexCount);
  w.WriteInt32(m.FrameCount);
  w.WriteInt32(0);
  w.WriteInt32(0);
  vec({1, 1, 1});
  vec({0, 0, 0});
  for (int i = 0; i < 3; ++i) w.WriteInt32(0);
  w.WriteInt32(0);
  w.WriteInt32(0);
  index(0);  // texture LODs
  if (m.ClassName == "Mesh") return w.Take();
  // LodMesh part.
  index(0);  // point collapse
  index(0);  // face levels
  index(static_cast<int32_t>(m.Faces.size()));
  for (const auto& f : m.Faces) {
    for (int32_t i : f.WedgeIndex) w.WriteWord(static_cast<uint16_t>(i));
    w.WriteWord(static_cast<uint16_t>(f.MaterialIndex));
  }
  index(0);  // wedge collapse
  index(static_cast<int32_t>(m.Wedges.size()));
  for (const auto& wedge : m.Wedges) {
    w.WriteWord(static_cast<uint16_t>(wedge.VertexIndex));
    w.WriteByte(wedge.U);
    w.WriteByte(wedge.V);
  }
  index(static_cast<int32_t>(m.Materials.size()));
  for (const auto& mat : m.Materials) {
    w.WriteInt32(mat.Flags);
    w.WriteInt32(mat.TextureIndex);
  }
  index(0);  // special faces
  w.WriteInt32(0);
  w.WriteInt32(m.SpecialVertexCount);
  for (int i = 0; i < 3; ++i) w.WriteFloat(0);
  w.WriteInt32(0);
  w.WriteFloat(0);
  w.WriteFloat(0);
  index(0);  // remap
  w.WriteInt32(0);
  if (m.ClassName == "LodMesh") return w.Take();
  // SkeletalMesh part.
  index(0);  // extended wedges
  index(static_cast<int32_t>(m.Points.size()));
  for (const auto& p : m.Points) vec(p);
  index(0);  // bones
  index(0);  // bone weight indices
  index(0);  // bone weights
  index(0);  // local points
  w.WriteInt32(0);
  index(0);
  w.WriteInt32(0);
  for (int i = 0; i < 4; ++i) vec({0, 0, 0});
  return w.Take();
}

// A package holding the meshes as exports, in order.
inline std::vector<uint8_t> MeshPackageBytes(const std::vector<TestMesh>& meshes) {
  PackageBuilder builder(69);
  builder.Name("None");
  for (const TestMesh& mesh : meshes) {
    for (const auto& q : mesh.Sequences) builder.Name(q.Name);
    const int32_t ref = builder.AddExport(builder.ImportClass(mesh.ClassName), mesh.ObjectName);
    builder.SetExportDataGenerator(
        ref, [mesh, &builder](int32_t offset) { return MeshData(mesh, builder, offset); });
  }
  return builder.Build();
}
inline std::vector<uint8_t> MeshPackageBytes(const TestMesh& mesh) {
  return MeshPackageBytes(std::vector<TestMesh>{mesh});
}

// A LodMesh of `faces` faces over 3 * faces wedges (one vertex each) and `frames` frames,
// face i on texture slot slotOf(i).
inline TestMesh StripMesh(int faces, int frames, int slots = 1) {
  TestMesh m;
  m.FrameVertexCount = faces * 3;
  m.FrameCount = frames;
  for (int f = 0; f < frames; ++f)
    for (int v = 0; v < faces * 3; ++v)
      m.Vertices.push_back({static_cast<float>(v % 3 == 1 ? 8 : 0) + f,
                            static_cast<float>(v % 3 == 2 ? 8 : 0), static_cast<float>(v / 3)});
  for (int v = 0; v < faces * 3; ++v)
    m.Wedges.push_back({v, static_cast<uint8_t>(v % 3 == 1 ? 255 : 0),
                        static_cast<uint8_t>(v % 3 == 2 ? 255 : 0)});
  for (int i = 0; i < faces; ++i) m.Faces.push_back({{3 * i, 3 * i + 1, 3 * i + 2}, i % slots});
  for (int s = 0; s < slots; ++s) m.Materials.push_back({0, s});
  return m;
}

inline std::unique_ptr<TObjetoTextura> TextureRecord(const std::string& description,
                                                     const std::string& identifier,
                                                     const std::string& filename) {
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = description;
  t->Identifier = identifier;
  t->Filename = filename;
  return t;
}

// A 2x2 picture of one colour, 24 bits or 8 bits with that colour at index 1 (index 0 black).
inline Bitmap Picture(Rgb color, PixelFormat format = PixelFormat::Bits24) {
  Bitmap b(2, 2, format);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      if (format == PixelFormat::Bits24)
        b.SetPixel(x, y, color);
      else
        b.SetIndex(x, y, 1);
    }
  if (format != PixelFormat::Bits24) b.Colors()[1] = color;
  return b;
}

}  // namespace korvane::test
