// The four external model readers: small files written here, the real Skull model files, and
// truncated or hostile files that must end in a clear error.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "model_file_builders.h"
#include "modelcompiler/max3ds_reader.h"
#include "modelcompiler/milkshape_reader.h"
#include "modelcompiler/painter3d_reader.h"
#include "modelcompiler/unreal3d_reader.h"
#include "support/temp_dir.h"
#include "util/format.h"

namespace korvane {
namespace {

using namespace korvane::test;

std::vector<std::string> Names(const TObjeto3D& mesh) {
  std::vector<std::string> names;
  for (const auto& m : mesh.Materials()) names.push_back(m.Name);
  return names;
}

// The span points into the string and copies nothing, so the string must outlive it. A temporary
// is fine within a single call, because it lives until the full expression ends.
std::span<const uint8_t> Span(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Every failure must be a ModelFileError whose message names the file.
void ExpectModelFileError(const std::function<void()>& read, const std::string& file,
                          const std::string& fragment) {
  // Other exception types are not caught here. They leave the function and fail the test through
  // GoogleTest, so a reader that throws something else cannot pass.
  try {
    read();
    ADD_FAILURE() << "no error; expected one containing \"" << fragment << "\"";
  } catch (const ModelFileError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find(file), std::string::npos) << what;
    EXPECT_NE(what.find(fragment), std::string::npos) << what;
  }
}

// ---- Unreal 3D ----

std::vector<U3DTriangle> SmallU3DTriangles() {
  // The fields are vertex indices, type, three (U, V) byte pairs and skin number. The types 0, 2
  // and 0x18 give a plain, a masked and a weapon triangle, and the skins 1, 0 and 2 differ so that
  // material order and skin number cannot be confused.
  U3DTriangle plain{{0, 1, 2}, 0, {0, 0, 255, 0, 0, 255}, 1};
  U3DTriangle masked{{1, 2, 3}, 2, {51, 102, 204, 153, 255, 255}, 0};
  U3DTriangle weapon{{0, 2, 3}, 0x18, {1, 2, 3, 4, 5, 6}, 2};  // low four bits: 8
  return {plain, masked, weapon};
}

TEST(Unreal3DReader, SummaryAndChooserFromBothHeaders) {
  auto data = U3DData(4, SmallU3DTriangles());
  auto anim = U3DAnimation({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  ModelFileInfo info = ReadUnreal3DInfo(data, anim, "boy_d.3d", "boy_a.3d");
  EXPECT_EQ(info.Summary,
            (std::vector<std::string>{"Unreal3D model", "Triangles = 3", "Frames    = 3"}));
  // Maximum is the highest index that can be chosen, not a count: three frames give 2.
  EXPECT_EQ(info.Maximum, 2);
}

TEST(Unreal3DReader, TrianglesMaterialsAndTheChosenFrame) {
  auto data = U3DData(4, SmallU3DTriangles());
  auto anim =
      U3DAnimation({{U3DPack(8, 0, 0), 0, 0, 0}, {U3DPack(16, 24, 4), 0, 0, U3DPack(0, 0, 8)}});
  TObjeto3D mesh;
  // Only the chosen frame ends up in the mesh, as its frame 0, whatever its index in the animation
  // file was.
  ReadUnreal3DMesh(data, anim, 1, mesh, "boy_d.3d", "boy_a.3d");
  ASSERT_EQ(mesh.Frames().size(), 1u);
  ASSERT_EQ(mesh.Frame(0).size(), 4u);
  // a = 2, b = 3, c = 1 gives (-3, -2, 1); frame 1, not frame 0.
  EXPECT_EQ(mesh.Vertex(0, 0), (TVertex{-3, -2, 1}));
  // The last vertex packs c = 8, which is 8 / 4 = 2, and c keeps its sign while a and b are
  // negated.
  EXPECT_EQ(mesh.Vertex(0, 3), (TVertex{0, 0, 2}));
  // The weapon triangle makes its material only.
  EXPECT_EQ(Names(mesh), (std::vector<std::string>{"SKIN1", "SKIN0.MASK", "SKIN2.WEAP"}));
  // Materials are numbered in order of first appearance: SKIN1 is 0 and SKIN0.MASK is 1. The
  // weapon triangle is dropped from the list, so two triangles with three texture coordinates each
  // leave six.
  ASSERT_EQ(mesh.Triangles().size(), 2u);
  EXPECT_EQ(mesh.Triangle(1).Material, 1);
  EXPECT_EQ(mesh.TexCoords().size(), 6u);
  // Bytes are divided by 255 and V is flipped: corner 1 of the first triangle stores (255, 0) and
  // gets U = 1, while corner 2 stores (0, 255) and gets V = 1 - 1 = 0.
  EXPECT_FLOAT_EQ(mesh.CornerTexCoord(0, 1).U, 1.0f);
  EXPECT_FLOAT_EQ(mesh.CornerTexCoord(0, 2).V, 0.0f);
  // The masked triangle starts with the bytes (51, 102), so U is 51 / 255 = 0.2 and V is 1 - 0.4 =
  // 0.6.
  EXPECT_FLOAT_EQ(mesh.CornerTexCoord(1, 0).U, 0.2f);
  EXPECT_FLOAT_EQ(mesh.CornerTexCoord(1, 0).V, 1 - 102.0f / 255);
  EXPECT_NO_THROW(mesh.CheckInvariants());

  // Reading into a mesh that already holds a model replaces its contents. Frame 0 packs a = 8,
  // which is 1 after the division by 8, so the vertex is (0, -1, 0).
  ReadUnreal3DMesh(data, anim, 0, mesh, "boy_d.3d", "boy_a.3d");
  EXPECT_EQ(mesh.Vertex(0, 0), (TVertex{0, -1, 0}));
}

// The first two fields count in eighths and the third in quarters. A value above 128 has 256
// subtracted, and the result is stored as (-b, -a, c). The cases sit on both sides of that limit:
// 1024 / 8 = 128 stays positive, while 1032 / 8 = 129 becomes -127 and is then negated to 127.
TEST(Unreal3DReader, PackedVertexFields) {
  struct Case {
    uint32_t packed;
    TVertex expected;
  } cases[] = {
      {0x7FF, {0, 0.125f, 0}},              // a = 255.875 - 256 = -0.125, negated
      {U3DPack(1024, 0, 0), {0, -128, 0}},  // 128 is not above 128
      {U3DPack(1032, 0, 0), {0, 127, 0}},   // 129 - 256
      {U3DPack(0, 8, 0), {-1, 0, 0}},
      {U3DPack(0, 0, 0x3FF), {0, 0, -0.25f}},  // 255.75 - 256
      {U3DPack(0, 0, 512), {0, 0, 128}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnpackUnreal3DVertex(c.packed), c.expected) << std::hex << c.packed;
}

// The suffix depends on the low four bits of the type alone: 0x28 has 8 there and is a weapon like
// 0x18. Type 4 has no suffix.
TEST(Unreal3DReader, MaterialNamesByTriangleType) {
  EXPECT_EQ(Unreal3DMaterialName(0, 3), "SKIN3");
  EXPECT_EQ(Unreal3DMaterialName(1, 3), "SKIN3.TWOS");
  EXPECT_EQ(Unreal3DMaterialName(2, 3), "SKIN3.MASK");
  EXPECT_EQ(Unreal3DMaterialName(3, 3), "SKIN3.TRAN");
  EXPECT_EQ(Unreal3DMaterialName(0x28, 0), "SKIN0.WEAP");
  EXPECT_EQ(Unreal3DMaterialName(4, 255), "SKIN255");
}

TEST(Unreal3DReader, DamagedFilesGiveClearErrors) {
  auto data = U3DData(4, SmallU3DTriangles());
  auto anim = U3DAnimation({{0, 0, 0, 0}});
  auto shortAnim = anim;
  // One frame of four vertices takes 16 bytes, so dropping three bytes cuts into its last vertex.
  shortAnim.resize(shortAnim.size() - 3);
  auto headerOnly = data;
  // Twenty bytes end inside the 48-byte header that stands before the triangles.
  headerOnly.resize(20);
  auto fewTriangles = data;
  // Header, one whole triangle of 16 bytes and five bytes of the second: the error must count
  // whole triangles only, hence 1 of 3.
  fewTriangles.resize(48 + 16 + 5);
  // With two vertices the highest valid index is 1, and the first triangle already uses 2. Its
  // case in the table gets an animation of two vertices as well, so the frame size agrees and the
  // index is what fails.
  auto badIndex = U3DData(2, SmallU3DTriangles());
  auto hugeCounts = U3DData(0xFFFF, {});
  // The first two bytes hold the triangle count, so this file claims 65,535 triangles and contains
  // none.
  hugeCounts[0] = hugeCounts[1] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> data, anim;
    uint32_t frame;
    const char* file;
    const char* fragment;
  } cases[] = {
      {"header cut", headerOnly, anim, 0, "d.3d", "ends early"},
      {"triangles cut", fewTriangles, anim, 0, "d.3d", "declares 3 triangles but holds only 1"},
      {"huge counts", hugeCounts, anim, 0, "d.3d", "declares 65535 triangles"},
      {"frame cut", data, shortAnim, 0, "a.3d", "ends early"},
      {"frame beyond", data, anim, 1, "a.3d", "frame 1 does not exist"},
      {"empty animation", data, {}, 0, "a.3d", "ends early"},
      {"vertex beyond", badIndex, U3DAnimation({{0, 0}}), 0, "d.3d", "uses vertex 2"},
      {"nothing in it", U3DData(0, {}), U3DAnimation({{}}), 0, "d.3d", "holds no triangle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TObjeto3D mesh;
    // The file column is matched as a part of the message: "d.3d" is found in x_d.3d and "a.3d" in
    // x_a.3d, so each case also checks that the right one of the two files is blamed.
    ExpectModelFileError(
        [&] { ReadUnreal3DMesh(c.data, c.anim, c.frame, mesh, "x_d.3d", "x_a.3d"); }, c.file,
        c.fragment);
  }
  ExpectModelFileError([&] { ReadUnreal3DInfo({}, anim, "x_d.3d", "x_a.3d"); }, "x_d.3d",
                       "ends early");
}

TEST(Unreal3DReader, FramesOneVertexShortAreReadWithAWarning) {
  auto data = U3DData(4, SmallU3DTriangles());
  // Two frames of three vertices where the data file names four.
  auto anim = U3DAnimation({{U3DPack(8, 0, 0), 0, 0}, {0, U3DPack(16, 0, 0), 0}});
  ModelFileInfo info = ReadUnreal3DInfo(data, anim, "x_d.3d", "x_a.3d");
  // The frame count comes from the animation file and stays 2, so frame 1 can still be chosen
  // although its frames are short.
  EXPECT_EQ(info.Maximum, 1);
  TObjeto3D mesh;
  std::string warning;
  ReadUnreal3DMesh(data, anim, 1, mesh, "x_d.3d", "x_a.3d", &warning);
  ASSERT_EQ(mesh.Frame(0).size(), 4u);
  // With three vertices to a frame, the second frame starts at packed value 3 and its vertex 1 is
  // the one with a = 16 / 8 = 2. Stepping by four would put that value at vertex 0 instead.
  EXPECT_EQ(mesh.Vertex(0, 1), (TVertex{0, -2, 0}));  // the second frame, not a shifted first
  EXPECT_EQ(mesh.Vertex(0, 3), (TVertex{0, 0, 0}));   // the missing vertex at the origin
  EXPECT_EQ(warning,
            "x_a.3d: its frames hold 3 vertices, one fewer than the 4 of x_d.3d; the last "
            "vertex is taken at the origin.");
  // A whole file says nothing.
  warning.clear();
  // The warning was cleared first, so a text left over from the short file cannot hide one written
  // by this read.
  ReadUnreal3DMesh(data, U3DAnimation({{0, 0, 0, 0}}), 0, mesh, "x_d.3d", "x_a.3d", &warning);
  EXPECT_EQ(warning, "");
}

TEST(Unreal3DReader, AnimationFilesThatCannotHoldTheirFramesAreRefused) {
  auto data = U3DData(4, SmallU3DTriangles());
  auto whole = U3DAnimation({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  auto cut = whole;
  // Four header bytes, one whole frame of 16 and seven more leave 23 bytes of the 48 that three
  // frames need.
  cut.resize(4 + 16 + 7);  // inside the second frame
  auto claims = U3DAnimation({{0, 0, 0, 0}});
  claims[0] = claims[1] = 0xFF;  // 65,535 frames
  for (const auto& [what, anim, fragment] :
       {std::tuple{"cut", cut, "declares 3 frames of 4 vertices (48 bytes) but holds only 23"},
        std::tuple{"claims", claims, "declares 65535 frames"}}) {
    SCOPED_TRACE(what);
    ExpectModelFileError([&] { ReadUnreal3DInfo(data, anim, "x_d.3d", "x_a.3d"); }, "x_a.3d",
                         fragment);
    TObjeto3D mesh;
    // Frame 0 is complete in the cut file, yet reading it must fail too: the size of the whole
    // animation is checked, not just the part that the chosen frame needs.
    ExpectModelFileError([&] { ReadUnreal3DMesh(data, anim, 0, mesh, "x_d.3d", "x_a.3d"); },
                         "x_a.3d", fragment);
  }
  auto fewTriangles = data;
  fewTriangles.resize(48 + 16 + 5);
  // The information reader checks the triangle data as well, so damage shows before a mesh is
  // read.
  ExpectModelFileError([&] { ReadUnreal3DInfo(fewTriangles, whole, "x_d.3d", "x_a.3d"); }, "x_d.3d",
                       "declares 3 triangles but holds only 1");
}

TEST(Unreal3DReader, RealSkullModel) {
  KORVANE_REQUIRE_FIXTURES();
  auto data = ReadFileBytes(SharedFixtures() / "models/Skull_d.3d");
  auto anim = ReadFileBytes(SharedFixtures() / "models/Skull_a.3d");
  ModelFileInfo info = ReadUnreal3DInfo(data, anim, "Skull_d.3d", "Skull_a.3d");
  EXPECT_EQ(info.Summary,
            (std::vector<std::string>{"Unreal3D model", "Triangles = 236", "Frames    = 30"}));
  EXPECT_EQ(info.Maximum, 29);
  // The first and the last of the 30 frames are read. The 708 vertices are three for each of the
  // 236 triangles.
  for (uint32_t frame : {0u, 29u}) {
    TObjeto3D mesh;
    ReadUnreal3DMesh(data, anim, frame, mesh, "Skull_d.3d", "Skull_a.3d");
    EXPECT_EQ(mesh.Frame(0).size(), 708u);
    EXPECT_EQ(mesh.Triangles().size(), 236u);
    EXPECT_EQ(Names(mesh), std::vector<std::string>{"SKIN1"});
    EXPECT_NO_THROW(mesh.CheckInvariants());
  }
}

// ---- 3D Studio ----

Mesh3DS Quad3DS() {
  // Four vertices with one texture coordinate each and two faces that share the edge from 0 to 2.
  // Only face 0 is in a group, so face 1 shows what happens to a face without a material.
  Mesh3DS m;
  m.Vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 2};
  m.UVs = {0, 0, 1, 0, 1, 1, 0, 1};
  m.Faces = {0, 1, 2, 0, 2, 3};
  m.Groups = {{"Head", {0}}};
  return m;
}

TEST(Max3DSReader, ObjectsVerticesFacesAndGroups) {
  Mesh3DS second = Quad3DS();
  second.Name = "Second";
  // The second mesh has one face, so the counts of the two meshes differ. The summary below
  // reports 2 triangles, those of the first mesh, not the 3 of the whole file.
  second.Faces = {0, 1, 2};
  second.Groups = {{"Body", {0}}, {"Empty", {}}};
  Max3DSFile file = Read3DS(File3DS({Quad3DS(), second}), "box.3ds");
  EXPECT_EQ(file.Release, 3);
  ASSERT_EQ(file.Meshes.size(), 2u);
  EXPECT_EQ(file.Meshes[1].Name, "Second");
  ModelFileInfo info = Read3DSInfo(file);
  EXPECT_EQ(info.Summary,
            (std::vector<std::string>{"3DStudio model", "Triangles = 2", "Meshes    = 2"}));
  // Here the choice is between meshes, and 1 is the index of the last one.
  EXPECT_EQ(info.Maximum, 1);

  TObjeto3D mesh;
  Read3DSMesh(file, 0, mesh, "box.3ds");
  EXPECT_EQ(mesh.Frame(0).size(), 4u);
  EXPECT_EQ(mesh.Vertex(0, 3), (TVertex{0, 1, 2}));
  EXPECT_EQ(mesh.TexCoord(2), (TTexCoord{1, 1}));
  ASSERT_EQ(mesh.Triangles().size(), 2u);
  EXPECT_EQ(mesh.Triangle(1), (TTriangle{{0, 2, 3}, {0, 2, 3}, kNoMaterial}));  // in no group
  EXPECT_EQ(mesh.Triangle(0).Material, 0);
  EXPECT_EQ(Names(mesh), std::vector<std::string>{"Head"});

  // A group without faces adds no material.
  Read3DSMesh(file, 1, mesh, "box.3ds");
  EXPECT_EQ(Names(mesh), std::vector<std::string>{"Body"});
}

// Files of release 1 and 2 have their corners reversed, in the vertex and the texture indices
// alike, while release 3 keeps the file's order. An unknown version such as 4 is reported as
// release 0 and also keeps the order.
TEST(Max3DSReader, ReleaseLevelDecidesCornerOrder) {
  struct Case {
    uint32_t version;
    int release;
    TTriangle first;
  } cases[] = {
      {1, 1, {{2, 1, 0}, {2, 1, 0}, 0}}, {2, 2, {{2, 1, 0}, {2, 1, 0}, 0}},
      {3, 3, {{0, 1, 2}, {0, 1, 2}, 0}}, {4, 0, {{0, 1, 2}, {0, 1, 2}, 0}},
      {0, 0, {{0, 1, 2}, {0, 1, 2}, 0}},  // no version chunk
  };
  for (const auto& c : cases) {
    Max3DSFile file = Read3DS(File3DS({Quad3DS()}, c.version), "v.3ds");
    EXPECT_EQ(file.Release, c.release) << c.version;
    TObjeto3D mesh;
    Read3DSMesh(file, 0, mesh, "v.3ds");
    EXPECT_EQ(mesh.Triangle(0), c.first) << c.version;
  }
}

TEST(Max3DSReader, VerticesWithoutMappingGetTheCorner) {
  Mesh3DS m = Quad3DS();
  // One coordinate for four vertices: the reader fills the other three with (0, 0), so that a
  // vertex index is still a valid texture coordinate index.
  m.UVs = {0.5f, 0.5f};
  TObjeto3D mesh;
  Read3DSMesh(Read3DS(File3DS({m}), "m.3ds"), 0, mesh, "m.3ds");
  ASSERT_EQ(mesh.TexCoords().size(), 4u);
  EXPECT_EQ(mesh.TexCoord(0), (TTexCoord{0.5f, 0.5f}));
  EXPECT_EQ(mesh.TexCoord(3), (TTexCoord{0, 0}));
}

TEST(Max3DSReader, DamagedFilesGiveClearErrors) {
  auto good = File3DS({Quad3DS()});
  auto truncated = good;
  // The main chunk still declares its full length, so the file now stops before the chunk does.
  truncated.resize(good.size() - 10);
  auto notMain = good;
  // Changes the low byte of the main chunk's identifier, 0x4D4D, which stands first in the file.
  notMain[0] = 0x3D;
  // The editor chunk claims more bytes than the main chunk holds.
  auto longChild = good;
  // The offset skips the main header (6), the version chunk (10) and the editor chunk's two
  // identifier bytes, and so lands on the low byte of its length.
  longChild[6 + 10 + 2] = 0xFF;
  // A chunk's length includes its own six-byte header, so the inner length of 3 is impossible. A
  // reader that stepped on by it would start again inside that header.
  auto shortChunk = Chunk(0x4D4D, Concat({{0x02, 0x00, 0x03, 0x00, 0x00, 0x00}}));
  Mesh3DS hugeCount = Quad3DS();
  // Three floats make a single vertex, which leaves the vertex chunk far too small for the count
  // written below.
  hugeCount.Vertices.resize(3);
  auto hugeVertices = File3DS({hugeCount});
  // The vertex chunk's count: main(6) version(10) editor(6) object(6 + "Box\0") trimesh(6)
  // chunk(6).
  hugeVertices[6 + 10 + 6 + 10 + 6 + 6] = 0xFF;
  // This is the high byte of the count: 65,535 vertices of 12 bytes would need 786,420 bytes.
  hugeVertices[6 + 10 + 6 + 10 + 6 + 7] = 0xFF;
  Mesh3DS badGroup = Quad3DS();
  // The mesh has faces 0 and 1 only, so face 7 cannot be given a material.
  badGroup.Groups = {{"Head", {7}}};
  Mesh3DS badFace = Quad3DS();
  badFace.Faces = {0, 1, 9};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* fragment;
  } cases[] = {
      {"empty", {}, "is not a 3D Studio file"},
      {"not a main chunk", notMain, "is not a 3D Studio file"},
      {"truncated", truncated, "ends early"},
      {"child longer than parent", longChild, "longer than the chunk holding it"},
      {"chunk of 3 bytes", shortChunk, "of 3 bytes"},
      {"vertex count beyond chunk", hugeVertices, "too short for its contents"},
      {"group lists missing face", File3DS({badGroup}), "lists face 7"},
      {"face uses missing vertex", File3DS({badFace}), "uses vertex 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectModelFileError(
        [&] {
          // Parsing and building the mesh share one lambda, so a case passes whichever of the two
          // steps reports the damage.
          TObjeto3D mesh;
          Read3DSMesh(Read3DS(c.bytes, "bad.3ds"), 0, mesh, "bad.3ds");
        },
        "bad.3ds", c.fragment);
  }
  TObjeto3D mesh;
  // An undamaged file with a single mesh has index 0 only.
  ExpectModelFileError([&] { Read3DSMesh(Read3DS(good, "g.3ds"), 1, mesh, "g.3ds"); }, "g.3ds",
                       "mesh 1 does not exist");
}

// ---- MilkShape 3D ----

std::vector<uint8_t> SmallMS3D() {
  // Fields are vertex indices, the three s values, then the three t values. The groups below name
  // their material by index: "head" takes 1, "body" takes 0, and -1 means none, so group order and
  // material order differ on purpose.
  MS3DTriangle a{{0, 1, 2}, {0, 1, 0.5f}, {0, 0, 0.25f}};
  MS3DTriangle b{{2, 1, 0}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}};
  MS3DTriangle c{{0, 2, 1}, {0, 0, 0}, {0, 0, 0}};
  return FileMS3D({0, 0, 0, 1, 0, 0, 0, 1, 0}, {a, b, c},
                  {{"head", {0}, 1}, {"nomat", {1}, -1}, {"body", {2}, 0}}, {"Body", "head.twos"},
                  42);
}

TEST(MilkShapeReader, SummaryTrianglesGroupsAndMaterials) {
  auto bytes = SmallMS3D();
  ASSERT_TRUE(IsMilkShapeFile(bytes));
  MilkShapeFile file = ReadMilkShape(bytes, "m.ms3d");
  ModelFileInfo info = ReadMilkShapeInfo(file);
  EXPECT_EQ(info.Summary,
            (std::vector<std::string>{"MilkShape3D model", "Triangles = 3",
                                      "Frames    = 42 (cannot select in this version)"}));
  // The file gives 42 frames, but no frame can be chosen, so the maximum stays 0.
  EXPECT_EQ(info.Maximum, 0);

  TObjeto3D mesh;
  ReadMilkShapeMesh(file, mesh, "m.ms3d");
  EXPECT_EQ(mesh.Frame(0).size(), 3u);
  EXPECT_EQ(mesh.Vertex(0, 1), (TVertex{1, 0, 0}));
  EXPECT_EQ(Names(mesh), (std::vector<std::string>{"Body", "head.twos"}));
  ASSERT_EQ(mesh.Triangles().size(), 3u);
  EXPECT_EQ(mesh.Triangle(0), (TTriangle{{0, 1, 2}, {0, 1, 2}, 1}));
  // Vertices are shared between triangles while texture coordinates are not: each corner adds its
  // own, so the second triangle uses 3, 4 and 5. Its group has no material, hence kNoMaterial.
  EXPECT_EQ(mesh.Triangle(1), (TTriangle{{2, 1, 0}, {3, 4, 5}, kNoMaterial}));
  EXPECT_EQ(mesh.Triangle(2).Material, 0);
  EXPECT_EQ(mesh.TexCoord(2), (TTexCoord{0.5f, 0.75f}));  // (s, 1 - t)
  // Coordinate 3 is the first corner of the second triangle, with s = 0.1 and t = 1, so V becomes
  // 0.
  EXPECT_EQ(mesh.TexCoord(3), (TTexCoord{0.1f, 0}));
  EXPECT_NO_THROW(mesh.CheckInvariants());
}

TEST(MilkShapeReader, DamagedFilesGiveClearErrors) {
  auto good = SmallMS3D();
  // The file has a single vertex and the triangle refers to vertex 3. The next file has a single
  // triangle, and its group lists triangle 4.
  auto badTriangle = FileMS3D({0, 0, 0}, {MS3DTriangle{{0, 0, 3}}}, {}, {});
  auto badGroup = FileMS3D({0, 0, 0}, {MS3DTriangle{{0, 0, 0}}}, {{"g", {4}, 0}}, {});
  auto hugeVertices = good;
  // Bytes 14 and 15 follow the header and hold the vertex count, which becomes 65,535.
  hugeVertices[14] = 0xFF;
  hugeVertices[15] = 0xFF;
  // A failed signature must give its own message and not the "ends early" one that the cuts below
  // expect.
  ExpectModelFileError([&] { ReadMilkShape(Span("MS3D0000"), "m.ms3d"); }, "m.ms3d",
                       "is not a valid MilkShape 3D file.");
  // The cuts go from the middle of the header (12) to a file that lacks just its last byte. Each
  // must stay below the size of the small file, because the copy takes begin() + cut without a
  // check.
  for (size_t cut : {size_t{12}, size_t{20}, size_t{100}, size_t{300}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    ExpectModelFileError([&] { ReadMilkShape(bytes, "m.ms3d"); }, "m.ms3d", "ends early");
  }
  ExpectModelFileError([&] { ReadMilkShape(hugeVertices, "m.ms3d"); }, "m.ms3d", "ends early");
  TObjeto3D mesh;
  ExpectModelFileError(
      [&] { ReadMilkShapeMesh(ReadMilkShape(badTriangle, "t.ms3d"), mesh, "t.ms3d"); }, "t.ms3d",
      "uses vertex 3");
  ExpectModelFileError(
      [&] { ReadMilkShapeMesh(ReadMilkShape(badGroup, "g.ms3d"), mesh, "g.ms3d"); }, "g.ms3d",
      "lists triangle 4");
}

TEST(MilkShapeReader, RealSkullModel) {
  KORVANE_REQUIRE_FIXTURES();
  auto bytes = ReadFileBytes(SharedFixtures() / "models/Skull.ms3d");
  MilkShapeFile file = ReadMilkShape(bytes, "Skull.ms3d");
  ModelFileInfo info = ReadMilkShapeInfo(file);
  ASSERT_EQ(info.Summary.size(), 3u);
  EXPECT_EQ(info.Summary[0], "MilkShape3D model");
  // The expected count is taken from the parsed file, so this checks that summary and contents
  // agree rather than a fixed number.
  EXPECT_EQ(info.Summary[1], "Triangles = " + std::to_string(file.Triangles.size()));
  TObjeto3D mesh;
  ReadMilkShapeMesh(file, mesh, "Skull.ms3d");
  EXPECT_EQ(mesh.Frame(0).size(), 708u);
  EXPECT_EQ(mesh.Triangles().size(), file.Triangles.size());
  EXPECT_GT(mesh.Triangles().size(), 0u);
  EXPECT_NO_THROW(mesh.CheckInvariants());
}

// ---- Painter 3D ----

std::string TwoMeshP3D() {
  P3DMesh first;
  // The last vertex mixes an integer, a decimal fraction and an exponent, so the number parser
  // meets each of these forms.
  first.Vertices = {"0.0, 0.0, 0.0", "1.5, 0, 0", "0, 2.25, -1e1"};
  first.TexCoords = {"0.25, 0.75", "0.75, 0.75", "0.25, 0.25", "0.75, 0.25"};
  // Corner numbers: vertex, normal, texture coordinate (1-based); a fourth corner is ignored.
  first.Triangles = {{"1, 1, 1", "2, 1, 2", "3, 1, 3", "1, 1, 4"},
                     {"3, 0, 4", "2, 0, 2", "1, 0, 1"}};
  P3DMesh second;
  // These coordinates share no value with the first mesh, so picking the wrong mesh shows at once.
  // Its three corners use one texture coordinate.
  second.Vertices = {"9, 9, 9", "8, 8, 8", "7, 7, 7"};
  second.TexCoords = {"0.1, 0.1"};
  second.Triangles = {{"1,0,1", "2,0,1", "3,0,1"}};
  return FileP3D({first, second});
}

TEST(Painter3DReader, SummaryCountsMeshesAndTheFirstMeshsTriangles) {
  std::string text = TwoMeshP3D();
  ASSERT_TRUE(IsPainter3DFile(text));
  ModelFileInfo info = ReadPainter3DInfo(text);
  EXPECT_EQ(info.Summary,
            (std::vector<std::string>{"Painter3D model", "Triangles = 2", "Meshes    = 2"}));
  EXPECT_EQ(info.Maximum, 1);
  // The first line has to match exactly: a trailing space or other letter case is refused, but a
  // missing line end is accepted.
  EXPECT_FALSE(IsPainter3DFile("Voodoo Ascii File \r\nTriM\r\n"));
  EXPECT_FALSE(IsPainter3DFile("voodoo ascii file\n"));
  EXPECT_TRUE(IsPainter3DFile("Voodoo Ascii File"));
}

TEST(Painter3DReader, MeshWithPointDecimalsWhateverTheSeparator) {
  // Kept as a string, because the buffer setlocale returns may be overwritten by a later call.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  SetLocaleDecimalSeparator(',');
  TObjeto3D mesh;
  ReadPainter3DMesh(TwoMeshP3D(), 0, mesh, "p.p3d");
  // Set back before the checks, so that an ASSERT which ends the test cannot leave the comma in
  // force for later tests.
  SetLocaleDecimalSeparator('.');
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);  // the global locale is left alone
  EXPECT_EQ(mesh.Frame(0).size(), 3u);
  EXPECT_EQ(mesh.Vertex(0, 2), (TVertex{0, 2.25f, -10}));
  ASSERT_EQ(mesh.Triangles().size(), 2u);
  EXPECT_EQ(mesh.Triangle(0), (TTriangle{{0, 1, 2}, {0, 1, 2}, 0}));
  // Its corners are "3, 0, 4", "2, 0, 2" and "1, 0, 1". The first and third numbers, less one,
  // give vertices 2, 1, 0 and texture coordinates 3, 1, 0. The normal index 0 in the middle does
  // no harm.
  EXPECT_EQ(mesh.Triangle(1), (TTriangle{{2, 1, 0}, {3, 1, 0}, 0}));
  EXPECT_EQ(mesh.TexCoord(0), (TTexCoord{0.25f, 0.25f}));  // (U, 1 - V)

  ReadPainter3DMesh(TwoMeshP3D(), 1, mesh, "p.p3d");
  EXPECT_EQ(mesh.Vertex(0, 0), (TVertex{9, 9, 9}));
  EXPECT_EQ(mesh.Triangles().size(), 1u);
}

TEST(Painter3DReader, MaterialsByQuadrantOfTheFirstCorner) {
  TObjeto3D mesh;
  mesh.AddFrame({{0, 0, 0}});
  // Stored (U, V) after the reader's 1 - V.
  for (TTexCoord c : {TTexCoord{0.25f, 0.75f}, TTexCoord{0.5f, 0.5f}, TTexCoord{0.1f, 0.2f},
                      TTexCoord{0.9f, 0.4f}})
    mesh.AddTexCoord(c);
  // Each triangle starts at a different coordinate and uses coordinate 0 for its other corners, so
  // only the first corner can give the four different materials.
  for (uint16_t first = 0; first < 4; ++first) mesh.AddTriangle({{0, 0, 0}, {first, 0, 0}, 0});
  RecreatePainter3DMaterials(mesh);
  EXPECT_EQ(Names(mesh), (std::vector<std::string>{"SKIN0", "SKIN1", "SKIN2", "SKIN3"}));
  EXPECT_EQ(mesh.Triangle(0).Material, 0);  // U < 0.5, V >= 0.5
  EXPECT_EQ(mesh.Triangle(1).Material, 1);  // both 0.5
  EXPECT_EQ(mesh.Triangle(2).Material, 2);
  EXPECT_EQ(mesh.Triangle(3).Material, 3);
  // Each quadrant is stretched to the full range: (0.25, 0.75) becomes (0.25 * 2, (0.75 - 0.5) *
  // 2) = (0.5, 0.5). All four triangles use this coordinate, yet it must be scaled just once.
  EXPECT_EQ(mesh.TexCoord(0), (TTexCoord{0.5f, 0.5f}));
  EXPECT_EQ(mesh.TexCoord(1), (TTexCoord{0, 0}));
  // In quadrant 3, U is (0.9 - 0.5) * 2 and V is 0.4 * 2, both 0.8.
  EXPECT_FLOAT_EQ(mesh.TexCoord(3).U, 0.8f);
  EXPECT_FLOAT_EQ(mesh.TexCoord(3).V, 0.8f);
}

TEST(Painter3DReader, DamagedFilesGiveClearErrors) {
  P3DMesh m;
  m.Vertices = {"0, 0, 0"};
  m.TexCoords = {"0, 0"};
  // Each case changes its own copy of the base mesh, so cases do not affect one another. The base
  // has one vertex, one texture coordinate and no triangle, which is itself the "no triangle"
  // case.
  auto with = [&](auto change) {
    P3DMesh copy = m;
    change(copy);
    return FileP3D({copy});
  };
  struct Case {
    const char* what;
    std::string text;
    uint32_t mesh;
    const char* fragment;
  } cases[] = {
      {"not the format", "Voodoo ASCII File\r\n", 0, "is not a valid Painter 3D file."},
      {"word for a number", with([](P3DMesh& c) { c.Vertices = {"0, abc, 0"}; }), 0,
       "line 6: 'abc' is not a valid floating point value"},
      {"too few numbers", with([](P3DMesh& c) { c.TexCoords = {"0.5"}; }), 0, "expected 2 numbers"},
      {"two corners", with([](P3DMesh& c) {
         c.Triangles = {{"1,0,1", "1,0,1"}};
       }),
       0, "has 2 corners instead of 3"},
      {"index zero", with([](P3DMesh& c) {
         // Indices in the file start at 1, so 0 would turn into -1 if it were not refused.
         c.Triangles = {{"0,0,1", "1,0,1", "1,0,1"}};
       }),
       0, "vertex 0 does not exist"},
      {"index beyond", with([](P3DMesh& c) {
         // The message counts from 0: vertex 2 in the file is reported as vertex 1.
         c.Triangles = {{"1,0,1", "1,0,1", "2,0,1"}};
       }),
       0, "uses vertex 1"},
      {"fraction index", with([](P3DMesh& c) {
         c.Triangles = {{"1.5,0,1", "1,0,1", "1,0,1"}};
       }),
       0, "'1.5' is not a valid integer value"},
      {"mesh beyond", FileP3D({m}), 1, "mesh 1 does not exist"},
      {"cut inside a triangle", "Voodoo Ascii File\nTriM\nMshT\nCNUV 1,0,1\n", 0,
       "has 1 corners instead of 3"},
      {"cut inside its blocks", FileP3D({m}).substr(0, FileP3D({m}).size() / 3), 0,
       "the data ends early"},
      {"cut before the mesh's end", FileP3D({m}).substr(0, FileP3D({m}).size() - 3), 0,
       "the data ends early"},
      {"no triangle", FileP3D({m}), 0, "holds no triangle"},
      // The chosen mesh is whole, but the file was cut in the next one.
      {"cut in a later mesh",
       [&] {
         // Two equal meshes less the last quarter of the text: the cut falls in the second mesh.
         // Mesh 0 is the one asked for, and the read must still fail.
         P3DMesh whole = m;
         whole.Triangles = {{"1,0,1", "1,0,1", "1,0,1"}};
         const std::string two = FileP3D({whole, whole});
         return two.substr(0, two.size() - two.size() / 4);
       }(),
       0, "the data ends early"},
      {"infinite", with([](P3DMesh& c) { c.Vertices = {"0, 1e999, 0"}; }), 0,
       "'1e999' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TObjeto3D mesh;
    ExpectModelFileError([&] { ReadPainter3DMesh(c.text, c.mesh, mesh, "p.p3d"); }, "p.p3d",
                         c.fragment);
  }
}

}  // namespace
}  // namespace korvane
