// Mesh object data converted for the preview: read as a Mesh, LodMesh and SkeletalMesh of a
// tiny package, converted into the mesh container (plain and mirrored), turned into the eight
// section actors and played. The first byte chooses the package version, the game, the
// state-frame flag and mirroring; the rest is the object's data at file offset kDataOffset
// (the layout of the mesh target, so its seeds serve here too).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/bitmap.h"
#include "models/mesh_container.h"
#include "platform/byte_reader.h"
#include "preview/animation.h"
#include "preview/preview_mesh.h"
#include "preview/scene.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"

namespace {

using namespace korvane;

constexpr int32_t kDataOffset = 128;
constexpr uint16_t kVersions[8] = {61, 62, 63, 64, 65, 66, 68, 69};
constexpr uint8_t kGames[4] = {kGameUnknown, kGameUnrealTournament, kGameDeusEx, kGameUndying};
const char* const kClasses[] = {"Mesh", "LodMesh", "SkeletalMesh"};

// Names: None, Core, Engine, Package, Class, Obj, then the class names. Imports: Core and
// Engine, then each class inside Engine; one export per class, all over the same data.
std::vector<uint8_t> BuildPackage(uint16_t version, int32_t objectFlags, const uint8_t* data,
                                  size_t size) {
  std::vector<const char*> names = {"None", "Core", "Engine", "Package", "Class", "Obj"};
  for (const char* c : kClasses) names.push_back(c);
  const int32_t classCount = static_cast<int32_t>(std::size(kClasses));
  ByteWriter w;
  w.WriteUInt32(kUTPackageSignature);
  w.WriteWord(version);
  w.WriteWord(0);
  w.WriteInt32(0);
  w.WriteInt32(static_cast<int32_t>(names.size()));
  w.WriteInt32(0);
  w.WriteInt32(classCount);
  w.WriteInt32(0);
  w.WriteInt32(2 + classCount);
  w.WriteInt32(0);
  if (version >= 68) {
    for (int i = 0; i < 16; ++i) w.WriteByte(static_cast<uint8_t>(i));
    w.WriteInt32(1);
    w.WriteInt32(classCount);
    w.WriteInt32(static_cast<int32_t>(names.size()));
  } else {
    w.WriteInt32(0);
    w.WriteInt32(0);
  }
  while (w.Size() < static_cast<size_t>(kDataOffset)) w.WriteByte(0);
  w.WriteBytes(data, size);
  w.PatchInt32(16, static_cast<int32_t>(w.Size()));
  for (const char* n : names) {
    const std::string text(n);
    if (version >= 64) w.WriteByte(static_cast<uint8_t>(text.size() + 1));
    w.WriteText(text);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  w.PatchInt32(32, static_cast<int32_t>(w.Size()));
  for (int32_t pkg : {1, 2}) {
    WriteCompactIndex(w, 1);
    WriteCompactIndex(w, 3);
    w.WriteInt32(0);
    WriteCompactIndex(w, pkg);
  }
  for (int32_t i = 0; i < classCount; ++i) {
    WriteCompactIndex(w, 1);
    WriteCompactIndex(w, 4);
    w.WriteInt32(-2);
    WriteCompactIndex(w, 6 + i);
  }
  w.PatchInt32(24, static_cast<int32_t>(w.Size()));
  for (int32_t i = 0; i < classCount; ++i) {
    WriteCompactIndex(w, -(3 + i));
    WriteCompactIndex(w, 0);
    w.WriteInt32(0);
    WriteCompactIndex(w, 5);
    w.WriteInt32(objectFlags);
    WriteCompactIndex(w, static_cast<int32_t>(size));
    if (size > 0) WriteCompactIndex(w, kDataOffset);
  }
  return w.Take();
}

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
  static const bool registered = (RegisterReaderClasses(), true);
  // KORVANE_FUZZ_VERBOSE=1 tells how far each object got, for checking the seeds.
  static const bool verbose = std::getenv("KORVANE_FUZZ_VERBOSE") != nullptr;
  (void)registered;
  if (size < 1) return 0;
  const uint8_t config = data[0];
  const uint16_t version = kVersions[config & 7];
  const uint8_t game = kGames[(config >> 3) & 3];
  const int32_t flags = (config & 0x20) ? kUTObjectFlagHasStack : 0;
  const bool mirrorX = (config & 0x40) != 0;
  try {
    TUTPackage package;
    package.OpenMemory("fuzz.u", BuildPackage(version, flags, data + 1, size - 1), game);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      auto* mesh = dynamic_cast<TUTObjectClassMesh*>(package.GetExport(i)->GetInstance());
      if (!mesh) continue;
      const char* outcome = "previewed";
      try {
        mesh->ReadObject(true);
        Preview(*mesh, mirrorX);
      } catch (const EUTPackageError&) {
        outcome = "not read";
      } catch (const ReadError&) {
        outcome = "not read";
      } catch (const ImageError&) {
        outcome = "not read";
      } catch (const PreviewMeshError& error) {
        outcome = error.what();
      }
      if (verbose) std::fprintf(stderr, "%s: %s\n", kClasses[i], outcome);
      mesh->ReleaseObject();
    }
    package.CloseStream();
  } catch (const EUTPackageError&) {
  } catch (const ReadError&) {
  }
  return 0;
}
