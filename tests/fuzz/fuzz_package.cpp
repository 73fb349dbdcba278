// Opens the input as a package and reads every export interpreted, with every property value
// decoded. Failures the library reports are expected; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_reader.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

using namespace korvane;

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
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* e = package.GetExport(i);
    (void)e->GetPackagePath();
    (void)package.GetObjectPath(e->SuperRef, -1);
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
