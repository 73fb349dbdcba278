/*
 * Checks an in-memory mesh store of frames, texture coordinates, triangles, materials and frame
 * sequences. The tests fill it through the Add calls, where the order of adding fixes the indices,
 * and then read it back directly or through triangle corners. Adding a triangle or a sequence does
 * not verify what it refers to, so a bad reference surfaces later, when a corner is resolved or
 * CheckInvariants runs. Adding a vertex or coordinate does enforce its limits at once. Each test
 * builds its own meshes, so none depends on another.
 */
#include "models/mesh_container.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

// Two frames of three vertices, three coordinates, one triangle, two materials, one sequence.
TObjeto3D SmallMesh() {
  TObjeto3D mesh;
  for (int f = 0; f < 2; ++f) {
    size_t frame = mesh.AddFrame();
    for (int v = 0; v < 3; ++v) mesh.AddVertex(frame, {float(v), float(f), 0});
  }
  for (int c = 0; c < 3; ++c) mesh.AddTexCoord({c / 2.0f, 1 - c / 2.0f});
  // The coordinate indices run against the vertex indices, so a lookup that mixes up the two index
  // lists gives a different result.
  mesh.AddTriangle({{0, 1, 2}, {2, 1, 0}, 0});
  mesh.AddMaterial("SKIN0", kMaterialOrdinary);
  mesh.AddMaterial("GUN.WEAP", kMaterialWeapon);
  mesh.AddAnimation("Breath1", 0, 2, 20.0);
  // A rest frame other than 0 lets the Clear test see that the value is really reset.
  mesh.SetCurrentFrame(1);
  return mesh;
}

TEST(MeshContainer, ClearEmptiesEverything) {
  TObjeto3D empty;
  empty.Clear();
  EXPECT_TRUE(empty.Frames().empty());
  EXPECT_EQ(empty.CurrentFrame(), 0u);

  TObjeto3D mesh = SmallMesh();
  EXPECT_NO_THROW(mesh.CheckInvariants());
  mesh.Clear();
  EXPECT_TRUE(mesh.Frames().empty());
  EXPECT_TRUE(mesh.TexCoords().empty());
  EXPECT_TRUE(mesh.Triangles().empty());
  EXPECT_TRUE(mesh.Materials().empty());
  EXPECT_TRUE(mesh.Animations().empty());
  EXPECT_EQ(mesh.CurrentFrame(), 0u);
}

TEST(MeshContainer, RecordsAndMaterials) {
  TObjeto3D mesh = SmallMesh();
  EXPECT_EQ(mesh.CornerVertex(1, 0, 2), (TVertex{2, 1, 0}));
  // Corner 0 of the triangle uses coordinate 2, which SmallMesh made as {2 / 2, 1 - 2 / 2}, that
  // is {1, 0}.
  EXPECT_EQ(mesh.CornerTexCoord(0, 0), (TTexCoord{1, 0}));
  // A weapon material keeps its entry, so later indices stay valid.
  EXPECT_EQ(mesh.FindMaterial("GUN.WEAP"), 1);
  EXPECT_EQ(mesh.MaterialKindOf(1), kMaterialWeapon);
  mesh.SetMaterialKind(0, 0x12);  // only the low four bits are the kind
  EXPECT_EQ(mesh.MaterialKindOf(0), kMaterialMasked);
  EXPECT_TRUE(mesh.HasMaterial(0));
  // These become triangles 1 and 2. One carries the no-material marker, the other index 2 where
  // the materials are 0 and 1; HasMaterial answers false for both.
  mesh.AddTriangle({{0, 1, 2}, {0, 1, 2}, kNoMaterial});
  mesh.AddTriangle({{0, 1, 2}, {0, 1, 2}, 2});
  EXPECT_FALSE(mesh.HasMaterial(1));
  EXPECT_FALSE(mesh.HasMaterial(2));
  EXPECT_NO_THROW(mesh.CheckInvariants());  // a triangle without material is allowed
}

TEST(MeshContainer, SequencePacking) {
  // The first frame sits in the low 16 bits, the count in the next 8 and the rate in the top 8.
  // The rate loses its fraction, so 10, 5 and 15.9 pack to 0x0F05000A.
  int32_t packed = TObjeto3D::PackSequence(10, 5, 15.9);
  uint32_t u = static_cast<uint32_t>(packed);
  EXPECT_EQ(u >> 24, 15u);
  EXPECT_EQ((u >> 16) & 0xFF, 5u);
  EXPECT_EQ(u & 0xFFFF, 10u);
  EXPECT_EQ(TObjeto3D::SequenceFirstFrame(packed), 10u);
  EXPECT_EQ(TObjeto3D::SequenceFrameCount(packed), 5u);
  EXPECT_EQ(TObjeto3D::SequenceRate(packed), 15u);
  // A count above 255 spills into the rate bits, as the packing is a plain OR.
  EXPECT_EQ(static_cast<uint32_t>(TObjeto3D::PackSequence(0, 256, 0)), 1u << 24);
  EXPECT_EQ(static_cast<uint32_t>(TObjeto3D::PackSequence(0, 0, 30)), 30u << 24);
  // A rate far too large for an integer packs as 0 instead of leaving stray bits.
  EXPECT_EQ(TObjeto3D::PackSequence(0, 0, 1e30), 0);
}

TEST(MeshContainer, BadIndicesRaiseClearErrors) {
  TObjeto3D mesh = SmallMesh();
  // The triangle is accepted as it is, and the corner and invariant cases below rely on that. Its
  // first two corners are valid, so only corner 2 can fail.
  mesh.AddTriangle({{0, 1, 9}, {0, 1, 7}, 0});  // points beyond the vertices and coordinates
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"frame", [&] { mesh.Frame(2); }, "frame 2 does not exist"},
      {"vertex", [&] { mesh.Vertex(0, 3); }, "vertex 3 does not exist in frame 0"},
      {"vertex frame", [&] { mesh.Vertex(5, 0); }, "frame 5 does not exist"},
      {"texcoord", [&] { mesh.TexCoord(3); }, "texture coordinate 3 does not exist"},
      {"triangle", [&] { mesh.Triangle(2); }, "triangle 2 does not exist"},
      {"material", [&] { mesh.Material(2); }, "material 2 does not exist"},
      {"material kind", [&] { mesh.SetMaterialKind(7, 0); }, "material 7 does not exist"},
      {"animation", [&] { mesh.Animation(1); }, "animation 1 does not exist"},
      {"corner", [&] { mesh.CornerVertex(0, 0, 3); }, "corner 3"},
      {"corner vertex", [&] { mesh.CornerVertex(0, 1, 2); }, "triangle 1 refers to vertex 9"},
      {"corner texcoord", [&] { mesh.CornerTexCoord(1, 2); }, "refers to texture coordinate 7"},
      {"add vertex", [&] { mesh.AddVertex(2, {}); }, "frame 2 does not exist"},
      {"rest frame", [&] { mesh.SetCurrentFrame(2); }, "cannot be the rest frame"},
      {"invariants", [&] { mesh.CheckInvariants(); }, "triangle 1 refers to vertex 9"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const MeshError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(MeshContainer, InvariantChecks) {
  // Each entry breaks a fresh mesh in one way. "Run" starts at frame 1 and spans two frames, so it
  // needs frame 2, while the mesh ends at frame 1.
  struct Case {
    const char* what;
    std::function<void(TObjeto3D&)> spoil;
    const char* message;
  } cases[] = {
      {"unequal frames", [](TObjeto3D& m) { m.AddVertex(1, {}); }, "frame 1 holds 4 vertices"},
      {"texcoord",
       [](TObjeto3D& m) {
         m.AddTriangle({{0, 0, 0}, {0, 0, 3}, 0});
       },
       "texture coordinate 3"},
      {"sequence", [](TObjeto3D& m) { m.AddAnimation("Run", 1, 2, 10); }, "animation Run"},
  };
  for (const auto& c : cases) {
    TObjeto3D mesh = SmallMesh();
    c.spoil(mesh);
    try {
      mesh.CheckInvariants();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const MeshError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(MeshContainer, AddressableLimits) {
  TObjeto3D mesh;
  // One vertex over the limit is refused for a whole frame. A frame of exactly the limit is
  // accepted, and then a single further vertex is refused.
  EXPECT_THROW(mesh.AddFrame(TFrame(TObjeto3D::MaxVertices + 1)), MeshError);
  size_t frame = mesh.AddFrame(TFrame(TObjeto3D::MaxVertices));
  EXPECT_THROW(mesh.AddVertex(frame, {}), MeshError);
  for (size_t i = 0; i < TObjeto3D::MaxTexCoords; ++i) mesh.AddTexCoord({});
  EXPECT_THROW(mesh.AddTexCoord({}), MeshError);
  // The refused coordinate must not have been stored, so the size stays at the limit.
  EXPECT_EQ(mesh.TexCoords().size(), TObjeto3D::MaxTexCoords);
}

}  // namespace
}  // namespace korvane
