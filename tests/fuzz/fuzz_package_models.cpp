// Lists the player models of a fuzzed INT file. The package beside it is small and fixed
// (written to a temporary folder once per process): a classic Mesh, a player class whose
// defaults name it and one without a mesh, so lines the fuzzer finds go on to the class
// defaults, the mesh and the TObjeto3D.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "modelcompiler/package_import.h"
#include "platform/byte_reader.h"
#include "platform/files.h"
#include "support/silent_dialogs.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"

namespace {

using korvane::ByteWriter;
using korvane::WriteCompactIndex;

enum Name : int32_t {
  kNone,
  kCore,
  kEngine,
  kPackage,
  kClass,
  kMesh,
  kFuzzBoy,
  kFuzzGhost,
  kBoyMesh,
  kUser,
  kMenuName,
  kFaceSkin,
  kNameCount
};
const char* const kNames[kNameCount] = {"None",    "Core", "Engine",   "Package",
                                        "Class",   "Mesh", "FuzzBoy",  "FuzzGhost",
                                        "BoyMesh", "User", "MenuName", "FaceSkin"};

void Box(ByteWriter& w) {
  for (int i = 0; i < 6; ++i) w.WriteFloat(0);
  w.WriteByte(1);
}
void Sphere(ByteWriter& w) {
  for (int i = 0; i < 4; ++i) w.WriteFloat(0);
}

// A classic Mesh of three vertices and one triangle, placed at serialOffset.
std::vector<uint8_t> MeshData(int32_t serialOffset) {
  ByteWriter w;
  WriteCompactIndex(w, kNone);
  Box(w);
  Sphere(w);
  const size_t skip = w.Size();
  w.WriteInt32(0);
  WriteCompactIndex(w, 3);
  w.WriteUInt32(0);
  w.WriteUInt32(8);
  w.WriteUInt32(8 << 11);
  w.PatchInt32(skip, serialOffset + static_cast<int32_t>(w.Size()));
  w.WriteInt32(0);
  WriteCompactIndex(w, 1);
  for (uint16_t i : {0, 1, 2}) w.WriteWord(i);
  for (uint8_t uv : {0, 0, 255, 0, 0, 255}) w.WriteByte(uv);
  w.WriteInt32(0x2);        // masked
  w.WriteInt32(0);          // texture 0
  WriteCompactIndex(w, 0);  // sequences
  w.WriteInt32(0);
  WriteCompactIndex(w, 0);  // connections
  Box(w);
  Sphere(w);
  w.WriteInt32(0);
  for (int i = 0; i < 4; ++i) WriteCompactIndex(w, 0);  // links, textures, boxes, spheres
  w.WriteInt32(3);                                      // vertices per frame
  w.WriteInt32(1);                                      // frames
  for (int i = 0; i < 2 + 6; ++i) w.WriteInt32(0);      // flags, scale, origin
  for (int i = 0; i < 3 + 2; ++i) w.WriteInt32(0);      // rotation origin, counters
  WriteCompactIndex(w, 0);                              // texture LODs
  return w.Take();
}

// A class without code; its defaults follow its fields.
std::vector<uint8_t> ClassData(int32_t name, bool withMesh) {
  ByteWriter w;
  for (int i = 0; i < 4; ++i) WriteCompactIndex(w, 0);  // super, next, text, children
  WriteCompactIndex(w, name);
  for (int i = 0; i < 3 + 4; ++i) w.WriteInt32(0);  // line, position, size; masks
  w.WriteWord(0xFFFF);
  w.WriteInt32(0);  // state flags
  w.WriteInt32(0);  // class flags
  for (int i = 0; i < 16; ++i) w.WriteByte(0);
  for (int i = 0; i < 3; ++i) WriteCompactIndex(w, 0);  // dependencies, imports, within
  WriteCompactIndex(w, kUser);
  if (withMesh) {
    WriteCompactIndex(w, kMesh);
    w.WriteByte(5);  // object, one byte
    WriteCompactIndex(w, 1);
    WriteCompactIndex(w, kFaceSkin);
    w.WriteByte(1);  // byte, one byte
    w.WriteByte(2);
  }
  WriteCompactIndex(w, kMenuName);
  w.WriteByte(0x5D);  // str, size in the next byte
  w.WriteByte(5);
  WriteCompactIndex(w, 4);
  w.WriteText("Boy");
  w.WriteByte(0);
  WriteCompactIndex(w, kNone);
  return w.Take();
}

std::vector<uint8_t> FuzzPackage() {
  ByteWriter w;
  w.WriteUInt32(korvane::kUTPackageSignature);
  w.WriteWord(69);
  w.WriteWord(0);
  w.WriteInt32(1);
  const size_t table = w.Size();
  for (int i = 0; i < 6; ++i) w.WriteInt32(0);
  for (int i = 0; i < 16; ++i) w.WriteByte(0);
  w.WriteInt32(0);  // generations
  const size_t nameOffset = w.Size();
  for (const char* name : kNames) {
    std::string text(name);
    w.WriteByte(static_cast<uint8_t>(text.size() + 1));
    w.WriteText(text);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  const size_t importOffset = w.Size();
  // -1: package Engine; -2: class Mesh in it.
  for (auto [className, package, object] :
       {std::array<int32_t, 3>{kPackage, 0, kEngine}, {kClass, -1, kMesh}}) {
    WriteCompactIndex(w, kCore);
    WriteCompactIndex(w, className);
    w.WriteInt32(package);
    WriteCompactIndex(w, object);
  }
  struct Export {
    int32_t ClassRef, Name;
    std::vector<uint8_t> Data;
    size_t Offset = 0;
  };
  std::vector<Export> exports = {{-2, kBoyMesh, {}},
                                 {0, kFuzzBoy, ClassData(kFuzzBoy, true)},
                                 {0, kFuzzGhost, ClassData(kFuzzGhost, false)}};
  exports[0].Offset = w.Size();
  exports[0].Data = MeshData(static_cast<int32_t>(exports[0].Offset));
  w.WriteBytes(exports[0].Data);
  for (size_t i = 1; i < exports.size(); ++i) {
    exports[i].Offset = w.Size();
    w.WriteBytes(exports[i].Data);
  }
  const size_t exportOffset = w.Size();
  for (const Export& e : exports) {
    WriteCompactIndex(w, e.ClassRef);
    WriteCompactIndex(w, 0);
    w.WriteInt32(0);
    WriteCompactIndex(w, e.Name);
    w.WriteInt32(0x00070004);
    WriteCompactIndex(w, static_cast<int32_t>(e.Data.size()));
    WriteCompactIndex(w, static_cast<int32_t>(e.Offset));
  }
  w.PatchInt32(table, kNameCount);
  w.PatchInt32(table + 4, static_cast<int32_t>(nameOffset));
  w.PatchInt32(table + 8, static_cast<int32_t>(exports.size()));
  w.PatchInt32(table + 12, static_cast<int32_t>(exportOffset));
  w.PatchInt32(table + 16, 2);
  w.PatchInt32(table + 20, static_cast<int32_t>(importOffset));
  return w.Take();
}

// The INT file's name; the package is written beside it once.
const std::string& IntFile() {
  static const std::string file = [] {
    const std::string base = korvane::fuzz::ScratchFolder("package-models") + "/Fuzz";
    korvane::files::AtomicWrite(base + ".u", FuzzPackage());
    return base + ".int";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (korvane::RegisterReaderClasses(), true);
  (void)registered;
  korvane::test::SilentDialogs dialogs;
  std::set<std::string> textures;
  korvane::AddIntTextureNames(std::string_view(reinterpret_cast<const char*>(data), size),
                              "FuzzSkins", textures);
  korvane::PackageModelImport import(dialogs);
  try {
    if (!import.ListPackageModels(IntFile(), std::vector<uint8_t>(data, data + size))) return 0;
    for (int i = 0; i < static_cast<int>(import.Page.Models.size()); ++i) {
      if (!import.SelectModel(i)) continue;
      korvane::TObjeto3D mesh;
      import.BuildModel(mesh);
    }
  } catch (const korvane::EUTPackageError&) {
  } catch (const korvane::ReadError&) {
  } catch (const korvane::FileError&) {
  }
  return 0;
}
