// Mesh object data converted for the preview: read as a Mesh, LodMesh and SkeletalMesh of a
// tiny package, converted into the mesh container (plain and mirrored), turned into the eight
// section actors and played. The package is the mesh target's (fuzz_package_harness.h), so its
// seeds serve here too; bit 6 of the first byte chooses mirroring.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_package_harness.h"
#include "models/mesh_container.h"
#include "preview/animation.h"
#include "preview/preview_mesh.h"
#include "preview/scene.h"
#include "unrealpackage/ut_mesh_objects.h"

namespace {

using namespace korvane;

constexpr std::array<uint16_t, 8> kVersions = {61, 62, 63, 64, 65, 66, 68, 69};
const std::vector<std::string_view> kClasses = {"Mesh", "LodMesh", "SkeletalMesh"};

void Preview(const TUTObjectClassMesh& mesh, bool mirrorX) {
  TObjeto3D container;
  ConvertMesh(MeshSourceOf(mesh), mirrorX, container);
  PreviewScene scene;
  const std::vector<ActorAnimation> animations = ActorAnimationsOf(container);
  for (int k = 0; k < kSectionActorCount; ++k) {
    SceneActor& actor = scene.Actors[static_cast<size_t>(k)];
    BuildActorMesh(container, k, actor.Mesh);
    actor.Animations = animations;
  }
  std::vector<float> positions, normals;
  for (int row = 0; row <= static_cast<int>(animations.size()) && row < 4; ++row) {
    ApplyAnimationSelection(scene, container, row, false);
    scene.Progress(0.37);
    for (const SceneActor& actor : scene.Actors) actor.Interpolate(positions, normals);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterReadersOnce();
  if (size < 1) return 0;
  const fuzz::FuzzConfig config = fuzz::ReadFuzzConfig(data[0], kVersions);
  const bool mirrorX = (data[0] & 0x40) != 0;
  fuzz::ForEachFuzzObject(
      "fuzz.u",
      fuzz::BuildFuzzPackage(config, kClasses, {}, fuzz::FuzzedExportPerClass(kClasses.size()),
                             data + 1, size - 1),
      config.Game, [&](int32_t i, TUTObject* object) {
        auto* mesh = dynamic_cast<TUTObjectClassMesh*>(object);
        if (!mesh) return;
        const char* outcome = "previewed";
        try {
          if (!fuzz::ReadsCleanly([&] {
                mesh->ReadObject(true);
                Preview(*mesh, mirrorX);
              }))
            outcome = "not read";
        } catch (const PreviewMeshError& error) {
          outcome = error.what();
        }
        if (fuzz::FuzzVerbose()) std::fprintf(stderr, "%s: %s\n", kClasses[i].data(), outcome);
        mesh->ReleaseObject();
      });
  return 0;
}
