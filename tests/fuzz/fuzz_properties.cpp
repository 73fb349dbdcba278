// Reads a tagged property list from the input against a small fixed name table, then decodes
// and looks up every property.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"

using namespace korvane;

namespace {

// Names 0-13; one import (-1, ZoneInfo) and one export (1).
const char* const kNames[] = {"None",    "Health",  "Location",    "Vector", "Color",
                              "Rotator", "Scale",   "PointRegion", "Tags",   "MenuName",
                              "Mesh",    "bHidden", "Core",        "Pair"};

// Counts and offsets are known only after the tables are written, so the header first holds zeros
// there and is patched at the end.
std::vector<uint8_t> NamePackage() {
  ByteWriter w;
  w.WriteUInt32(kUTPackageSignature);
  w.WriteWord(69);
  w.WriteWord(0);
  w.WriteUInt32(1);
  // These six fields start at byte 12 (4 + 2 + 2 + 4 before them), which is where the PatchInt32
  // calls begin.
  for (int i = 0; i < 6; ++i) w.WriteInt32(0);
  for (int i = 0; i < 16; ++i) w.WriteByte(0);
  w.WriteInt32(0);  // generations
  int32_t nameOffset = static_cast<int32_t>(w.Size());
  for (const char* n : kNames) {
    std::string s(n);
    // The length byte counts the closing zero: "None" is written as 5, four letters, 0.
    w.WriteByte(static_cast<uint8_t>(s.size() + 1));
    w.WriteText(s);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  int32_t importOffset = static_cast<int32_t>(w.Size());
  WriteCompactIndex(w, 12);  // Core
  WriteCompactIndex(w, 4);
  w.WriteInt32(0);
  WriteCompactIndex(w, 7);
  int32_t exportOffset = static_cast<int32_t>(w.Size());
  WriteCompactIndex(w, -1);
  WriteCompactIndex(w, 0);
  w.WriteInt32(0);
  WriteCompactIndex(w, 10);
  w.WriteInt32(0);
  // The export's data size is zero, and no data offset follows it.
  WriteCompactIndex(w, 0);
  w.PatchInt32(12, static_cast<int32_t>(std::size(kNames)));
  w.PatchInt32(16, nameOffset);
  w.PatchInt32(20, 1);
  w.PatchInt32(24, exportOffset);
  w.PatchInt32(28, 1);
  w.PatchInt32(32, importOffset);
  return w.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the whole process; later inputs read against the same
  // tables.
  static TUTPackage* package = [] {
    RegisterReaderClasses();
    auto* p = new TUTPackage();
    p->OpenMemory("names.u", NamePackage());
    return p;
  }();
  if (data == nullptr) return 0;
  ByteReader stream(data, size);
  TUTPropertyList list;
  try {
    for (;;) {
      // The entry is added before it is read, so the terminator or a failed read leaves a last
      // entry that may be unassigned; the loop below skips such entries.
      TUTProperty& property = list.Add();
      if (!package->ReadProperty(property, stream)) break;
    }
  } catch (const EUTPackageError&) {
  }
  list.NormalizeArrayIndices();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TUTProperty* p = list.GetItem(i);
    if (!p->Assigned) continue;
    // Each property has its own try, so one that can't be decoded doesn't keep the later ones from
    // being tried.
    try {
      p->Resolve();
      (void)p->GetDisplayText();
      (void)list.FindProperty(p->Name + "[" + std::to_string(p->ArrayIndex) + "]");
    } catch (const EUTPackageError&) {
    }
  }
  return 0;
}
