/*
 * Turns a MeshShape into the object data of a mesh export. AddMesh registers names and the class
 * import, then hands the builder a generator; when the package is laid out, the generator calls
 * MeshData with the object's serial offset, and MeshWriter appends the sections in file order.
 * Each mesh class extends the one before it, so writing stops after the section its class ends
 * with. The package version decides which optional fields appear.
 */
#include "support/package/mesh_builder.h"

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"

namespace korvane::test {

// The default branch serves SkeletalMesh and also any value outside the enum.
const char* MeshClassName(MeshClass meshClass) {
  switch (meshClass) {
    case MeshClass::VertMesh:
      return "VertMesh";
    case MeshClass::Mesh:
      return "Mesh";
    case MeshClass::LodMesh:
      return "LodMesh";
    default:
      return "SkeletalMesh";
  }
}

// X fills bits 0-10, Y bits 11-21 and Z bits 22-31, each in two's complement. The cast drops
// fractions finer than a step, and the mask wraps values out of range instead of clamping them.
// {10, 0, 4} gives 80 | 16 << 22 = 0x04000050; an X of -1 becomes -8, stored as 0x7F8.
uint32_t PackVertex(const UTMeshVector& v) {
  auto field = [](float value, float steps, uint32_t mask) {
    int32_t n = static_cast<int32_t>(value * steps);
    return static_cast<uint32_t>(n) & mask;
  };
  return field(v.X, 8, 0x7FF) | (field(v.Y, 8, 0x7FF) << 11) | (field(v.Z, 4, 0x3FF) << 22);
}

namespace {

// Serves one MeshData call: it keeps references to the builder and the shape, so both must outlive
// it. Positions in w_ are relative to the object; serialOffset_ makes them absolute.
class MeshWriter {
 public:
  MeshWriter(PackageBuilder& builder, const MeshShape& shape, int32_t serialOffset)
      : b_(builder), s_(shape), version_(builder.Version()), serialOffset_(serialOffset) {}

  std::vector<uint8_t> Write() {
    Index(b_.Name("None"));  // no properties
    Box();
    Sphere();
    if (s_.Class == MeshClass::VertMesh) return w_.Take();
    WriteMesh();
    if (s_.Class == MeshClass::Mesh) return w_.Take();
    WriteLodMesh();
    if (s_.Class == MeshClass::LodMesh) return w_.Take();
    WriteSkeletalMesh();
    return w_.Take();
  }

 private:
  // The same version threshold governs the skip offsets and the fourth float of a sphere, so both
  // change together.
  bool Skips() const { return version_ >= kMeshSkipOffsetVersion; }
  void Index(int32_t v) { WriteCompactIndex(w_, v); }
  // Replaces only the number: the real elements still follow, so a reader that believes the count
  // runs out of data. A hostile Notifies count is repeated in every sequence.
  void Count(MeshField field, size_t n) {
    Index(field == s_.Hostile ? 0x3FFFFFF0 : static_cast<int32_t>(n));
  }
  void Vec(const UTMeshVector& v) {
    w_.WriteFloat(v.X);
    w_.WriteFloat(v.Y);
    w_.WriteFloat(v.Z);
  }
  void Box() {
    for (int i = 0; i < 6; ++i) w_.WriteFloat(0.5f);
    w_.WriteByte(1);
  }
  void Sphere() {
    for (int i = 0; i < (Skips() ? 4 : 3); ++i) w_.WriteFloat(0.25f);
  }
  void Words(MeshField field, size_t n) {
    Count(field, n);
    for (size_t i = 0; i < n; ++i) w_.WriteWord(static_cast<uint16_t>(i));
  }

  void WriteMesh() {
    size_t skipAt = 0;
    if (Skips()) {
      // The end of the vertices is not known yet, so a placeholder is written here and patched
      // after them.
      skipAt = w_.Size();
      w_.WriteInt32(0);
    }
    // No marker tells which vertex form was written; only the distance in the skip offset, divided
    // by the count, shows 4 or 8 bytes per vertex.
    const bool wide = !s_.WideVertices.empty();
    Count(MeshField::Vertices, wide ? s_.WideVertices.size() : s_.Vertices.size());
    const size_t start = w_.Size();
    if (wide) {
      for (const auto& v : s_.WideVertices)
        for (uint16_t x : v) w_.WriteWord(x);
    } else {
      for (const UTMeshVector& v : s_.Vertices) w_.WriteUInt32(PackVertex(v));
    }
    if (Skips()) {
      // Any claim from 0 up replaces the real length, so 0 is a claim too. With the object at
      // 1000, the vertices starting at 60 and two packed ones, the real offset is 1000 + 60 + 8 =
      // 1068.
      const int64_t distance = s_.ClaimedVertexBytes >= 0 ? s_.ClaimedVertexBytes
                                                          : static_cast<int64_t>(w_.Size() - start);
      w_.PatchInt32(skipAt, static_cast<int32_t>(serialOffset_ + start + distance));
      // The skip offset before the triangles stays 0, as do the two further down; only the
      // vertices' offset is patched.
      w_.WriteInt32(0);
    }
    Count(MeshField::Triangles, s_.Triangles.size());
    for (const auto& t : s_.Triangles) {
      for (int32_t i : t.VertexIndex) w_.WriteWord(static_cast<uint16_t>(i));
      for (const auto& uv : t.UV) {
        w_.WriteByte(uv.U);
        w_.WriteByte(uv.V);
      }
      w_.WriteInt32(t.PolyFlags);
      w_.WriteInt32(t.TextureIndex);
    }
    Count(MeshField::Sequences, s_.Sequences.size());
    for (const auto& q : s_.Sequences) {
      // Sequence names are given as text and looked up here, while a notify's Function is already
      // an index and is written as it stands.
      Index(b_.Name(q.Name));
      Index(b_.Name("None"));
      w_.WriteInt32(q.First);
      w_.WriteInt32(q.Count);
      Count(MeshField::Notifies, q.Notifies.size());
      for (const auto& n : q.Notifies) {
        w_.WriteFloat(n.Time);
        Index(n.Function);
      }
      w_.WriteFloat(q.Rate);
    }
    if (Skips()) w_.WriteInt32(0);
    Count(MeshField::Connections, 1);
    w_.WriteInt32(11);
    w_.WriteInt32(12);
    Box();
    Sphere();
    if (Skips()) w_.WriteInt32(0);
    Count(MeshField::VertexLinks, 2);
    w_.WriteInt32(1);
    w_.WriteInt32(2);
    Count(MeshField::Textures, s_.Textures.size());
    for (int32_t t : s_.Textures) Index(t);
    Count(MeshField::Boxes, 1);
    Box();
    Count(MeshField::Spheres, 1);
    Sphere();
    w_.WriteInt32(s_.FrameVertexCount);
    w_.WriteInt32(s_.FrameCount);
    w_.WriteInt32(0);  // flag words
    w_.WriteInt32(0);
    Vec(s_.Scale);
    Vec(s_.Origin);
    for (int32_t r : s_.Rotation) w_.WriteInt32(r);
    w_.WriteInt32(0);  // counters
    w_.WriteInt32(0);
    // Three layouts: a counted list, a single float without a count, or nothing at all for the
    // remaining versions. A hostile TextureLods count therefore shows only in the list layout.
    if (version_ >= kMeshTextureLodListVersion) {
      Count(MeshField::TextureLods, s_.TextureLods.size());
      for (float f : s_.TextureLods) w_.WriteFloat(f);
    } else if (version_ == kMeshOneTextureLodVersion) {
      w_.WriteFloat(s_.TextureLods.empty() ? 0.0f : s_.TextureLods[0]);
    }
  }

  // The collapse arrays and face levels have fixed lengths, whatever the number of wedges or faces
  // in the shape.
  void WriteLodMesh() {
    Words(MeshField::PointCollapse, 2);
    Words(MeshField::FaceLevels, 1);
    Count(MeshField::Faces, s_.Faces.size());
    for (const auto& f : s_.Faces) {
      for (int32_t i : f.WedgeIndex) w_.WriteWord(static_cast<uint16_t>(i));
      w_.WriteWord(static_cast<uint16_t>(f.MaterialIndex));
    }
    Words(MeshField::WedgeCollapse, 3);
    Count(MeshField::Wedges, s_.Wedges.size());
    for (const auto& w : s_.Wedges) {
      w_.WriteWord(static_cast<uint16_t>(w.VertexIndex));
      w_.WriteByte(w.U);
      w_.WriteByte(w.V);
    }
    Count(MeshField::Materials, s_.Materials.size());
    for (const auto& m : s_.Materials) {
      w_.WriteInt32(m.Flags);
      w_.WriteInt32(m.TextureIndex);
    }
    Count(MeshField::SpecialFaces, 1);
    for (int i = 0; i < 4; ++i) w_.WriteWord(5);
    w_.WriteInt32(100);  // vertex total
    w_.WriteInt32(s_.SpecialVertexCount);
    w_.WriteFloat(1.5f);   // scale value
    w_.WriteFloat(0.25f);  // LodHysteresis
    w_.WriteFloat(0.5f);   // LodStrength
    w_.WriteInt32(10);     // LodMinVerts
    w_.WriteFloat(0.75f);  // LodMorph
    w_.WriteFloat(2.0f);   // LodZDisplace
    // The count is the remap's own size, not FrameVertexCount, so a test can make the two
    // disagree.
    Count(MeshField::Remap, s_.VertexRemap.size());
    for (int32_t i : s_.VertexRemap) w_.WriteWord(static_cast<uint16_t>(i));
    w_.WriteInt32(s_.PreviousFrameVertexCount);
  }

  void WriteSkeletalMesh() {
    Count(MeshField::ExtendedWedges, 1);
    w_.WriteWord(1);
    w_.WriteWord(2);
    w_.WriteFloat(0.5f);
    w_.WriteFloat(0.5f);
    Count(MeshField::Points, s_.Points.size());
    for (const auto& p : s_.Points) Vec(p);
    Count(MeshField::Bones, s_.Bones.size());
    // A bone's Name is already a name table index, so AddMesh does not register it; the test must
    // get it from the builder's Name() before the package is built.
    for (const auto& b : s_.Bones) {
      Index(b.Name);
      w_.WriteInt32(b.Flags);
      for (float f : b.Orientation) w_.WriteFloat(f);
      for (float f : b.Position) w_.WriteFloat(f);
      for (float f : b.Size) w_.WriteFloat(f);
      w_.WriteInt32(b.ChildCount);
      w_.WriteInt32(b.ParentIndex);
    }
    Count(MeshField::BoneWeightIndices, 1);
    for (int i = 0; i < 4; ++i) w_.WriteWord(3);
    Count(MeshField::BoneWeights, 1);
    w_.WriteWord(0x1234);
    w_.WriteWord(0x5678);
    Count(MeshField::LocalPoints, 1);
    Vec({1, 1, 1});
    w_.WriteInt32(3);  // depth
    Index(s_.DefaultAnimation);
    w_.WriteInt32(s_.WeaponBoneIndex);
    // The four vectors differ in X (0 to 3), so their order can be told apart.
    for (int i = 0; i < 4; ++i) Vec({float(i), 0, 0});
  }

  PackageBuilder& b_;
  const MeshShape& s_;
  uint16_t version_;
  int32_t serialOffset_;
  ByteWriter w_;
};

}  // namespace

// Looking up names can add them to the builder, so a direct call belongs before Build().
std::vector<uint8_t> MeshData(PackageBuilder& builder, const MeshShape& shape,
                              int32_t serialOffset) {
  return MeshWriter(builder, shape, serialOffset).Write();
}

int32_t AddMesh(PackageBuilder& builder, std::string_view objectName, const MeshShape& shape) {
  // Names the data uses must be in the table before the package is laid out.
  builder.Name("None");
  for (const auto& q : shape.Sequences) builder.Name(q.Name);
  const int32_t ref =
      builder.AddExport(builder.ImportClass(MeshClassName(shape.Class)), objectName);
  // The shape is copied, so the caller's may be a temporary. The builder is held by reference: a
  // copy of the builder would still generate its data through the original.
  builder.SetExportDataGenerator(
      ref, [&builder, shape](int32_t offset) { return MeshData(builder, shape, offset); });
  return ref;
}

MeshShape RemappedLodMesh() {
  MeshShape s;
  s.Class = MeshClass::LodMesh;
  for (int f = 0; f < 2; ++f)
    for (int j = 0; j < 5; ++j) s.Vertices.push_back({float(10 * f + j), 0, float(j)});
  // The 10 vertices are 2 frames of 5 old ones, so stepping from frame to frame needs
  // PreviousFrameVertexCount, not this 4.
  s.FrameVertexCount = 4;
  s.FrameCount = 2;
  s.SpecialVertexCount = 1;
  // Wedge 1 names model vertex 1, which is frame vertex 2 after the special one; VertexRemap[2] is
  // 3, so in frame 1 it sits at Vertices[5 + 3] = {13, 0, 3}.
  s.VertexRemap = {4, 0, 3, 1};
  s.PreviousFrameVertexCount = 5;
  s.Wedges = {{0, 0, 0}, {1, 255, 0}, {2, 0, 255}};
  s.Faces = {{{0, 1, 2}, 0}};
  s.Materials = {{0, 0}};
  s.Textures = {0};
  s.Sequences = {{"Walk", 0, 2, 10.0f}};
  return s;
}

}  // namespace korvane::test
