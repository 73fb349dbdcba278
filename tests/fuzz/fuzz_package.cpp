// Opens the input as a package, walks every table entry's paths, and reads up to 64 exports
// spread over the table interpreted, with every property value shown. Failures the library reports
// are expected; anything else is a bug.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_reader.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

using namespace korvane;

// Each object reader has its own target over objects built around the fuzzed bytes; here the
// tables are the point, and interpreting every export of a real package (thousands in
// Engine.u), or a large one (a mesh, a texture's levels), would cost milliseconds a run. A
// mutation in an export left out still reaches the tables and paths.
constexpr int32_t kInterpretedExports = 64;
constexpr int32_t kMaxInterpretedSize = 16 << 10;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterReaderClasses(), true);
  (void)registered;
  if (data == nullptr) return 0;
  TUTPackage package;
  // No resolver: the input has no folder of its own.
  try {
    package.OpenMemory("fuzz.u", std::vector<uint8_t>(data, data + size));
  } catch (const EUTPackageError&) {
    return 0;
  }
  // Spread over the table, so every kind of object a package holds gets its turn.
  const int32_t stride = std::max(1, package.ExportCount() / kInterpretedExports);
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* e = package.GetExport(i);
    (void)e->GetPackagePath();
    (void)package.GetObjectPath(e->SuperRef, -1);
    if (i % stride != 0 || e->SerialSize > kMaxInterpretedSize) continue;
    // An object outside the input (a seed cut at the length limit) only says so, through an
    // exception that costs more than the rest of its reading.
    if (e->SerialOffset < 0 || static_cast<size_t>(e->SerialOffset) + e->SerialSize > size)
      continue;
    TUTObject* object = e->GetInstance();
    try {
      object->ReadObject(true);
      TUTPropertyList& list = object->GetProperties();
      for (int32_t j = 0; j < list.Count(); ++j) (void)list.GetItem(j)->GetDisplayText();
    } catch (const EUTPackageError&) {
    } catch (const ReadError&) {
    }
    object->ReleaseObject();
  }
  for (int32_t i = 0; i < package.ImportCount(); ++i) (void)package.GetImport(i)->GetPackagePath();
  return 0;
}
