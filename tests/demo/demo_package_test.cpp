// The demo's mesh package read back with the package library, and the figure as the preview
// and the model compiler take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "demo/demo_figure.h"
#include "demo/demo_package.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"

namespace korvane {
namespace {

class DemoPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterReaderClasses(); }

  void SetUp() override {
    figure_ = BuildDemoFigure();
    package_.OpenMemory(kDemoPackageFile, BuildDemoMeshPackage(figure_));
    const int32_t index = package_.FindExport(kDemoMeshName, "LodMesh");
    ASSERT_GE(index, 0);
    mesh_ = dynamic_cast<TUTObjectClassLodMesh*>(package_.GetExport(index)->GetInstance());
    ASSERT_NE(mesh_, nullptr);
    mesh_->ReadObject(true);
  }
  void TearDown() override {
    if (mesh_) mesh_->ReleaseObject();
  }

  DemoFigure figure_;
  TUTPackage package_;
  TUTObjectClassLodMesh* mesh_ = nullptr;
};

TEST_F(DemoPackage, LodMeshReadsWithConsistentCounts) {
  EXPECT_EQ(package_.Version(), kDemoPackageVersion);
  EXPECT_EQ(mesh_->TrailingBytes, 0);
  EXPECT_EQ(mesh_->VertexForm, UTVertexForm::Packed4);
  EXPECT_EQ(mesh_->SpecialVertexCount, 0);

  const int32_t frames = mesh_->GetFrameCount();
  const int32_t perFrame = mesh_->FrameVertexCount;
  EXPECT_EQ(frames, figure_.FrameCount);
  EXPECT_EQ(perFrame, figure_.FrameVertexCount);
  EXPECT_EQ(mesh_->VertexCount(), frames * perFrame);
  EXPECT_EQ(mesh_->FaceCount(), static_cast<int32_t>(figure_.Faces.size()));
  EXPECT_GE(mesh_->FaceCount(), 200);
  EXPECT_LE(mesh_->FaceCount(), 1000);
  EXPECT_EQ(mesh_->TriangleCount(), 0);
  EXPECT_EQ(static_cast<int32_t>(mesh_->FrameBoundingBoxes.size()), frames);

  // Every face names real wedges and a material; every wedge a vertex of the frame.
  std::set<int32_t> slotsUsed;
  for (int32_t i = 0; i < mesh_->FaceCount(); ++i) {
    const UTMeshFace& f = mesh_->GetFace(i);
    for (int32_t w : f.WedgeIndex) ASSERT_LT(w, mesh_->WedgeCount());
    ASSERT_LT(f.MaterialIndex, mesh_->MaterialCount());
    slotsUsed.insert(mesh_->GetMaterial(f.MaterialIndex).TextureIndex);
  }
  for (int32_t i = 0; i < mesh_->WedgeCount(); ++i)
    ASSERT_LT(mesh_->GetWedge(i).VertexIndex, perFrame);
  EXPECT_EQ(slotsUsed, (std::set<int32_t>{0, 1, 2}));
  EXPECT_EQ(mesh_->TextureCount(), 3);

  // The vertices decode to the figure's positions.
  for (int32_t f = 0; f < frames; f += 7)
    for (int32_t v = 0; v < perFrame; ++v)
      ASSERT_EQ(mesh_->GetVertex(f * perFrame + v), figure_.Vertex(f, v)) << f << "/" << v;
}

TEST_F(DemoPackage, SequencesNamedAndWithinTheFrames) {
  ASSERT_EQ(mesh_->AnimSequenceCount(), 3);
  const char* names[] = {"Breath1", "Wave", "Run"};
  int32_t next = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const TUT_Struct_AnimSeq s = mesh_->GetAnimSequence(i);
    EXPECT_EQ(package_.GetName(s.Name), names[i]);
    EXPECT_EQ(s.StartFrame, next);  // one after the other, covering every frame
    EXPECT_GE(s.NumFrames, 6);
    EXPECT_GT(s.Rate, 0.0f);
    next = s.StartFrame + s.NumFrames;
  }
  EXPECT_EQ(next, mesh_->GetFrameCount());
}

// Breathing moves the figure, gently; waving and running move it a lot.
TEST_F(DemoPackage, SequencesMoveTheFigure) {
  auto largestMove = [&](int32_t first, int32_t count) {
    double largest = 0;
    for (int32_t f = first + 1; f < first + count; ++f)
      for (int32_t v = 0; v < figure_.FrameVertexCount; ++v) {
        const UTMeshVector a = figure_.Vertex(first, v), b = figure_.Vertex(f, v);
        largest =
            std::max(largest, std::hypot(double{a.X} - b.X, double{a.Y} - b.Y, double{a.Z} - b.Z));
      }
    return largest;
  };
  const auto& seqs = figure_.Sequences;
  const double breath = largestMove(seqs[0].FirstFrame, seqs[0].FrameCount);
  EXPECT_GT(breath, 0.4);
  EXPECT_LT(breath, 6.0);
  EXPECT_GT(largestMove(seqs[1].FirstFrame, seqs[1].FrameCount), 15.0);
  EXPECT_GT(largestMove(seqs[2].FirstFrame, seqs[2].FrameCount), 15.0);
}

// What the generator and the preview start from: one vertex per wedge, coordinates from the
// wedge bytes, the rest frame at "Breath1", and the figure upright facing the camera (+Z).
TEST(DemoFigureMesh, WedgeMeshUprightAndFacingTheViewer) {
  const DemoFigure figure = BuildDemoFigure();
  const TObjeto3D mesh = DemoFigureMesh(figure);
  EXPECT_NO_THROW(mesh.CheckInvariants());
  ASSERT_EQ(mesh.Frames().size(), static_cast<size_t>(figure.FrameCount));
  EXPECT_EQ(mesh.Frames()[0].size(), figure.Wedges.size());
  EXPECT_EQ(mesh.Triangles().size(), figure.Faces.size());
  ASSERT_EQ(mesh.Materials().size(), 3u);
  EXPECT_EQ(mesh.Materials()[1].Name, "Head");
  ASSERT_EQ(mesh.Animations().size(), 3u);
  EXPECT_EQ(mesh.Animations()[0].Name, "Breath1");
  EXPECT_EQ(mesh.CurrentFrame(), static_cast<uint32_t>(figure.Sequences[0].FirstFrame));
  EXPECT_EQ(mesh.TexCoords()[5].U, static_cast<float>(figure.Wedges[5].U / 255.0));
  EXPECT_EQ(mesh.TexCoords()[5].V, static_cast<float>(1.0 - figure.Wedges[5].V / 255.0));

  float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
  for (const TVertex& v : mesh.Frames()[0]) {
    minY = std::min(minY, v.Y), maxY = std::max(maxY, v.Y);
    minX = std::min(minX, v.X), maxX = std::max(maxX, v.X);
  }
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));  // taller than wide: standing
  EXPECT_LE(maxY, 128.0f);
  EXPECT_GE(minY, -127.875f);

  // The head's front side: its faces' normals point at +Z.
  size_t facing = 0, headFaces = 0;
  for (size_t t = 0; t < mesh.Triangles().size(); ++t) {
    if (mesh.Triangle(t).Material != kDemoHead) continue;
    const TVertex &a = mesh.CornerVertex(0, t, 0), &b = mesh.CornerVertex(0, t, 1),
                  &c = mesh.CornerVertex(0, t, 2);
    const float ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - a.X, vy = c.Y - a.Y;
    const float nz = ux * vy - uy * vx;
    const float meanZ = (a.Z + b.Z + c.Z) / 3;
    ++headFaces;
    if (meanZ > 13 && nz > 0) ++facing;
  }
  EXPECT_GT(headFaces, 0u);
  EXPECT_EQ(facing, 8u);  // the 2 x 2 grid of the head's front, two triangles per square
}

TEST(DemoFigure, PackedVertexRange) {
  struct Case {
    float X, Y, Z;
  };
  const Case cases[] = {
      {0, 0, 0}, {128, -127.875f, -127.75f}, {-3.125f, 99.5f, 12.25f}, {500, -500, 500}};
  for (const Case& c : cases) {
    const UTMeshVector v = DecodePackedVertex(PackDemoVertex(c.X, c.Y, c.Z));
    EXPECT_EQ(v.X, std::clamp(c.X, -127.875f, 128.0f));
    EXPECT_EQ(v.Y, std::clamp(c.Y, -127.875f, 128.0f));
    EXPECT_EQ(v.Z, std::clamp(c.Z, -127.75f, 128.0f));
  }
}

}  // namespace
}  // namespace korvane
