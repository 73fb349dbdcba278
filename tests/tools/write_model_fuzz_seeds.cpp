// Writes the seed files of the model file fuzz targets from the test builders, so the seeds
// follow the formats as the tests build them:
//   build/tests/write_model_fuzz_seeds tests/fuzz/corpus
#include <cstdio>
#include <exception>
#include <filesystem>

#include "model_file_builders.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using namespace korvane::test;
namespace fs = std::filesystem;

// Joins both files into one input behind a 4-byte little-endian length of data; anim is whatever
// follows. 300 bytes of data give 44, 1, 0, 0. The two upper bytes are fixed at 0, so data must
// stay below 65536 bytes.
std::vector<uint8_t> U3DSeed(const std::vector<uint8_t>& data, const std::vector<uint8_t>& anim) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(data.size()),
                              static_cast<uint8_t>(data.size() >> 8), 0, 0};
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), anim.begin(), anim.end());
  return out;
}

void WriteSeeds(const char* target) {
  const fs::path corpus(target);
  // WriteFileBytes does not create folders, so these must exist first. Existing ones are no error,
  // and a second run overwrites the seeds of the same names.
  for (const char* name : {"model_unreal3d", "model_3ds", "model_ms3d", "model_p3d"})
    fs::create_directories(corpus / name);

  U3DTriangle plain{{0, 1, 2}, 0, {0, 0, 255, 0, 0, 255}, 1};
  U3DTriangle masked{{1, 2, 3}, 2, {51, 102, 204, 153, 255, 255}, 0};
  U3DTriangle weapon{{0, 2, 3}, 8, {1, 2, 3, 4, 5, 6}, 2};
  WriteFileBytes(corpus / "model_unreal3d" / "two_frames",
                 U3DSeed(U3DData(4, {plain, masked, weapon}),
                         U3DAnimation({{U3DPack(8, 0, 0), 0, 0, 0},
                                       {U3DPack(16, 24, 4), 0, 0, U3DPack(0, 0, 8)}})));
  // Raw words instead of U3DPack set whole bit ranges: bits 0 to 10 in the first, 22 to 31 in the
  // second.
  WriteFileBytes(corpus / "model_unreal3d" / "one_triangle",
                 U3DSeed(U3DData(3, {plain}), U3DAnimation({{0x7FFu, 0x3FFu << 22, 0u}})));

  Mesh3DS quad;
  // Four vertices of three numbers each; the last has 2 as its third, so the quad is not flat. The
  // faces share the edge 0-2, and each group takes one face.
  quad.Vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 2};
  quad.UVs = {0, 0, 1, 0, 1, 1, 0, 1};
  quad.Faces = {0, 1, 2, 0, 2, 3};
  quad.Groups = {{"Head", {0}}, {"SKIN.mask", {1}}};
  Mesh3DS second = quad;
  second.Name = "Second";
  // Leaves two numbers, one UV pair for four vertices. second is a copy, so quad keeps all four
  // pairs.
  second.UVs.resize(2);
  // Names face 1 only, which leaves face 0 in no group.
  second.Groups = {{"Body", {1}}};
  WriteFileBytes(corpus / "model_3ds" / "quad", File3DS({quad}));
  WriteFileBytes(corpus / "model_3ds" / "two_meshes_release1", File3DS({quad, second}, 1));

  MS3DTriangle a{{0, 1, 2}, {0, 1, 0.5f}, {0, 0, 0.25f}};
  MS3DTriangle b{{2, 1, 0}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}};
  WriteFileBytes(corpus / "model_ms3d" / "groups",
                 FileMS3D({0, 0, 0, 1, 0, 0, 0, 1, 0}, {a, b},
                          {{"head", {0}, 1}, {"none", {1}, -1}}, {"Body", "head.twos"}));

  P3DMesh m;
  m.Vertices = {"0.0, 0.0, 0.0", "1.5, 0, 0", "0, 2.25, -1e1"};
  m.TexCoords = {"0.25, 0.75", "0.75, 0.75", "0.25, 0.25", "0.75, 0.25"};
  // One list has four entries and the other three. The third numbers run up to 4, the count of
  // TexCoords.
  m.Triangles = {{"1, 1, 1", "2, 1, 2", "3, 1, 3", "1, 1, 4"}, {"3, 0, 4", "2, 0, 2", "1, 0, 1"}};
  WriteFileBytes(corpus / "model_p3d" / "two_meshes", Bytes(FileP3D({m, m})));
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER (the repository's tests/fuzz/corpus)\n", argv[0]);
    return 2;
  }
  // Failures in creating folders or writing files end here with exit code 1; a wrong argument
  // count gives 2. Seeds written before a failure stay on disk.
  try {
    korvane::WriteSeeds(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
