// Reads the input as the data of a class export in a tiny package held in memory. The first
// byte picks the package version (the class layout changes at 61, 62, 64, 83 and 85); the
// rest is the object's data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace {

std::vector<uint8_t> ClassPackage(uint16_t version, const uint8_t* data, size_t size) {
  using korvane::WriteCompactIndex;
  static const char* const names[] = {"None", "Begin", "Vector", "FuzzClass", "Engine"};
  korvane::ByteWriter w;
  w.WriteUInt32(korvane::kUTPackageSignature);
  w.WriteWord(version);
  w.WriteWord(0);
  w.WriteInt32(0);  // package flags
  const size_t tableFields = w.Size();
  for (int i = 0; i < 6; ++i) w.WriteInt32(0);  // counts and offsets, patched below
  if (version >= 68) {
    for (int i = 0; i < 16; ++i) w.WriteByte(0);  // GUID
    w.WriteInt32(0);                              // no generations
  } else {
    w.WriteInt32(0);  // GUID table count and offset
    w.WriteInt32(0);
  }
  const size_t nameOffset = w.Size();
  for (const char* name : names) {
    std::string text(name);
    if (version >= 64) {
      w.WriteByte(static_cast<uint8_t>(text.size() + 1));
    }
    w.WriteText(text);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  const size_t dataOffset = w.Size();
  w.WriteBytes(data, size);
  const size_t exportOffset = w.Size();
  WriteCompactIndex(w, 0);  // class 0: the export is a class
  WriteCompactIndex(w, 0);  // super
  w.WriteInt32(0);          // top level
  WriteCompactIndex(w, 3);  // FuzzClass
  w.WriteInt32(0);
  WriteCompactIndex(w, static_cast<int32_t>(size));
  if (size > 0) WriteCompactIndex(w, static_cast<int32_t>(dataOffset));
  w.PatchInt32(tableFields, 5);
  w.PatchInt32(tableFields + 4, static_cast<int32_t>(nameOffset));
  w.PatchInt32(tableFields + 8, 1);
  w.PatchInt32(tableFields + 12, static_cast<int32_t>(exportOffset));
  w.PatchInt32(tableFields + 16, 0);
  w.PatchInt32(tableFields + 20, static_cast<int32_t>(w.Size()));
  return w.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (korvane::RegisterReaderClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  static const uint16_t versions[] = {61, 62, 63, 64, 69, 83, 85};
  const uint16_t version = versions[data[0] % 7];
  try {
    korvane::TUTPackage package;
    package.OpenMemory("fuzz.u", ClassPackage(version, data + 1, size - 1));
    korvane::TUTObject* object = package.GetExport(0)->GetInstance();
    try {
      object->ReadObject(true);
      korvane::TUTPropertyList& list = object->GetProperties();
      for (int32_t i = 0; i < list.Count(); ++i) list.GetItem(i)->GetValue();
    } catch (const korvane::EUTPackageError&) {
    } catch (const korvane::ReadError&) {
    }
    object->ReleaseObject();
  } catch (const korvane::EUTPackageError&) {
  } catch (const korvane::ReadError&) {
  }
  return 0;
}
