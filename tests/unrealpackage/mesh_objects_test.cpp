#include "unrealpackage/ut_mesh_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/package/package_builder.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;

enum class Kind { VertMesh, Mesh, LodMesh, SkeletalMesh };
const char* ClassName(Kind k) {
  switch (k) {
    case Kind::VertMesh:
      return "VertMesh";
    case Kind::Mesh:
      return "Mesh";
    case Kind::LodMesh:
      return "LodMesh";
    default:
      return "SkeletalMesh";
  }
}

// Count fields of the layout, for writing one of them hostile.
enum class Field {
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

// What a test puts into a mesh; everything else is written as zeros of the right width.
struct MeshSpec {
  bool wide = false;  // how the writer encodes the vertices
  std::vector<uint32_t> packed;
  std::vector<std::array<uint16_t, 4>> wideVertices;
  int64_t claimedVertexBytes = -1;  // distance the first skip offset claims; -1: the real one
  std::vector<UTMeshTriangle> triangles;
  std::vector<TUT_Struct_AnimSeq> sequences;
  std::vector<int32_t> textures;
  int32_t frameVertexCount = 0, frameCount = 0;
  UTMeshVector scale{1, 2, 3}, origin{4, 5, 6};
  std::array<int32_t, 3> rotation{7, 8, 9};
  std::vector<float> textureLods;
  // LodMesh
  std::vector<UTMeshFace> faces;
  std::vector<UTMeshWedge> wedges;
  std::vector<UTMeshMaterial> materials;
  int32_t specialVertexCount = 0;
  // SkeletalMesh
  std::vector<UTMeshVector> points;
  std::vector<UTMeshBone> bones;
  int32_t defaultAnimation = 0, weaponBoneIndex = 0;

  Field hostile = Field::None;
};

class MeshWriter {
 public:
  MeshWriter(const MeshSpec& spec, uint16_t version, int32_t serialOffset)
      : s_(spec), version_(version), serialOffset_(serialOffset) {}

  std::vector<uint8_t> Write(Kind kind, const std::vector<uint8_t>& properties) {
    w_.WriteBytes(properties);
    Box();
    Sphere();
    if (kind == Kind::VertMesh) return w_.Take();
    WriteMesh();
    if (kind == Kind::Mesh) return w_.Take();
    WriteLodMesh();
    if (kind == Kind::LodMesh) return w_.Take();
    WriteSkeletalMesh();
    return w_.Take();
  }

 private:
  bool Skips() const { return version_ >= 62; }
  void Index(int32_t v) { WriteCompactIndex(w_, v); }
  void Count(Field field, size_t n) {
    Index(field == s_.hostile ? 0x3FFFFFF0 : static_cast<int32_t>(n));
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

  void WriteMesh() {
    size_t skipAt = 0;
    if (Skips()) {
      skipAt = w_.Size();
      w_.WriteInt32(0);
    }
    const size_t n = s_.wide ? s_.wideVertices.size() : s_.packed.size();
    Count(Field::Vertices, n);
    const size_t start = w_.Size();
    if (s_.wide) {
      for (const auto& v : s_.wideVertices)
        for (uint16_t x : v) w_.WriteWord(x);
    } else {
      for (uint32_t v : s_.packed) w_.WriteUInt32(v);
    }
    if (Skips()) {
      const int64_t distance = s_.claimedVertexBytes >= 0 ? s_.claimedVertexBytes
                                                          : static_cast<int64_t>(w_.Size() - start);
      w_.PatchInt32(skipAt, static_cast<int32_t>(serialOffset_ + start + distance));
      w_.WriteInt32(0);
    }
    Count(Field::Triangles, s_.triangles.size());
    for (const auto& t : s_.triangles) {
      for (int32_t i : t.VertexIndex) w_.WriteWord(static_cast<uint16_t>(i));
      for (const auto& uv : t.UV) {
        w_.WriteByte(uv.U);
        w_.WriteByte(uv.V);
      }
      w_.WriteInt32(t.PolyFlags);
      w_.WriteInt32(t.TextureIndex);
    }
    Count(Field::Sequences, s_.sequences.size());
    for (const auto& q : s_.sequences) {
      Index(q.Name);
      Index(q.Group);
      w_.WriteInt32(q.StartFrame);
      w_.WriteInt32(q.NumFrames);
      Count(Field::Notifies, q.Notifies.size());
      for (const auto& n : q.Notifies) {
        w_.WriteFloat(n.Time);
        Index(n.Function);
      }
      w_.WriteFloat(q.Rate);
    }
    if (Skips()) w_.WriteInt32(0);
    Count(Field::Connections, 1);
    w_.WriteInt32(11);
    w_.WriteInt32(12);
    Box();
    Sphere();
    if (Skips()) w_.WriteInt32(0);
    Count(Field::VertexLinks, 2);
    w_.WriteInt32(1);
    w_.WriteInt32(2);
    Count(Field::Textures, s_.textures.size());
    for (int32_t t : s_.textures) Index(t);
    Count(Field::Boxes, 1);
    Box();
    Count(Field::Spheres, 1);
    Sphere();
    w_.WriteInt32(s_.frameVertexCount);
    w_.WriteInt32(s_.frameCount);
    w_.WriteInt32(0);  // flag words
    w_.WriteInt32(0);
    Vec(s_.scale);
    Vec(s_.origin);
    for (int32_t r : s_.rotation) w_.WriteInt32(r);
    w_.WriteInt32(0);  // counters
    w_.WriteInt32(0);
    if (version_ >= 66) {
      Count(Field::TextureLods, s_.textureLods.size());
      for (float f : s_.textureLods) w_.WriteFloat(f);
    } else if (version_ == 65) {
      w_.WriteFloat(s_.textureLods.empty() ? 0.0f : s_.textureLods[0]);
    }
  }

  void Words(Field field, size_t n) {
    Count(field, n);
    for (size_t i = 0; i < n; ++i) w_.WriteWord(static_cast<uint16_t>(i));
  }

  void WriteLodMesh() {
    Words(Field::PointCollapse, 2);
    Words(Field::FaceLevels, 1);
    Count(Field::Faces, s_.faces.size());
    for (const auto& f : s_.faces) {
      for (int32_t i : f.WedgeIndex) w_.WriteWord(static_cast<uint16_t>(i));
      w_.WriteWord(static_cast<uint16_t>(f.MaterialIndex));
    }
    Words(Field::WedgeCollapse, 3);
    Count(Field::Wedges, s_.wedges.size());
    for (const auto& w : s_.wedges) {
      w_.WriteWord(static_cast<uint16_t>(w.VertexIndex));
      w_.WriteByte(w.U);
      w_.WriteByte(w.V);
    }
    Count(Field::Materials, s_.materials.size());
    for (const auto& m : s_.materials) {
      w_.WriteInt32(m.Flags);
      w_.WriteInt32(m.TextureIndex);
    }
    Count(Field::SpecialFaces, 1);
    for (int i = 0; i < 4; ++i) w_.WriteWord(5);
    w_.WriteInt32(100);  // vertex total
    w_.WriteInt32(s_.specialVertexCount);
    w_.WriteFloat(1.5f);   // scale value
    w_.WriteFloat(0.25f);  // LodHysteresis
    w_.WriteFloat(0.5f);   // LodStrength
    w_.WriteInt32(10);     // LodMinVerts
    w_.WriteFloat(0.75f);  // LodMorph
    w_.WriteFloat(2.0f);   // LodZDisplace
    Words(Field::Remap, 2);
    w_.WriteInt32(7);  // previous frame vertex count
  }

  void WriteSkeletalMesh() {
    Count(Field::ExtendedWedges, 1);
    w_.WriteWord(1);
    w_.WriteWord(2);
    w_.WriteFloat(0.5f);
    w_.WriteFloat(0.5f);
    Count(Field::Points, s_.points.size());
    for (const auto& p : s_.points) Vec(p);
    Count(Field::Bones, s_.bones.size());
    for (const auto& b : s_.bones) {
      Index(b.Name);
      w_.WriteInt32(b.Flags);
      for (float f : b.Orientation) w_.WriteFloat(f);
      for (float f : b.Position) w_.WriteFloat(f);
      for (float f : b.Size) w_.WriteFloat(f);
      w_.WriteInt32(b.ChildCount);
      w_.WriteInt32(b.ParentIndex);
    }
    Count(Field::BoneWeightIndices, 1);
    for (int i = 0; i < 4; ++i) w_.WriteWord(3);
    Count(Field::BoneWeights, 1);
    w_.WriteWord(0x1234);
    w_.WriteWord(0x5678);
    Count(Field::LocalPoints, 1);
    Vec({1, 1, 1});
    w_.WriteInt32(3);  // depth
    Index(s_.defaultAnimation);
    w_.WriteInt32(s_.weaponBoneIndex);
    for (int i = 0; i < 4; ++i) Vec({float(i), 0, 0});
  }

  const MeshSpec& s_;
  uint16_t version_;
  int32_t serialOffset_;
  ByteWriter w_;
};

// A package with one mesh export "M" of the given kind, opened from memory.
struct MeshPackage {
  std::unique_ptr<TUTPackage> Package;
  TUTObject* Object = nullptr;
  template <typename T>
  T* As() const {
    return dynamic_cast<T*>(Object);
  }
};

MeshPackage MakeMeshPackage(const MeshSpec& spec, Kind kind, uint16_t version = 69,
                            uint8_t game = kGameUnknown) {
  RegisterReaderClasses();
  PackageBuilder builder(version);
  builder.Name("None");
  const std::vector<uint8_t> properties = PropertyListWriter(builder).End().Take();
  int32_t ref = builder.AddExport(builder.ImportClass(ClassName(kind)), "M");
  builder.SetExportDataGenerator(ref, [spec, kind, version, properties](int32_t offset) {
    return MeshWriter(spec, version, offset).Write(kind, properties);
  });
  MeshPackage result;
  result.Package = std::make_unique<TUTPackage>();
  result.Package->OpenMemory("test.u", builder.Build(), game);
  result.Object = result.Package->GetExport(0)->GetInstance();
  return result;
}

MeshSpec PackedSpec(size_t vertices) {
  MeshSpec s;
  for (size_t i = 0; i < vertices; ++i) s.packed.push_back(static_cast<uint32_t>(i * 8));
  s.frameVertexCount = static_cast<int32_t>(vertices);
  s.frameCount = 1;
  return s;
}

MeshSpec WideSpec(size_t vertices) {
  MeshSpec s;
  s.wide = true;
  for (size_t i = 0; i < vertices; ++i)
    s.wideVertices.push_back({static_cast<uint16_t>(i * 256), 0x0100, 0xFF00, 0xABCD});
  s.frameVertexCount = static_cast<int32_t>(vertices);
  s.frameCount = 1;
  return s;
}

TEST(MeshObjects, VertexFormFromSkipOffsetAndGame) {
  struct Case {
    const char* what;
    uint16_t version;
    uint8_t game;
    bool writeWide;
    int64_t claimed;  // -1: the real distance
    UTVertexForm want;
  } cases[] = {
      {"8 bytes per vertex", 69, kGameUnknown, true, -1, UTVertexForm::Wide8},
      {"4 bytes per vertex", 69, kGameUnknown, false, -1, UTVertexForm::Packed4},
      {"850 bytes for 100 truncates to 8", 69, kGameUnknown, true, 850, UTVertexForm::Wide8},
      {"Deus Ex always 8 bytes", 69, kGameDeusEx, true, 400, UTVertexForm::Wide8},
      {"version 61 has no skip offset", 61, kGameUnknown, false, -1, UTVertexForm::Packed4},
      {"version 61 Deus Ex", 61, kGameDeusEx, true, -1, UTVertexForm::Wide8},
  };
  for (const auto& c : cases) {
    MeshSpec spec = c.writeWide ? WideSpec(100) : PackedSpec(100);
    spec.claimedVertexBytes = c.claimed;
    auto pkg = MakeMeshPackage(spec, Kind::Mesh, c.version, c.game);
    auto* mesh = pkg.As<TUTObjectClassMesh>();
    ASSERT_NE(mesh, nullptr);
    mesh->ReadObject(true);
    EXPECT_EQ(mesh->VertexForm, c.want) << c.what;
    EXPECT_EQ(mesh->VertexCount(), 100) << c.what;
    EXPECT_EQ(mesh->TrailingBytes, 0) << c.what;
    if (c.writeWide) {
      EXPECT_EQ(mesh->GetVertex(3), (UTMeshVector{3, 1, -1})) << c.what;
    } else {
      EXPECT_EQ(mesh->GetVertex(3), (UTMeshVector{3, 0, 0})) << c.what;
    }
    mesh->ReleaseObject();
  }
}

TEST(MeshObjects, ZeroVerticesNeedNoDivision) {
  auto pkg = MakeMeshPackage(PackedSpec(0), Kind::Mesh);
  auto* mesh = pkg.As<TUTObjectClassMesh>();
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->VertexCount(), 0);
  EXPECT_EQ(mesh->VertexForm, UTVertexForm::Packed4);
  EXPECT_EQ(mesh->TrailingBytes, 0);
  mesh->ReleaseObject();
}

TEST(MeshObjects, VersionThresholds) {
  struct Case {
    uint16_t version;
    float sphereW;
    size_t lodCount;
  } cases[] = {
      {61, -1.0f, 0}, {62, 0.25f, 0}, {64, 0.25f, 0},
      {65, 0.25f, 1}, {66, 0.25f, 3}, {69, 0.25f, 3},
  };
  for (const auto& c : cases) {
    MeshSpec spec = PackedSpec(4);
    spec.textureLods = {1.0f, 2.0f, 3.0f};
    auto pkg = MakeMeshPackage(spec, Kind::Mesh, c.version);
    auto* mesh = pkg.As<TUTObjectClassMesh>();
    mesh->ReadObject(true);
    EXPECT_EQ(mesh->TrailingBytes, 0) << c.version;
    EXPECT_EQ(mesh->BoundingSphere.W, c.sphereW) << c.version;
    EXPECT_EQ(mesh->MeshBoundingSphere.W, c.sphereW) << c.version;
    EXPECT_EQ(mesh->TextureLods.size(), c.lodCount) << c.version;
    if (c.lodCount) {
      EXPECT_EQ(mesh->TextureLods[0], 1.0f) << c.version;
    }
    mesh->ReleaseObject();
  }
}

TEST(MeshObjects, ClassicMeshFields) {
  MeshSpec spec = PackedSpec(6);
  spec.frameVertexCount = 3;
  spec.frameCount = 2;
  UTMeshTriangle t;
  t.VertexIndex[0] = 0;
  t.VertexIndex[1] = 1;
  t.VertexIndex[2] = 0xFFFF;  // a word, held as a positive int
  t.UV[0] = {1, 2};
  t.UV[1] = {3, 4};
  t.UV[2] = {255, 0};
  t.PolyFlags = 0x42;
  t.TextureIndex = 1;
  spec.triangles = {t};
  TUT_Struct_AnimSeq seq;
  seq.Name = 3;
  seq.Group = 0;
  seq.StartFrame = 1;
  seq.NumFrames = 1;
  seq.Notifies = {{0.5f, 2}};
  seq.Rate = 15.5f;
  spec.sequences = {seq, seq};
  spec.textures = {0, -3, 200};
  auto pkg = MakeMeshPackage(spec, Kind::Mesh);
  auto* mesh = pkg.As<TUTObjectClassMesh>();
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->TrailingBytes, 0);
  EXPECT_EQ(mesh->FrameVertexCount, 3);
  EXPECT_EQ(mesh->GetFrameCount(), 2);
  ASSERT_EQ(mesh->TriangleCount(), 1);
  const UTMeshTriangle& got = mesh->GetTriangle(0);
  EXPECT_EQ(got.VertexIndex[2], 0xFFFF);
  EXPECT_EQ(got.UV[2], (UTMeshUV{255, 0}));
  EXPECT_EQ(got.PolyFlags, 0x42);
  EXPECT_EQ(got.TextureIndex, 1);
  ASSERT_EQ(mesh->AnimSequenceCount(), 2);
  TUT_Struct_AnimSeq s = mesh->GetAnimSequence(1);
  EXPECT_EQ(s.Name, 3);
  EXPECT_EQ(s.StartFrame, 1);
  EXPECT_EQ(s.NumFrames, 1);
  ASSERT_EQ(s.Notifies.size(), 1u);
  EXPECT_EQ(s.Notifies[0].Function, 2);
  EXPECT_EQ(s.Rate, 15.5f);
  ASSERT_EQ(mesh->TextureCount(), 3);
  EXPECT_EQ(mesh->GetTexture(1), -3);
  EXPECT_EQ(mesh->GetTexture(2), 200);
  EXPECT_EQ(mesh->Scale, (UTMeshVector{1, 2, 3}));
  EXPECT_EQ(mesh->Origin, (UTMeshVector{4, 5, 6}));
  EXPECT_EQ(mesh->RotationOrigin, (std::array<int32_t, 3>{7, 8, 9}));
  EXPECT_THROW(mesh->GetVertex(6), std::out_of_range);
  mesh->ReleaseObject();
}

MeshSpec LodSpec() {
  MeshSpec spec = PackedSpec(104);
  spec.frameVertexCount = 50;
  spec.frameCount = 2;
  spec.specialVertexCount = 2;
  spec.wedges = {{0, 10, 20}, {1, 30, 40}, {49, 255, 255}};
  spec.faces = {{{0, 1, 2}, 1}};
  spec.materials = {{0x102, 0}, {0x140, 1}};
  spec.textures = {-1, -2};
  return spec;
}

TEST(MeshObjects, LodMeshFields) {
  auto pkg = MakeMeshPackage(LodSpec(), Kind::LodMesh);
  auto* mesh = pkg.As<TUTObjectClassLodMesh>();
  ASSERT_NE(mesh, nullptr);
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->TrailingBytes, 0);
  EXPECT_EQ(mesh->SpecialVertexCount, 2);
  ASSERT_EQ(mesh->FaceCount(), 1);
  EXPECT_EQ(mesh->GetFace(0).WedgeIndex[2], 2);
  EXPECT_EQ(mesh->GetFace(0).MaterialIndex, 1);
  ASSERT_EQ(mesh->WedgeCount(), 3);
  EXPECT_EQ(mesh->GetWedge(2).VertexIndex, 49);
  EXPECT_EQ(mesh->GetWedge(1).U, 30);
  EXPECT_EQ(mesh->GetWedge(1).V, 40);
  ASSERT_EQ(mesh->MaterialCount(), 2);
  EXPECT_EQ(mesh->GetMaterial(1).Flags, 0x140);
  EXPECT_EQ(mesh->GetMaterial(1).TextureIndex, 1);
  EXPECT_EQ(mesh->LodMinVerts, 10.0f);  // an int32 in the file
  EXPECT_EQ(mesh->LodZDisplace, 2.0f);
  // Wedge vertex 0 in frame 1 is vertex 1 * 50 + 2 + 0 = 52; PackedSpec put X = index there.
  const UTMeshWedge& w = mesh->GetWedge(0);
  EXPECT_EQ(mesh->GetVertex(1 * mesh->FrameVertexCount + mesh->SpecialVertexCount + w.VertexIndex),
            (UTMeshVector{52, 0, 0}));
  // A LodMesh answers every Mesh operation too.
  EXPECT_EQ(mesh->TextureCount(), 2);
  EXPECT_EQ(mesh->TriangleCount(), 0);
  mesh->ReleaseObject();
}

TEST(MeshObjects, SkeletalMeshFields) {
  MeshSpec spec = LodSpec();
  spec.points = {{1, 2, 3}, {4, 5, 6}};
  UTMeshBone bone;
  bone.Name = 1;
  bone.Flags = 9;
  bone.Position[2] = 7.5f;
  bone.ChildCount = 2;
  bone.ParentIndex = -1;
  spec.bones = {bone, bone, bone};
  spec.defaultAnimation = -4;
  spec.weaponBoneIndex = 2;
  auto pkg = MakeMeshPackage(spec, Kind::SkeletalMesh);
  auto* mesh = pkg.As<TUTObjectClassSkeletalMesh>();
  ASSERT_NE(mesh, nullptr);
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->TrailingBytes, 0);
  ASSERT_EQ(mesh->PointCount(), 2);
  EXPECT_EQ(mesh->GetPoint(1), (UTMeshVector{4, 5, 6}));
  ASSERT_EQ(mesh->BoneCount(), 3);
  EXPECT_EQ(mesh->GetBone(2).Position[2], 7.5f);
  EXPECT_EQ(mesh->GetBone(2).ParentIndex, -1);
  EXPECT_EQ(mesh->DefaultAnimation, -4);
  EXPECT_EQ(mesh->WeaponBoneIndex, 2);
  ASSERT_EQ(mesh->BoneWeights.size(), 1u);
  EXPECT_EQ(mesh->BoneWeights[0], 0x56781234);  // first word in the low half
  EXPECT_EQ(mesh->WeaponAdjust[3], (UTMeshVector{3, 0, 0}));
  EXPECT_EQ(mesh->FaceCount(), 1);  // and the LodMesh part before it
  mesh->ReleaseObject();
}

TEST(MeshObjects, VertMeshReadsOnlyThePrimitivePart) {
  MeshSpec spec = PackedSpec(4);
  auto pkg = MakeMeshPackage(spec, Kind::VertMesh);
  auto* prim = pkg.As<TUTObjectClassVertMesh>();
  ASSERT_NE(prim, nullptr);
  prim->ReadObject(true);
  EXPECT_EQ(prim->TrailingBytes, 0);
  EXPECT_EQ(prim->BoundingBox.Valid, 1);
  EXPECT_EQ(prim->BoundingSphere.W, 0.25f);
  prim->ReleaseObject();
}

TEST(MeshObjects, AccessorsNeedReadObject) {
  auto pkg = MakeMeshPackage(LodSpec(), Kind::SkeletalMesh);
  auto* mesh = pkg.As<TUTObjectClassSkeletalMesh>();
  try {
    mesh->VertexCount();
    FAIL() << "no assertion";
  } catch (const EUTAssertion& e) {
    EXPECT_STREQ(e.what(), "M: ReadObject was not called for this object!");
  }
  EXPECT_THROW(mesh->FaceCount(), EUTAssertion);
  EXPECT_THROW(mesh->GetPoint(0), EUTAssertion);
  // Released data is gone: the arrays are empty again.
  mesh->ReadObject(true);
  mesh->ReleaseObject();
  EXPECT_TRUE(mesh->Vertices.empty());
  EXPECT_TRUE(mesh->Wedges.empty());
  EXPECT_EQ(mesh->SpecialVertexCount, 0);
}

TEST(MeshObjects, HostileCountsFailAtOnce) {
  struct Case {
    Field field;
    Kind kind;
  } cases[] = {
      {Field::Vertices, Kind::Mesh},
      {Field::Triangles, Kind::Mesh},
      {Field::Sequences, Kind::Mesh},
      {Field::Notifies, Kind::Mesh},
      {Field::Connections, Kind::Mesh},
      {Field::VertexLinks, Kind::Mesh},
      {Field::Textures, Kind::Mesh},
      {Field::Boxes, Kind::Mesh},
      {Field::Spheres, Kind::Mesh},
      {Field::TextureLods, Kind::Mesh},
      {Field::PointCollapse, Kind::LodMesh},
      {Field::FaceLevels, Kind::LodMesh},
      {Field::Faces, Kind::LodMesh},
      {Field::WedgeCollapse, Kind::LodMesh},
      {Field::Wedges, Kind::LodMesh},
      {Field::Materials, Kind::LodMesh},
      {Field::SpecialFaces, Kind::LodMesh},
      {Field::Remap, Kind::LodMesh},
      {Field::ExtendedWedges, Kind::SkeletalMesh},
      {Field::Points, Kind::SkeletalMesh},
      {Field::Bones, Kind::SkeletalMesh},
      {Field::BoneWeightIndices, Kind::SkeletalMesh},
      {Field::BoneWeights, Kind::SkeletalMesh},
      {Field::LocalPoints, Kind::SkeletalMesh},
  };
  for (const auto& c : cases) {
    MeshSpec spec = LodSpec();
    spec.sequences.resize(1);
    spec.hostile = c.field;
    auto pkg = MakeMeshPackage(spec, c.kind);
    try {
      pkg.Object->ReadObject(true);
      ADD_FAILURE() << "hostile count " << int(c.field) << " was accepted";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << int(c.field);
    }
    EXPECT_TRUE(pkg.Object->Loaded);
    EXPECT_FALSE(pkg.Object->Interpreted);
    pkg.Object->ReleaseObject();
  }
}

TEST(MeshObjects, EveryTruncationFailsCleanly) {
  MeshSpec spec = LodSpec();
  spec.points = {{1, 2, 3}};
  auto whole = MakeMeshPackage(spec, Kind::SkeletalMesh);
  whole.Object->ReadObject(true);
  const std::vector<uint8_t> data = whole.Object->Data;
  whole.Object->ReleaseObject();
  // Each shorter copy of the data, at the same offset, ends in the read error.
  for (size_t size = 0; size < data.size(); ++size) {
    PackageBuilder builder(69);
    builder.Name("None");
    int32_t ref = builder.AddExport(builder.ImportClass("SkeletalMesh"), "M");
    builder.SetExportData(ref, std::vector<uint8_t>(data.begin(), data.begin() + size));
    TUTPackage package;
    package.OpenMemory("cut.u", builder.Build());
    TUTObject* object = package.GetExport(0)->GetInstance();
    if (size == 0) {
      object->ReadObject(true);  // no data: nothing to interpret
      EXPECT_EQ(object->TrailingBytes, -1);
    } else {
      EXPECT_THROW(object->ReadObject(true), ReadError) << size;
    }
    object->ReleaseObject();
  }
}

}  // namespace
}  // namespace korvane
