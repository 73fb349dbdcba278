// The vertex remap of a LodMesh: applied as the game applies it when it fits the frames,
// left out with a note when it does not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_mesh_remap.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

// Each vertex carries its own index as X, so after a remap the X values tell which stored vertex
// landed in each place.
std::vector<UTMeshVector> Numbered(int count) {
  std::vector<UTMeshVector> out;
  for (int i = 0; i < count; ++i) out.push_back({float(i), 0, 0});
  return out;
}

std::vector<float> Xs(std::span<const UTMeshVector> vertices) {
  std::vector<float> out;
  for (const UTMeshVector& v : vertices) out.push_back(v.X);
  return out;
}

// Position j of frame f comes from stored vertex f * previous + remap[j]. In the second case, with
// 2 old vertices per frame, {1, 1, 0} gives 1, 1, 0 and then 2+1, 2+1, 2+0. Entries must lie from
// 0 to previous - 1, so 3 is refused when previous is 3. An empty remap is neither applied nor
// noted.
TEST(VertexRemap, AppliedOnlyWhenItFitsTheFrames) {
  struct Case {
    int vertices;
    std::vector<int32_t> remap;
    int32_t frameVertices, frames, previous;
    std::vector<float> positions;  // applied
    // Compared in full, so a change of wording in ApplyVertexRemap must be made here too.
    const char* note;              // not applied
  } cases[] = {
      // Two frames of 3 old vertices become two frames of 2: {2, 0} then {5, 3}.
      {6, {2, 0}, 2, 2, 3, {2, 0, 5, 3}, ""},
      // More current vertices than old ones (an old vertex used twice).
      {4, {1, 1, 0}, 3, 2, 2, {1, 1, 0, 3, 3, 2}, ""},
      // A frame count of 0 reads as the one frame there is.
      {3, {2, 1, 0}, 3, 0, 3, {2, 1, 0}, ""},
      {6, {}, 2, 2, 3, {}, ""},
      {6,
       {2, 0, 1},
       2,
       2,
       3,
       {},
       "The vertex remap is not applied: it has 3 entries for 2 vertices per frame."},
      {6,
       {2, 0},
       2,
       2,
       0,
       {},
       "The vertex remap is not applied: the previous frame vertex count is 0."},
      {6,
       {3, 0},
       2,
       2,
       3,
       {},
       "The vertex remap is not applied: it names vertex 3, but the previous frames held 3 "
       "vertices."},
      {6, {-1, 0}, 2, 2, 3, {}, "The vertex remap is not applied: it names vertex -1."},
      {5,
       {2, 0},
       2,
       2,
       3,
       {},
       "The vertex remap is not applied: 2 frames of 3 vertices need 6, but the mesh holds 5."},
      {4,
       {0, 0, 0, 0, 0},
       5,
       4,
       1,
       {},
       "The vertex remap is not applied: it would make 20 positions out of 4."},
  };
  for (const Case& c : cases) {
    const std::vector<UTMeshVector> vertices = Numbered(c.vertices);
    const UTVertexRemap r =
        ApplyVertexRemap(vertices, c.remap, c.frameVertices, c.frames, c.previous);
    // An empty positions list marks a case as not applied, so a refused remap must also leave
    // Positions empty.
    EXPECT_EQ(r.Applied, !c.positions.empty()) << c.note;
    EXPECT_EQ(Xs(r.Positions), c.positions) << c.note;
    EXPECT_EQ(r.Note, c.note);
  }
}

// Mesh points to an object obtained from Package, so keep the two together. The unique_ptr holds
// the package at one address while the struct is returned.
struct ReadMesh {
  std::unique_ptr<TUTPackage> Package;
  TUTObjectClassLodMesh* Mesh = nullptr;
};

// Builds a package holding one mesh and reads it from memory, with no file involved. The classes
// are registered before GetInstance so that the export can come back as its mesh class; if the
// cast fails, Mesh is null and callers must check it. The mesh is returned loaded, and releasing
// it is left to the caller.
ReadMesh Read(const test::MeshShape& shape) {
  RegisterReaderClasses();
  test::PackageBuilder builder(69);
  test::AddMesh(builder, "M", shape);
  ReadMesh r;
  r.Package = std::make_unique<TUTPackage>();
  r.Package->OpenMemory("test.u", builder.Build(), kGameUnknown);
  r.Mesh = dynamic_cast<TUTObjectClassLodMesh*>(r.Package->GetExport(0)->GetInstance());
  if (r.Mesh) r.Mesh->ReadObject(true);
  return r;
}

// The 10 stored vertices are two frames of 5, and the remap keeps 4 of each, dropping old vertex
// 2. The result has 8 positions.
TEST(VertexRemap, LodMeshFramesComeInTheCurrentOrder) {
  ReadMesh r = Read(test::RemappedLodMesh());
  ASSERT_NE(r.Mesh, nullptr);
  EXPECT_EQ(r.Mesh->VertexRemap, (std::vector<int32_t>{4, 0, 3, 1}));
  EXPECT_EQ(r.Mesh->OldFrameVerts, 5);
  EXPECT_TRUE(r.Mesh->Remap.Applied);
  EXPECT_EQ(r.Mesh->Remap.Note, "");
  // The stored vertices stay as stored.
  EXPECT_EQ(r.Mesh->VertexCount(), 10);
  EXPECT_EQ(Xs(r.Mesh->FramePositions()), (std::vector<float>{4, 0, 3, 1, 14, 10, 13, 11}));
  EXPECT_EQ(r.Mesh->FramePositions()[1], (UTMeshVector{0, 0, 0}));
  // Position 6 is entry 2 of the second frame: the remap gives 3, so it is stored vertex 5 + 3 =
  // 8.
  EXPECT_EQ(r.Mesh->FramePositions()[6], (UTMeshVector{13, 0, 3}));
  r.Mesh->ReleaseObject();
  // Releasing the mesh must drop the remapped copy too.
  EXPECT_TRUE(r.Mesh->Remap.Positions.empty());
}

TEST(VertexRemap, AMeshWithoutARemapOrWithOneThatDoesNotFitReadsAsStored) {
  test::MeshShape unfit = test::RemappedLodMesh();
  unfit.PreviousFrameVertexCount = 4;  // entry 4 is outside
  test::MeshShape none = test::RemappedLodMesh();
  none.VertexRemap.clear();
  for (const test::MeshShape& shape : {unfit, none}) {
    ReadMesh r = Read(shape);
    ASSERT_NE(r.Mesh, nullptr);
    EXPECT_FALSE(r.Mesh->Remap.Applied);
    // Equal addresses show that the frames are the stored vertices themselves, not a copy with the
    // same values.
    EXPECT_EQ(r.Mesh->FramePositions().data(), r.Mesh->Vertices.data());
    EXPECT_EQ(r.Mesh->FramePositions().size(), 10u);
    r.Mesh->ReleaseObject();
  }
  // Read again because the loop covers both shapes, while only the unfit one has this note.
  ReadMesh r = Read(unfit);
  EXPECT_EQ(r.Mesh->Remap.Note,
            "The vertex remap is not applied: it names vertex 4, but the previous frames held 4 "
            "vertices.");
}

// The shape still carries the remap that the LodMesh test sees applied; only the class and the
// points differ. The empty note tells a remap that was left alone from one that was tried and
// refused, which would leave a reason.
TEST(VertexRemap, SkeletalMeshesTakeTheirPointsAndLeaveItAlone) {
  test::MeshShape shape = test::RemappedLodMesh();
  shape.Class = test::MeshClass::SkeletalMesh;
  shape.Points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}};
  ReadMesh r = Read(shape);
  ASSERT_NE(r.Mesh, nullptr);
  EXPECT_FALSE(r.Mesh->Remap.Applied);
  EXPECT_EQ(r.Mesh->Remap.Note, "");
  r.Mesh->ReleaseObject();
}

}  // namespace
}  // namespace korvane
