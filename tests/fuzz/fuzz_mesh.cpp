// Object data read as a Mesh, LodMesh, SkeletalMesh and VertMesh of a tiny package built
// around it. The first input byte chooses the package version, the game and the state-frame
// flag; the rest is the object's data, which starts at file offset kDataOffset (so the skip
// offsets inside seed files can be absolute).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/bitmap.h"
#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"

namespace {

using namespace korvane;

constexpr int32_t kDataOffset = 128;
constexpr uint16_t kVersions[8] = {61, 62, 63, 64, 65, 66, 68, 69};
constexpr uint8_t kGames[4] = {kGameUnknown, kGameUnrealTournament, kGameDeusEx, kGameUndying};
const char* const kClasses[] = {"Mesh", "LodMesh", "SkeletalMesh", "VertMesh"};

// Names: None, Core, Engine, Package, Class, Obj, then the class names.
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
  w.WriteInt32(0);  // name offset, patched
  w.WriteInt32(classCount);
  w.WriteInt32(0);  // export offset
  w.WriteInt32(2 + classCount);
  w.WriteInt32(0);  // import offset
  if (version >= 68) {
    for (int i = 0; i < 16; ++i) w.WriteByte(static_cast<uint8_t>(i));
    w.WriteInt32(1);
    w.WriteInt32(classCount);
    w.WriteInt32(static_cast<int32_t>(names.size()));
  } else {
    w.WriteInt32(0);  // GUID count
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
  // Core and Engine packages, then each class inside Engine.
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

// Touches what the preview and the model compiler read, within the counts.
void Walk(TUTObject* object) {
  if (auto* mesh = dynamic_cast<TUTObjectClassMesh*>(object)) {
    for (int32_t i = 0; i < mesh->AnimSequenceCount(); ++i) mesh->GetAnimSequence(i);
    for (int32_t i = 0; i < mesh->TriangleCount(); ++i) mesh->GetTriangle(i);
    if (mesh->VertexCount() > 0) mesh->GetVertex(mesh->VertexCount() - 1);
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
  static const bool registered = (RegisterReaderClasses(), true);
  // KORVANE_FUZZ_VERBOSE=1 tells how each object read, for checking the seeds.
  static const bool verbose = std::getenv("KORVANE_FUZZ_VERBOSE") != nullptr;
  (void)registered;
  if (size < 1) return 0;
  const uint8_t config = data[0];
  const uint16_t version = kVersions[config & 7];
  const uint8_t game = kGames[(config >> 3) & 3];
  const int32_t flags = (config & 0x20) ? kUTObjectFlagHasStack : 0;
  try {
    TUTPackage package;
    package.OpenMemory("fuzz.u", BuildPackage(version, flags, data + 1, size - 1), game);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTObject* object = package.GetExport(i)->GetInstance();
      const char* outcome = "read";
      try {
        object->ReadObject(true);
        Walk(object);
      } catch (const EUTPackageError&) {
        outcome = "failed";
      } catch (const ReadError&) {
        outcome = "failed";
      } catch (const ImageError&) {
        outcome = "failed";
      }
      if (verbose)
        std::fprintf(stderr, "%s: %s, %d bytes left\n", kClasses[i], outcome,
                     object->TrailingBytes);
      object->ReleaseObject();
    }
    package.CloseStream();
  } catch (const EUTPackageError&) {
  } catch (const ReadError&) {
  }
  return 0;
}
