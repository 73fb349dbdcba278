/*
 * Converts package meshes into the frames, triangles and texture coordinates the preview draws,
 * first from arrays built in the test and then from packages written to disk. ConvertMesh turns a
 * MeshSource into a TObjeto3D or throws PreviewMeshError, BuildActorMesh cuts one texture slot out
 * of that object, and LoadPackageMesh finds a package by folder order and feeds its mesh to the
 * conversion. ReadPackageMesh wraps the loading and turns an error into a dialog and a false
 * result. Vertex values and face counts are chosen so that a result tells which source element or
 * which file it came from.
 */
#include "preview/preview_mesh.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/registry.h"
#include "preview_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "util/strings.h"

namespace korvane {
namespace {

using test::MeshShape;
using test::ScriptedDialogs;
using test::TempDir;

// One LOD face over three wedges, two frames of four vertices (one special vertex first).
struct LodArrays {
  // X tells where a vertex came from: the tens give the frame and the units the position after the
  // special vertex, while the 9s mark the special vertices that must not show up in the result.
  std::vector<UTMeshVector> vertices{{9, 9, 9}, {1, 0, 0},  {2, 0, 0},  {3, 0, 0},
                                     {9, 9, 9}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}};
  // The first number of a wedge is a vertex index counted from after the special vertices; the
  // other two are the texture bytes.
  std::vector<UTMeshWedge> wedges{{0, 0, 0}, {1, 255, 0}, {2, 0, 255}};
  std::vector<UTMeshFace> faces{{{0, 1, 2}, 0}};
  std::vector<UTMeshMaterial> materials{{0, 3}};

  // FrameVertexCount includes the special vertex, so only three of the four vertices in a frame
  // can be reached by wedges. Points are filled for a skeletal source only.
  MeshSource Source(bool skeletal = false) const {
    MeshSource s;
    s.Vertices = vertices;
    if (skeletal) s.Points = vertices;
    s.Wedges = wedges;
    s.Faces = faces;
    s.Materials = materials;
    s.FrameVertexCount = 4;
    s.FrameCount = 2;
    s.SpecialVertexCount = 1;
    s.Skeletal = skeletal;
    return s;
  }
};

std::array<uint16_t, 3> Corners(const TTriangle& t) {
  return {t.Vertex[0], t.Vertex[1], t.Vertex[2]};
}

TEST(PreviewMesh, LodMeshWindingMirrorAndSkeletal) {
  // Mirroring negates X, which turns every face inside out, so the corner order is reversed to
  // match. Skeletal meshes are reversed once already, and doing both brings back the original
  // order.
  struct Case {
    bool skeletal, mirror;
    std::array<uint16_t, 3> corners;
  } cases[] = {
      {false, false, {0, 1, 2}},
      {false, true, {2, 1, 0}},
      {true, false, {2, 1, 0}},  // skeletal meshes wind the other way
      {true, true, {0, 1, 2}},
  };
  LodArrays a;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skeletal " << c.skeletal << " mirror " << c.mirror);
    TObjeto3D mesh;
    ConvertMesh(a.Source(c.skeletal), c.mirror, mesh);
    ASSERT_EQ(mesh.Frames().size(), 2u);
    ASSERT_EQ(mesh.Triangles().size(), 1u);
    EXPECT_EQ(Corners(mesh.Triangle(0)), c.corners);
    const TTriangle& t = mesh.Triangle(0);
    // Corner and texture coordinate must move together when the order is reversed, or the texture
    // would be flipped on the face. The unary plus promotes the field to int, so it compares and
    // prints as a number.
    EXPECT_EQ(+t.TexCoord[0], +t.Vertex[0]);
    EXPECT_EQ(t.Material, 3);  // the texture index of the face's material
    // One vertex per wedge and frame, after the special vertex.
    const float sign = c.mirror ? -1.0f : 1.0f;
    // Wedge 1 of frame 0 is array entry 0 * 4 + 1 + 1 = 2, with X = 2. Wedge 2 of frame 1 is entry
    // 4 + 1 + 2 = 7, with X = 13.
    EXPECT_EQ(mesh.Vertex(0, 1).X, 2 * sign);
    EXPECT_EQ(mesh.Vertex(1, 2).X, 13 * sign);
  }
}

TEST(PreviewMesh, UvBytesGiveTheSameCoordinatesInBothKinds) {
  LodArrays a;
  TObjeto3D lod;
  ConvertMesh(a.Source(), false, lod);
  // U is the byte divided by 255 and V is one minus that, because V runs the other way: bytes
  // (255, 0) become (1, 1).
  EXPECT_EQ(lod.TexCoord(1), (TTexCoord{1.0f, 1.0f}));  // bytes (255, 0)
  EXPECT_EQ(lod.TexCoord(2), (TTexCoord{0.0f, 0.0f}));  // bytes (0, 255)

  std::vector<UTMeshVector> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  UTMeshTriangle triangle;
  triangle.VertexIndex[0] = 0;
  triangle.VertexIndex[1] = 1;
  triangle.VertexIndex[2] = 2;
  triangle.UV[0] = {0, 0};
  triangle.UV[1] = {255, 0};
  triangle.UV[2] = {51, 102};
  triangle.TextureIndex = 1;
  std::vector<UTMeshTriangle> triangles{triangle};
  MeshSource classic;
  classic.Vertices = vertices;
  classic.Triangles = triangles;
  classic.FrameVertexCount = 3;
  classic.FrameCount = 1;
  TObjeto3D mesh;
  ConvertMesh(classic, false, mesh);
  // A classic mesh has no wedges, so each corner of each triangle gets its own texture coordinate.
  ASSERT_EQ(mesh.TexCoords().size(), 3u);
  EXPECT_EQ(mesh.TexCoord(1), (TTexCoord{1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(mesh.TexCoord(2).U, 0.2f);
  // Bytes (51, 102) give U = 51 / 255 = 0.2 and V = 1 - 102 / 255 = 0.6.
  EXPECT_FLOAT_EQ(mesh.TexCoord(2).V, 0.6f);
  const TTriangle& t = mesh.Triangle(0);
  EXPECT_EQ(Corners(t), (std::array<uint16_t, 3>{0, 1, 2}));
  EXPECT_EQ(+t.TexCoord[0], 0);
  EXPECT_EQ(+t.TexCoord[2], 2);
  EXPECT_EQ(t.Material, 1);

  // The same object is used again: a conversion replaces what the object held before.
  ConvertMesh(classic, true, mesh);
  const TTriangle& m = mesh.Triangle(0);
  EXPECT_EQ(Corners(m), (std::array<uint16_t, 3>{2, 1, 0}));
  // The first corner is now vertex 2 and takes coordinate 2 with it, so the texture stays on the
  // vertices it belonged to.
  EXPECT_EQ(+m.TexCoord[0], 2);
  EXPECT_EQ(+m.TexCoord[2], 0);
  EXPECT_EQ(mesh.Vertex(0, 1).X, -1.0f);
}

TEST(PreviewMesh, ClassicFramesTakeVerticesFrameAfterFrame) {
  std::vector<UTMeshVector> vertices;
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 2; ++i) vertices.push_back({float(10 * f + i), 0, 0});
  MeshSource s;
  s.Vertices = vertices;
  s.FrameVertexCount = 2;
  s.FrameCount = 3;
  TObjeto3D mesh;
  ConvertMesh(s, false, mesh);
  ASSERT_EQ(mesh.Frames().size(), 3u);
  // Vertex 1 of frame 2 is entry 2 * 2 + 1 = 5, whose X is 10 * 2 + 1. The mesh has no triangles,
  // and its frames are filled all the same.
  EXPECT_EQ(mesh.Vertex(2, 1).X, 21.0f);

  // No frame count: one frame.
  s.FrameCount = 0;
  ConvertMesh(s, false, mesh);
  EXPECT_EQ(mesh.Frames().size(), 1u);
  // The single frame holds FrameVertexCount vertices, not all six that are stored.
  EXPECT_EQ(mesh.Frame(0).size(), 2u);
}

TEST(PreviewMesh, SpecialVerticesComeFirstInEveryFrame) {
  // SpecialVertexCount 2 and 50 vertices per frame: wedge vertex 0 of frame 1 is vertex 52.
  std::vector<UTMeshVector> vertices(100);
  // X equals the index in the array, so the checks below read off which entry was taken.
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = {float(i), 0, 0};
  std::vector<UTMeshWedge> wedges{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  std::vector<UTMeshFace> faces{{{0, 1, 2}, 0}};
  std::vector<UTMeshMaterial> materials{{0, 0}};
  MeshSource s;
  s.Vertices = vertices;
  s.Wedges = wedges;
  s.Faces = faces;
  s.Materials = materials;
  s.FrameVertexCount = 50;
  s.FrameCount = 2;
  s.SpecialVertexCount = 2;
  TObjeto3D mesh;
  ConvertMesh(s, false, mesh);
  // Frame 1 starts at 50, the two special vertices are skipped, and wedge vertex 0 follows: 50 + 2
  // + 0 = 52. For wedge vertex 2 of frame 0 it is 0 + 2 + 2 = 4.
  EXPECT_EQ(mesh.Vertex(1, 0).X, 52.0f);
  EXPECT_EQ(mesh.Vertex(0, 2).X, 4.0f);
}

TEST(PreviewMesh, SequencesPackAndTheRestFrameComesFromBreath1) {
  LodArrays a;
  MeshSource s = a.Source();
  s.FrameCount = 2;
  // A sequence is given as name, first frame, frame count and rate. Two of the names differ from
  // each other in case only, and the search for the rest frame takes both.
  s.Sequences = {{"Walk", 1, 300, 15.9f}, {"BREATH1", 1, 1, 0}, {"breath1", 0, 2, 30}};
  TObjeto3D mesh;
  ConvertMesh(s, false, mesh);
  ASSERT_EQ(mesh.Animations().size(), 3u);
  const int32_t walk = mesh.Animation(0).Value;
  EXPECT_EQ(TObjeto3D::SequenceFirstFrame(walk), 1u);
  // The count has eight bits in the packed value: 300 is 256 + 44, so 44 remain and the carried 1
  // is ORed into the rate.
  EXPECT_EQ(TObjeto3D::SequenceFrameCount(walk), 44u);  // 300 mod 256
  // The rate 15.9 is cut to 15, whose lowest bit is already set, so the carried bit leaves it at
  // 15.
  EXPECT_EQ(TObjeto3D::SequenceRate(walk), 15u | 1u);   // 300 >> 8 spills into the rate
  EXPECT_EQ(mesh.CurrentFrame(), 0u);                   // the later "breath1" wins

  s.Sequences = {{"Breath1", 1, 1, 15.9f}};
  ConvertMesh(s, false, mesh);
  // The rest frame is the first frame of the Breath1 sequence, here 1 instead of the usual 0.
  EXPECT_EQ(mesh.CurrentFrame(), 1u);
  EXPECT_EQ(TObjeto3D::SequenceRate(mesh.Animation(0).Value), 15u);

  // A rest frame outside the frames would show nothing: frame 0 stays.
  s.Sequences = {{"Breath1", 7, 1, 10}};
  ConvertMesh(s, false, mesh);
  EXPECT_EQ(mesh.CurrentFrame(), 0u);
}

TEST(PreviewMesh, BrokenMeshesAreRefusedWithTheirFault) {
  // Each case spoils one thing in a mesh that converts otherwise. Wedges can reach vertices 0 to
  // 2, so 3 is one too many, and with eight stored vertices a third frame of four would begin past
  // the end. The message is checked as well, so that one fault cannot pass for another.
  struct Case {
    const char* what;
    void (*damage)(LodArrays&, MeshSource&);
    const char* message;
  } cases[] = {
      {"wedge beyond the vertices", [](LodArrays& a, MeshSource&) { a.wedges[2].VertexIndex = 3; },
       "wedges refer to vertex 3"},
      {"face beyond the wedges", [](LodArrays& a, MeshSource&) { a.faces[0].WedgeIndex[1] = 3; },
       "Face 0 refers to wedge 3"},
      {"more frames than vertices", [](LodArrays&, MeshSource& s) { s.FrameCount = 3; },
       "wedges refer to vertex 2 of 3 frames"},
      {"negative special count", [](LodArrays&, MeshSource& s) { s.SpecialVertexCount = -1; },
       "negative vertex count"},
      {"absurd frame count", [](LodArrays&, MeshSource& s) { s.FrameCount = 1 << 30; },
       "animation frames"},
      {"frames too large",
       [](LodArrays&, MeshSource& s) {
         // With no vertices per frame every frame starts at the same entry and no index leaves the
         // array, so the size limit is the only check left to refuse this mesh.
         s.FrameVertexCount = 0;
         s.FrameCount = 65536;
       },
       "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LodArrays a;
    MeshSource s = a.Source();
    c.damage(a, s);
    // The damage may have changed the arrays, so wedges and faces are handed to the source again
    // before it is converted.
    s.Wedges = a.wedges;
    s.Faces = a.faces;
    TObjeto3D mesh;
    if (std::string(c.what) == "frames too large") {
      // Enough faces that 65536 frames exceed the budget.
      a.faces.assign(200, a.faces[0]);
      s.Faces = a.faces;
    }
    try {
      ConvertMesh(s, false, mesh);
      // ADD_FAILURE records the failure without throwing, so the handler below does not catch it.
      ADD_FAILURE() << "accepted";
    } catch (const PreviewMeshError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }

  std::vector<UTMeshVector> vertices{{0, 0, 0}, {1, 0, 0}};
  UTMeshTriangle triangle;
  // Valid vertices are 0 and 1 with two per frame, so index 2 is just past the end.
  triangle.VertexIndex[2] = 2;
  std::vector<UTMeshTriangle> triangles{triangle};
  MeshSource classic;
  classic.Vertices = vertices;
  classic.Triangles = triangles;
  classic.FrameVertexCount = 2;
  TObjeto3D mesh;
  EXPECT_THROW(ConvertMesh(classic, false, mesh), PreviewMeshError);
  classic.FrameVertexCount = 3;  // 3 vertices a frame, but only 2 stored
  EXPECT_THROW(ConvertMesh(classic, false, mesh), PreviewMeshError);
}

TEST(PreviewMesh, SlotsOutsideTheByteAndMissingMaterialsShowNowhere) {
  LodArrays a;
  a.faces.push_back({{0, 1, 2}, 5});  // no material 5
  // 300 does not fit a byte; cut down to 44 it would put the face on a slot nobody asked for.
  a.materials[0].TextureIndex = 300;
  MeshSource s = a.Source();
  s.Faces = a.faces;
  s.Materials = a.materials;
  TObjeto3D mesh;
  ConvertMesh(s, false, mesh);
  // A bad texture slot hides the face but does not refuse the mesh, unlike a bad wedge or vertex
  // index.
  EXPECT_EQ(mesh.Triangle(0).Material, kNoMaterial);
  EXPECT_EQ(mesh.Triangle(1).Material, kNoMaterial);
}

TEST(PreviewMesh, ActorDataHasFlatNormalsPerFrameAndCoordinatesOfFrameZero) {
  TObjeto3D mesh;
  mesh.AddFrame({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}});
  mesh.AddFrame({{0, 0, 0}, {0, 0, 2}, {0, 2, 0}, {5, 5, 5}});
  mesh.AddTexCoord({0.25f, 0.5f});
  mesh.AddTexCoord({1, 1});
  mesh.AddTexCoord({0, 0});
  mesh.AddTriangle({{0, 1, 2}, {0, 1, 2}, 1});
  // All three corners are the same vertex, so the cross product is zero and cannot be normalised;
  // its normal must come out as zeros, not NaN.
  mesh.AddTriangle({{3, 3, 3}, {0, 0, 0}, 1});  // no area
  mesh.AddTriangle({{0, 1, 2}, {0, 1, 2}, 0});  // another section
  mesh.AddAnimation("Walk", 1, 1, 10);

  ActorMesh actor;
  std::vector<size_t> framesSeen;
  // The second argument selects the faces by material, and the callback is told each frame number
  // in turn. Of the three triangles the one with material 0 is left out.
  BuildActorMesh(mesh, 1, actor, [&](size_t f) { framesSeen.push_back(f); });
  EXPECT_EQ(framesSeen, (std::vector<size_t>{0, 1}));
  ASSERT_EQ(actor.FaceCount, 2u);
  ASSERT_EQ(actor.FrameCount, 2u);
  std::span<const float> n0 = actor.FrameNormals(0), n1 = actor.FrameNormals(1);
  for (int corner = 0; corner < 3; ++corner) {
    // Normals hold nine floats per face, three for each corner, all corners of a face sharing one
    // normal. Offset 2 is Z of the first face and 9 is where the second face begins.
    EXPECT_FLOAT_EQ(n0[corner * 3 + 2], 1.0f);   // (2,0,0) x (0,2,0) = +Z
    EXPECT_FLOAT_EQ(n1[corner * 3 + 0], -1.0f);  // (0,0,2) x (0,2,0) = -X
    EXPECT_FLOAT_EQ(n0[9 + corner * 3 + 0], 0.0f);
  }
  // Entry 5 is corner 1 (floats 3 to 5), component Z. Frame 1 moves that vertex to (0, 0, 2).
  EXPECT_EQ(actor.FramePositions(1)[5], 2.0f);  // corner 1's z in frame 1
  // Two faces with three corners of two values each: the coordinates are stored once and shared by
  // all frames.
  EXPECT_EQ(actor.TexCoords.size(), 12u);
  EXPECT_EQ(actor.TexCoords[0], 0.25f);
  EXPECT_EQ(actor.TexCoords[1], 0.5f);

  BuildActorMesh(mesh, 7, actor);
  // A material that no face uses empties the actor's earlier contents, yet the frame count is
  // still set.
  EXPECT_TRUE(actor.Empty());
  EXPECT_EQ(actor.FrameCount, 2u);

  std::vector<ActorAnimation> animations = ActorAnimationsOf(mesh);
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations[0].StartFrame, 1);
  // The end frame is inclusive: start 1 plus count 1 minus 1 is 1.
  EXPECT_EQ(animations[0].EndFrame, 1);
}

// Gives each test a fresh folder tree with a game System folder and a program folder. Both paths
// end in a slash because file names are simply appended to them.
class PackageMesh : public testing::Test {
 protected:
  void SetUp() override {
    // The reader classes must be registered before a package is opened, or its exports could not
    // be read as meshes.
    RegisterReaderClasses();
    game_ = (dir_.Path() / "UT" / "System").string() + "/";
    program_ = (dir_.Path() / "prog").string() + "/";
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(program_);
  }
  TempDir dir_;
  std::string game_, program_;
};

TEST_F(PackageMesh, FoundIgnoringCaseGameFolderFirst) {
  // The two files differ in their number of faces, so the triangle count tells which folder the
  // mesh came from.
  MeshShape inGame = test::StripMesh(2, 1);
  MeshShape inProgram = test::StripMesh(3, 1);
  test::WriteFileBytes(game_ + "figures.u", test::MeshPackageBytes(inGame));
  test::WriteFileBytes(program_ + "FIGURES.U", test::MeshPackageBytes(inProgram));
  TObjeto3D mesh;
  LoadPackageMesh(mesh, "Figures.figure", false, game_, program_);
  EXPECT_EQ(mesh.Triangles().size(), 2u);

  // A game folder that does not exist is passed over and the search goes on in the program folder.
  LoadPackageMesh(mesh, "Figures.Figure", false, program_ + "nowhere/", program_);
  EXPECT_EQ(mesh.Triangles().size(), 3u);
}

TEST_F(PackageMesh, RemappedLodMeshShowsItsFramesInTheCurrentOrder) {
  test::WriteFileBytes(game_ + "Figures.u", test::MeshPackageBytes(test::RemappedLodMesh()));
  TObjeto3D mesh;
  LoadPackageMesh(mesh, "Figures.Figure", false, game_, program_);
  ASSERT_EQ(mesh.Frames().size(), 2u);
  ASSERT_EQ(mesh.Frame(0).size(), 3u);
  EXPECT_EQ(mesh.Vertex(0, 0), (TVertex{0, 0, 0}));
  EXPECT_EQ(mesh.Vertex(0, 1), (TVertex{3, 0, 3}));
  EXPECT_EQ(mesh.Vertex(0, 2), (TVertex{1, 0, 1}));
  // Frame 1 repeats frame 0 with 10 added to X, so the same vertex order has to be applied in
  // every frame.
  EXPECT_EQ(mesh.Vertex(1, 0), (TVertex{10, 0, 0}));
  EXPECT_EQ(mesh.Vertex(1, 1), (TVertex{13, 0, 3}));
  EXPECT_EQ(mesh.Vertex(1, 2), (TVertex{11, 0, 1}));
}

TEST_F(PackageMesh, FolderByGame) {
  // The prefix does not exist, so no game path can come out of a registry and the folder passed in
  // must be enough.
  WineRegistry registry("/nonexistent-wine-prefix");
  EXPECT_EQ(MeshPackageFolder(kModelGameUnrealTournament, "/games/ut/", registry, program_),
            "/games/ut/System/");
  EXPECT_EQ(MeshPackageFolder(kModelGameOther, "/games/ut", registry, program_), program_);
}

TEST_F(PackageMesh, MissingPackageMeshAndUnsafeNames) {
  test::WriteFileBytes(program_ + "Figures.u", test::MeshPackageBytes(test::StripMesh(1, 1)));
  // The folder "sub" exists so that "sub/../../Outside" leads to a real file on disk. Outside.u is
  // there too, so the refusal comes from the name and not from a missing file.
  std::filesystem::create_directories(dir_.Path() / "prog" / "sub");
  test::WriteFileBytes(dir_.File("Outside.u"), test::MeshPackageBytes(test::StripMesh(1, 1)));
  struct Case {
    const char* reference;
    const char* message;
  } cases[] = {
      {"Nothing.Figure", kMeshPackageNotFound},
      {"Figures.Other", kMeshNotFoundInPackage},
      {"Figures", kMeshNotFoundInPackage},  // no object name
      {"../Outside.Figure", kMeshPackageNotFound},
      {"sub/../../Outside.Figure", kMeshPackageNotFound},
      {".Figure", kMeshPackageNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    TObjeto3D mesh;
    // The mesh starts with a frame in it, so the last check can tell a cleared object from one
    // left untouched.
    mesh.AddFrame();
    try {
      LoadPackageMesh(mesh, c.reference, false, game_, program_);
      ADD_FAILURE() << "loaded";
    } catch (const PreviewMeshError& e) {
      // The "not found" message goes on to say what was looked for where.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    EXPECT_TRUE(mesh.Frames().empty());  // cleared first
  }
}

TEST_F(PackageMesh, TheFolderTheModelWasCompiledFromIsSearchedLast) {
  std::filesystem::create_directories(dir_.Path() / "mods");
  const std::string mods = dir_.File("mods") + "/";
  test::WriteFileBytes(mods + "Far.u", test::MeshPackageBytes(test::StripMesh(2, 1)));
  TObjeto3D mesh;
  try {
    // Without the source folder the mesh cannot be found, and the message names the two folders
    // that were searched.
    LoadPackageMesh(mesh, "Far.Figure", false, game_, program_);
    ADD_FAILURE() << "loaded";
  } catch (const PreviewMeshError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(kMeshPackageNotFound) +
                                         ": Far.u is in none of the folders " + game_ + " and " +
                                         program_ + ".");
  }
  LoadPackageMesh(mesh, "Far.Figure", false, game_, program_, mods);
  EXPECT_EQ(mesh.Triangles().size(), 2u);
  // With a third folder the list becomes "a, b and c", where two folders give "a and b".
  EXPECT_EQ(MeshPackageNotFoundMessage(game_, program_, "Gone", mods),
            std::string(kMeshPackageNotFound) + ": Gone.u is in none of the folders " + game_ +
                ", " + program_ + " and " + mods + ".");

  // Through the model: its source folder key.
  TModelo model;
  model.Mesh = "Far.Figure";
  model.SourceFolder = mods;
  ScriptedDialogs dialogs;
  // Here the source folder comes from the model itself and not from an argument; success shows no
  // dialog.
  EXPECT_TRUE(ReadPackageMesh(mesh, model, game_, program_, dialogs));
  EXPECT_TRUE(dialogs.Messages().empty());
}

// What the model compiler tells after compiling, by where the preview finds the package.
TEST_F(PackageMesh, ReachNoteSaysWhenOnlyTheSourceFolderHoldsThePackage) {
  std::filesystem::create_directories(dir_.Path() / "mods");
  const std::string mods = dir_.File("mods") + "/";
  test::WriteFileBytes(mods + "Far.u", test::MeshPackageBytes(test::StripMesh(2, 1)));
  test::WriteFileBytes(program_ + "Near.u", test::MeshPackageBytes(test::StripMesh(2, 1)));
  const std::string fix = "To fix it, copy Far.u into the game's System folder (" + game_ +
                          ") or set the game folder in Edit > Preferences.";
  // A package in the program folder needs no remark, so the note is empty.
  EXPECT_EQ(MeshPackageReachNote(game_, program_, "Near", mods), "");
  EXPECT_EQ(MeshPackageReachNote(game_, program_, "Far", mods),
            "The preview finds the mesh package Far.u only in " + mods +
                ", the folder the model was compiled from: it is neither in the game's System "
                "folder nor in the program folder. If that folder is moved or deleted, the "
                "preview cannot show this model. " +
                fix);
  // With the file gone from the source folder too, the note changes from a warning about that
  // folder to the "not found" message followed by the same advice.
  std::filesystem::remove(mods + "Far.u");
  EXPECT_EQ(MeshPackageReachNote(game_, program_, "Far", mods),
            MeshPackageNotFoundMessage(game_, program_, "Far", mods) +
                " The preview cannot show this model. " + fix);
  // No game folder: its System folder is not named.
  const std::string none = dir_.File("nogame/System/");
  EXPECT_EQ(MeshPackageReachNote(none, program_, "Far", mods),
            MeshPackageNotFoundMessage(none, program_, "Far", mods) +
                " The preview cannot show this model. To fix it, set the game folder in Edit > "
                "Preferences and copy Far.u into its System folder.");
}

TEST_F(PackageMesh, SkeletalBeforeLodBeforeClassic) {
  MeshShape classic;
  classic.Class = test::MeshClass::Mesh;
  classic.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  classic.FrameVertexCount = 3;
  classic.FrameCount = 1;
  UTMeshTriangle t;
  t.VertexIndex[1] = 1;
  t.VertexIndex[2] = 2;
  classic.Triangles = {t};
  MeshShape lod = test::StripMesh(2, 1);
  // Face counts 1, 2 and 4 tell the three classes apart after loading.
  MeshShape skeletal = test::StripMesh(4, 1);
  skeletal.Class = test::MeshClass::SkeletalMesh;
  skeletal.Points = skeletal.Vertices;

  TObjeto3D mesh;
  // All three exports share one name and the classic mesh comes first, so the choice must go by
  // class and not by order in the package.
  test::WriteFileBytes(program_ + "A.u", test::MeshPackageBytes({classic, lod, skeletal}));
  LoadPackageMesh(mesh, "A.Figure", false, game_, program_);
  EXPECT_EQ(mesh.Triangles().size(), 4u);
  EXPECT_EQ(Corners(mesh.Triangle(0)), (std::array<uint16_t, 3>{2, 1, 0}));
  test::WriteFileBytes(program_ + "B.u", test::MeshPackageBytes({classic, lod}));
  LoadPackageMesh(mesh, "B.Figure", false, game_, program_);
  EXPECT_EQ(mesh.Triangles().size(), 2u);
  test::WriteFileBytes(program_ + "C.u", test::MeshPackageBytes(classic));
  LoadPackageMesh(mesh, "C.Figure", true, game_, program_);
  EXPECT_EQ(mesh.Triangles().size(), 1u);
  // The classic mesh is loaded with mirroring on, which reverses its corners; the skeletal one
  // above was reversed without it.
  EXPECT_EQ(Corners(mesh.Triangle(0)), (std::array<uint16_t, 3>{2, 1, 0}));
}

TEST_F(PackageMesh, ReadPackageMeshShowsItsErrorAndAnswersFalse) {
  TModelo model;
  model.Mesh = "Nothing.Figure";
  ScriptedDialogs dialogs;
  TObjeto3D mesh;
  EXPECT_FALSE(ReadPackageMesh(mesh, model, game_, program_, dialogs));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Title, "ERROR");
  EXPECT_EQ(dialogs.Messages()[0].Text, MeshPackageNotFoundMessage(game_, program_, "Nothing"));
  EXPECT_EQ(dialogs.Messages()[0].Icon, MsgIcon::Error);
  // The busy state must be taken back on the error path as well, or the program would go on
  // showing it after the dialog.
  EXPECT_FALSE(dialogs.Busy);

  // A damaged package reports the library's message the same way.
  test::WriteFileBytes(program_ + "Broken.u", {1, 2, 3, 4, 5, 6, 7, 8});
  model.Mesh = "Broken.Figure";
  EXPECT_FALSE(ReadPackageMesh(mesh, model, game_, program_, dialogs));
  EXPECT_EQ(dialogs.Messages().size(), 2u);
}

TEST(PreviewMeshCompat, EpicCustomModelsConvertWithIndicesInRange) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  const std::string path = (test::SharedFixtures() / "ut99" / "epiccustommodels.u").string();
  TUTPackage package(path);
  int converted = 0;
  for (const auto& entry : package.Exports()) {
    if (!SameText(entry->GetClassName(), "LodMesh")) continue;
    SCOPED_TRACE(entry->GetObjectName());
    TObjeto3D mesh;
    // The game folder is left empty and the package's own folder is passed as the program folder,
    // so the search ends there.
    LoadPackageMesh(mesh, "epiccustommodels." + entry->GetObjectName(), false, "",
                    files::ExtractFilePath(path));
    ASSERT_FALSE(mesh.Triangles().empty());
    const size_t vertices = mesh.Frame(0).size();
    for (const TTriangle& t : mesh.Triangles())
      for (int c = 0; c < 3; ++c) {
        // Indices are checked against the size of frame 0; the loop over the frames below makes
        // that hold for the others, since all must have the same size.
        ASSERT_LT(+t.Vertex[c], vertices);
        ASSERT_LT(+t.TexCoord[c], mesh.TexCoords().size());
      }
    for (const TFrame& frame : mesh.Frames()) ASSERT_EQ(frame.size(), vertices);
    size_t shown = 0;
    for (int slot = 0; slot < 8; ++slot) {
      ActorMesh actor;
      BuildActorMesh(mesh, slot, actor);
      shown += actor.FaceCount;
      EXPECT_EQ(actor.FrameCount, mesh.Frames().size());
    }
    // At least one face must fall on slots 0 to 7, or the model would convert without error and
    // still show nothing.
    EXPECT_GT(shown, 0u);
    ++converted;
  }
  // The loop skips exports of other classes, so the count makes sure it did not pass by skipping
  // everything.
  EXPECT_EQ(converted, 3);
}

}  // namespace
}  // namespace korvane
