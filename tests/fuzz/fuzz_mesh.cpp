// Object data read as a Mesh, LodMesh, SkeletalMesh and VertMesh of a tiny package built
// around it (fuzz_package_harness.h: the first input byte chooses the package version, the game
// and the state-frame flag; the skip offsets inside seed files are absolute).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_package_harness.h"
#include "unrealpackage/ut_mesh_objects.h"

namespace {

using namespace korvane;

constexpr std::array<uint16_t, 8> kVersions = {61, 62, 63, 64, 65, 66, 68, 69};
const std::vector<std::string_view> kClasses = {"Mesh", "LodMesh", "SkeletalMesh", "VertMesh"};

// Touches what the preview and the model compiler read, within the counts.
void Walk(TUTObject* object) {
  if (auto* mesh = dynamic_cast<TUTObjectClassMesh*>(object)) {
    for (int32_t i = 0; i < mesh->AnimSequenceCount(); ++i) mesh->GetAnimSequence(i);
    for (int32_t i = 0; i < mesh->TriangleCount(); ++i) mesh->GetTriangle(i);
    if (mesh->VertexCount() > 0) mesh->GetVertex(mesh->VertexCount() - 1);
    // Frames put through a vertex remap: every position taken, as the preview takes them.
    float sum = 0;
    for (const UTMeshVector& v : mesh->FramePositions()) sum += v.X;
    volatile float keep = sum;
    (void)keep;
  }
  if (auto* lod = dynamic_cast<TUTObjectClassLodMesh*>(object)) {
    for (int32_t i = 0; i < lod->FaceCount(); ++i) lod->GetFace(i);
    for (int32_t i = 0; i < lod->WedgeCount(); ++i) lod->GetWedge(i);
  }
  if (auto* skeletal = dynamic_cast<TUTObjectClassSkeletalMesh*>(object)) {
    for (int32_t i = 0; i < skeletal->PointCount(); ++i) skeletal->GetPoint(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterReadersOnce();
  if (size < 1) return 0;
  const fuzz::FuzzConfig config = fuzz::ReadFuzzConfig(data[0], kVersions);
  fuzz::ForEachFuzzObject(
      "fuzz.u",
      fuzz::BuildFuzzPackage(config, kClasses, {}, fuzz::FuzzedExportPerClass(kClasses.size()),
                             data + 1, size - 1),
      config.Game, [](int32_t i, TUTObject* object) {
        const bool read = fuzz::ReadsCleanly([&] {
          object->ReadObject(true);
          Walk(object);
        });
        if (fuzz::FuzzVerbose())
          std::fprintf(stderr, "%s: %s, %d bytes left\n", kClasses[i].data(),
                       read ? "read" : "failed", object->TrailingBytes);
        object->ReleaseObject();
      });
  return 0;
}
