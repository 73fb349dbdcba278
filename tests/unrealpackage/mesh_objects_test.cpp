/*
 * Builds small packages in memory, each with one mesh export, reads that export back and checks
 * the decoded fields. Helpers fill a MeshShape, which is written into a package, opened and turned
 * into an object. The object must be read before its accessors work, and releasing it empties it
 * again. Zero trailing bytes is the recurring check that a reader used up exactly what was
 * written. The last tests feed in bad counts and cut-off data, which must end in a read error.
 */
#include "unrealpackage/ut_mesh_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

using test::PackageBuilder;
using test::PropertyListWriter;

using test::MeshClass;
using test::MeshField;
using test::MeshShape;

// A package with one mesh export "M" of the given class, opened from memory.
struct MeshPackage {
  // Object is a plain pointer obtained from Package and is not deleted here, so Package has to
  // outlive each use of it.
  std::unique_ptr<TUTPackage> Package;
  TUTObject* Object = nullptr;
  template <typename T>
  T* As() const {
    return dynamic_cast<T*>(Object);
  }
};

MeshPackage MakeMeshPackage(MeshShape shape, MeshClass meshClass, uint16_t version = 69,
                            uint8_t game = kGameUnknown) {
  RegisterReaderClasses();
  PackageBuilder builder(version);
  shape.Class = meshClass;
  test::AddMesh(builder, "M", shape);
  MeshPackage result;
  result.Package = std::make_unique<TUTPackage>();
  result.Package->OpenMemory("test.u", builder.Build(), game);
  result.Object = result.Package->GetExport(0)->GetInstance();
  return result;
}

// Every field the readers keep is written with a value of its own.
MeshShape FilledShape() {
  MeshShape s;
  s.Scale = {1, 2, 3};
  s.Origin = {4, 5, 6};
  s.Rotation = {7, 8, 9};
  return s;
}

MeshShape PackedShape(size_t vertices) {
  MeshShape s = FilledShape();
  // X equals the vertex index, so a vertex read from the wrong place shows which one it was.
  for (size_t i = 0; i < vertices; ++i) s.Vertices.push_back({static_cast<float>(i), 0, 0});
  s.FrameVertexCount = static_cast<int32_t>(vertices);
  s.FrameCount = 1;
  return s;
}

MeshShape WideShape(size_t vertices) {
  MeshShape s = FilledShape();
  // Each coordinate is a signed 16-bit number in steps of 1/256: 0x0100 reads back as 1, 0xFF00
  // (-256) as -1, and i * 256 as i while i stays below 128. The fourth word is filler that does
  // not appear in GetVertex's result.
  for (size_t i = 0; i < vertices; ++i)
    s.WideVertices.push_back({static_cast<uint16_t>(i * 256), 0x0100, 0xFF00, 0xABCD});
  s.FrameVertexCount = static_cast<int32_t>(vertices);
  s.FrameCount = 1;
  return s;
}

// The form follows from the skip distance divided by the vertex count, rounded down: 850 / 100
// gives 8, so Wide8. Deus Ex overrides this, so a claimed 400 / 100 = 4 still yields Wide8.
// Version 61 has no distance to divide, and there the game decides.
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
    MeshShape shape = c.writeWide ? WideShape(100) : PackedShape(100);
    // Only the recorded distance changes, not the vertex data. With 850 claimed and 800 written,
    // zero trailing bytes shows that reading goes on after the last vertex and not at the claimed
    // position.
    shape.ClaimedVertexBytes = c.claimed;
    auto pkg = MakeMeshPackage(shape, MeshClass::Mesh, c.version, c.game);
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

// With no vertices, the bytes per vertex would be 0 / 0, so the reader has to settle on Packed4
// without dividing.
TEST(MeshObjects, ZeroVerticesNeedNoDivision) {
  auto pkg = MakeMeshPackage(PackedShape(0), MeshClass::Mesh);
  auto* mesh = pkg.As<TUTObjectClassMesh>();
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->VertexCount(), 0);
  EXPECT_EQ(mesh->VertexForm, UTVertexForm::Packed4);
  EXPECT_EQ(mesh->TrailingBytes, 0);
  mesh->ReleaseObject();
}

// Sphere W is expected as -1 at version 61 and as 0.25 from 62 on. The shape offers three LOD
// values every time: none is kept up to 64, one at 65 and all three from 66.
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
    MeshShape shape = PackedShape(4);
    shape.TextureLods = {1.0f, 2.0f, 3.0f};
    auto pkg = MakeMeshPackage(shape, MeshClass::Mesh, c.version);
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
  MeshShape shape = PackedShape(6);
  shape.FrameVertexCount = 3;
  shape.FrameCount = 2;
  UTMeshTriangle t;
  t.VertexIndex[0] = 0;
  t.VertexIndex[1] = 1;
  t.VertexIndex[2] = 0xFFFF;  // a word, held as a positive int
  t.UV[0] = {1, 2};
  t.UV[1] = {3, 4};
  t.UV[2] = {255, 0};
  t.PolyFlags = 0x42;
  t.TextureIndex = 1;
  shape.Triangles = {t};
  const test::MeshSequence seq{"Walk", 1, 1, 15.5f, {{0.5f, 2}}};
  // The second copy starts right after the first one's data, so a misread notify list there would
  // spoil sequence 1, the one checked below.
  shape.Sequences = {seq, seq};
  // Covers no object, a negative reference and a positive one. GetTexture hands back the raw
  // number, so 200 need not name a real export.
  shape.Textures = {0, -3, 200};
  auto pkg = MakeMeshPackage(shape, MeshClass::Mesh);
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
  EXPECT_EQ(pkg.Package->GetName(s.Name), "Walk");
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

MeshShape LodShape() {
  // Two frames of 50 ordinary plus 2 special vertices make 2 * (50 + 2) = 104.
  MeshShape shape = PackedShape(104);
  shape.FrameVertexCount = 50;
  shape.FrameCount = 2;
  shape.SpecialVertexCount = 2;
  // Wedge vertex indexes leave out the special vertices, so 49 is the last of a frame's 50. The
  // chain goes on from there: the face names wedges 0 to 2 and material 1, and material 1 names
  // texture 1.
  shape.Wedges = {{0, 10, 20}, {1, 30, 40}, {49, 255, 255}};
  shape.Faces = {{{0, 1, 2}, 1}};
  shape.Materials = {{0x102, 0}, {0x140, 1}};
  shape.Textures = {-1, -2};
  return shape;
}

TEST(MeshObjects, LodMeshFields) {
  auto pkg = MakeMeshPackage(LodShape(), MeshClass::LodMesh);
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
  // Wedge vertex 0 in frame 1 is vertex 1 * 50 + 2 + 0 = 52; PackedShape put X = index there.
  const UTMeshWedge& w = mesh->GetWedge(0);
  EXPECT_EQ(mesh->GetVertex(1 * mesh->FrameVertexCount + mesh->SpecialVertexCount + w.VertexIndex),
            (UTMeshVector{52, 0, 0}));
  // A LodMesh answers every Mesh operation too.
  EXPECT_EQ(mesh->TextureCount(), 2);
  // Faces are kept apart from the classic triangles, so one face still leaves the triangle count
  // at 0.
  EXPECT_EQ(mesh->TriangleCount(), 0);
  mesh->ReleaseObject();
}

TEST(MeshObjects, SkeletalMeshFields) {
  MeshShape shape = LodShape();
  shape.Points = {{1, 2, 3}, {4, 5, 6}};
  UTMeshBone bone;
  bone.Name = 1;
  bone.Flags = 9;
  bone.Position[2] = 7.5f;
  bone.ChildCount = 2;
  bone.ParentIndex = -1;
  shape.Bones = {bone, bone, bone};
  shape.DefaultAnimation = -4;
  shape.WeaponBoneIndex = 2;
  auto pkg = MakeMeshPackage(shape, MeshClass::SkeletalMesh);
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
  // The shape above sets neither bone weights nor weapon adjustment; the expected values come from
  // the mesh builder.
  ASSERT_EQ(mesh->BoneWeights.size(), 1u);
  EXPECT_EQ(mesh->BoneWeights[0], 0x56781234);  // first word in the low half
  EXPECT_EQ(mesh->WeaponAdjust[3], (UTMeshVector{3, 0, 0}));
  EXPECT_EQ(mesh->FaceCount(), 1);  // and the LodMesh part before it
  mesh->ReleaseObject();
}

// The shape's vertices play no part in the checks: the bounding box and sphere are what is looked
// at, and zero trailing bytes shows nothing was left after the read.
TEST(MeshObjects, VertMeshReadsOnlyThePrimitivePart) {
  MeshShape shape = PackedShape(4);
  auto pkg = MakeMeshPackage(shape, MeshClass::VertMesh);
  auto* prim = pkg.As<TUTObjectClassVertMesh>();
  ASSERT_NE(prim, nullptr);
  prim->ReadObject(true);
  EXPECT_EQ(prim->TrailingBytes, 0);
  EXPECT_EQ(prim->BoundingBox.Valid, 1);
  EXPECT_EQ(prim->BoundingSphere.W, 0.25f);
  prim->ReleaseObject();
}

TEST(MeshObjects, AccessorsNeedReadObject) {
  auto pkg = MakeMeshPackage(LodShape(), MeshClass::SkeletalMesh);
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
  // Fields are read directly here. SpecialVertexCount was 2 in the shape, so 0 shows that plain
  // numbers are reset as well as arrays.
  EXPECT_TRUE(mesh->Vertices.empty());
  EXPECT_TRUE(mesh->Wedges.empty());
  EXPECT_EQ(mesh->SpecialVertexCount, 0);
}

TEST(MeshObjects, HostileCountsFailAtOnce) {
  struct Case {
    MeshField field;
    MeshClass kind;
  } cases[] = {
      {MeshField::Vertices, MeshClass::Mesh},
      {MeshField::Triangles, MeshClass::Mesh},
      {MeshField::Sequences, MeshClass::Mesh},
      {MeshField::Notifies, MeshClass::Mesh},
      {MeshField::Connections, MeshClass::Mesh},
      {MeshField::VertexLinks, MeshClass::Mesh},
      {MeshField::Textures, MeshClass::Mesh},
      {MeshField::Boxes, MeshClass::Mesh},
      {MeshField::Spheres, MeshClass::Mesh},
      {MeshField::TextureLods, MeshClass::Mesh},
      {MeshField::PointCollapse, MeshClass::LodMesh},
      {MeshField::FaceLevels, MeshClass::LodMesh},
      {MeshField::Faces, MeshClass::LodMesh},
      {MeshField::WedgeCollapse, MeshClass::LodMesh},
      {MeshField::Wedges, MeshClass::LodMesh},
      {MeshField::Materials, MeshClass::LodMesh},
      {MeshField::SpecialFaces, MeshClass::LodMesh},
      {MeshField::Remap, MeshClass::LodMesh},
      {MeshField::ExtendedWedges, MeshClass::SkeletalMesh},
      {MeshField::Points, MeshClass::SkeletalMesh},
      {MeshField::Bones, MeshClass::SkeletalMesh},
      {MeshField::BoneWeightIndices, MeshClass::SkeletalMesh},
      {MeshField::BoneWeights, MeshClass::SkeletalMesh},
      {MeshField::LocalPoints, MeshClass::SkeletalMesh},
  };
  for (const auto& c : cases) {
    MeshShape shape = LodShape();
    // LodShape has no sequences, and notifies are stored inside a sequence, so the Notifies case
    // needs one.
    shape.Sequences = {{"Walk"}};
    shape.Hostile = c.field;
    auto pkg = MakeMeshPackage(shape, c.kind);
    try {
      pkg.Object->ReadObject(true);
      ADD_FAILURE() << "hostile count " << int(c.field) << " was accepted";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << int(c.field);
    }
    // Loading the bytes succeeded and only decoding failed, so Loaded stays set and the object
    // still has to be released.
    EXPECT_TRUE(pkg.Object->Loaded);
    EXPECT_FALSE(pkg.Object->Interpreted);
    pkg.Object->ReleaseObject();
  }
}

TEST(MeshObjects, EveryTruncationFailsCleanly) {
  MeshShape shape = LodShape();
  shape.Points = {{1, 2, 3}};
  auto whole = MakeMeshPackage(shape, MeshClass::SkeletalMesh);
  whole.Object->ReadObject(true);
  const std::vector<uint8_t> data = whole.Object->Data;
  whole.Object->ReleaseObject();
  // Each shorter copy of the data, at the same offset, ends in the read error.
  for (size_t size = 0; size < data.size(); ++size) {
    PackageBuilder builder(69);
    // Name indexes inside the copied bytes are resolved against this new table, which therefore
    // needs None as well.
    builder.Name("None");
    int32_t ref = builder.AddExport(builder.ImportClass("SkeletalMesh"), "M");
    builder.SetExportData(ref, std::vector<uint8_t>(data.begin(), data.begin() + size));
    TUTPackage package;
    package.OpenMemory("cut.u", builder.Build());
    TUTObject* object = package.GetExport(0)->GetInstance();
    if (size == 0) {
      object->ReadObject(true);  // no data: nothing to interpret
      // -1 marks an object that was never interpreted, as opposed to 0 for one read to its exact
      // end.
      EXPECT_EQ(object->TrailingBytes, -1);
    } else {
      EXPECT_THROW(object->ReadObject(true), ReadError) << size;
    }
    object->ReleaseObject();
  }
}

}  // namespace
}  // namespace korvane
