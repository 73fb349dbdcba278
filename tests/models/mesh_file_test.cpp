// The ".kvrm" mesh file: what goes in comes back, and damaged files are refused by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "models/mesh_file.h"

namespace korvane {
namespace {

// Holds what a round trip could easily lose: fractional and negative values, a triangle without a
// material, and a rest frame other than 0. The fractions are exact in binary, so the copies can be
// compared with plain equality.
TObjeto3D SampleMesh() {
  TObjeto3D mesh;
  for (int f = 0; f < 2; ++f) {
    mesh.AddFrame();
    for (int v = 0; v < 3; ++v)
      mesh.AddVertex(static_cast<size_t>(f), {float(v), float(f) + 0.5f, -float(v * f)});
  }
  for (int c = 0; c < 3; ++c) mesh.AddTexCoord({c * 0.25f, 1 - c * 0.25f});
  mesh.AddTriangle({{0, 1, 2}, {2, 1, 0}, 1});
  mesh.AddTriangle({{2, 1, 0}, {0, 1, 2}, kNoMaterial});
  mesh.AddMaterial("SKIN0", kMaterialOrdinary);
  mesh.AddMaterial("SKIN1", kMaterialMasked);
  mesh.AddAnimation("Breath1", 1, 1, 6.5);
  mesh.SetCurrentFrame(1);
  return mesh;
}

// Overwrites four bytes with the value, lowest byte first, which is the file's byte order. The
// caller must leave room for all four, as the vector is not grown.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(MeshFile, RoundTrip) {
  const TObjeto3D mesh = SampleMesh();
  const std::vector<uint8_t> bytes = EncodeMeshFile(mesh);
  ASSERT_GE(bytes.size(), 8u);
  // The first four bytes are the signature and the next four the version, 1, with its lowest byte
  // first.
  EXPECT_EQ(std::memcmp(bytes.data(), "KVRM\x01\0\0\0", 8), 0);
  TObjeto3D back;
  back.AddFrame();  // cleared first
  DecodeMeshFile(bytes, "boy.kvrm", back);
  EXPECT_EQ(back.Frames(), mesh.Frames());
  EXPECT_EQ(back.TexCoords(), mesh.TexCoords());
  EXPECT_EQ(back.Triangles(), mesh.Triangles());
  EXPECT_EQ(back.Materials(), mesh.Materials());
  EXPECT_EQ(back.Animations(), mesh.Animations());
  EXPECT_EQ(back.CurrentFrame(), 1u);
  // Header 8, frame counts 8, 2 x 3 vertices of 12, 4 + 3 x 8 coordinates, 4 + 2 x 13
  // triangles, materials 4 + 2 x (4 + 5 + 4), animations 4 + (4 + 7 + 4), rest frame 4.
  EXPECT_EQ(bytes.size(), 8u + 8 + 72 + 28 + 30 + 30 + 19 + 4);

  TObjeto3D empty;
  DecodeMeshFile(EncodeMeshFile(TObjeto3D()), "empty.kvrm", empty);
  EXPECT_TRUE(empty.Frames().empty());
}

TEST(MeshFile, DamagedFilesAreRefusedWithTheirName) {
  const std::vector<uint8_t> good = EncodeMeshFile(SampleMesh());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  std::vector<Case> cases;
  // The 16 bytes of header and counts stay whole, leaving 24 bytes of vertex data where 2 x 3 x 12
  // = 72 are claimed.
  cases.push_back({"cut in the frames", std::vector<uint8_t>(good.begin(), good.begin() + 40),
                   "it claims 2 frames of 3 vertices, more than its bytes hold"});
  // Ten bytes are the rest frame (4), the packed sequence (4) and the last two letters of
  // "Breath1", so the text is shorter than its stored length.
  cases.push_back({"cut in the names", std::vector<uint8_t>(good.begin(), good.end() - 10),
                   "its data ends early"});
  cases.push_back({"empty", {}, "its data ends early"});
  std::vector<uint8_t> signature = good;
  signature[0] = 'X';
  cases.push_back({"signature", signature, "it is not a mesh file"});
  std::vector<uint8_t> version = good;
  Put32(version, 4, 7);
  cases.push_back({"version", version, "its version 7 is not one this program reads (1)"});
  std::vector<uint8_t> frames = good;
  // Offset 8 holds the frame count and offset 12 the vertices per frame. This count times 3 x 12
  // bytes exceeds 32 bits, so the size comparison must not wrap round.
  Put32(frames, 8, 0x7FFFFFFF);
  cases.push_back({"frames", frames, "more than its bytes hold"});
  std::vector<uint8_t> vertices = good;
  Put32(vertices, 12, 70000);
  cases.push_back({"vertices", vertices, "more than the 65536 a mesh can address"});
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  cases.push_back({"trailing", trailing, "1 bytes follow its last record"});
  std::vector<uint8_t> corner = good;
  // The offset skips header, counts, vertices, coordinates and the triangle count, 120 bytes in
  // all. Vertex 0 becomes 9, while the frames hold three vertices.
  corner[8 + 8 + 72 + 28 + 4] = 9;  // first triangle's first vertex
  cases.push_back({"corner", corner, "refers to vertex 9"});
  std::vector<uint8_t> rest = good;
  Put32(rest, rest.size() - 4, 5);
  cases.push_back({"rest", rest, "its rest frame 5 is not one of its 2 frames"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TObjeto3D mesh;
    try {
      DecodeMeshFile(c.bytes, "/models/boy.kvrm", mesh);
      ADD_FAILURE() << "read";
    } catch (const MeshFileError& e) {
      const std::string text = e.what();
      // A match at position 0 means that the message starts with this text, path included.
      EXPECT_EQ(text.rfind("The mesh file /models/boy.kvrm is damaged: ", 0), 0u) << text;
      EXPECT_NE(text.find(c.why), std::string::npos) << text;
    }
    // Some cases fail after the frames and triangles were readable, as with the trailing byte, and
    // still nothing may be left in the target.
    EXPECT_TRUE(mesh.Frames().empty());
    EXPECT_TRUE(mesh.Triangles().empty());
  }
}

}  // namespace
}  // namespace korvane
