// Base of every object reader: loads an export's data into memory and interprets it.
// Reader classes override InitializeData / InterpretData / FreeData, calling the parent's
// version first (InitializeData, InterpretData) or last (FreeData).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"

namespace korvane {

class TUTObject {
 public:
  TUTObject(TUTPackage* package, int32_t exportIndex);
  virtual ~TUTObject();
  TUTObject(const TUTObject&) = delete;
  TUTObject& operator=(const TUTObject&) = delete;

  // Reset all interpreted data to empty.
  virtual void InitializeData();
  // Parse Data from its start (Reader is at position 0).
  virtual void InterpretData();
  // Drop Data and everything interpreted.
  virtual void FreeData();
  // Read the tagged property list at Reader's position into Properties.
  virtual void ReadProperties();

  // Loads the data and interprets it when interpret is true; match each call with one
  // ReleaseObject.
  void ReadObject(bool interpret);
  // Loads the data and reads only its property list, leaving the rest (a texture's pixels)
  // undecoded; a class is read whole, its defaults coming last. Match with ReleaseObject.
  void ReadObjectProperties();
  void ReleaseObject();

  // Both throw EUTAssertion ("<name>: ReadObject was not called for this object!") when no
  // data is loaded.
  TUTPropertyList& GetProperties();
  void CheckRead() const;

  TUTPackage* Package() const { return package_; }
  TUTExportTableObjectData* Export() const;
  std::string GetObjectName() const;
  std::string GetClassName() const;
  int32_t ClassRef() const;
  int32_t SuperRef() const;
  int32_t SerialSize() const;
  int32_t ObjectFlags() const;

  int32_t ExportIndex;
  int32_t SerialOffset = 0;
  bool Loaded = false;
  bool Interpreted = false;
  int32_t ReadCount = 0;
  TUTPropertyList Properties;
  // The object's bytes, present while Loaded; Reader reads them.
  std::vector<uint8_t> Data;
  ByteReader Reader;
  int32_t TrailingBytes = -1;

 protected:
  // The state frame some objects begin with; discarded.
  void SkipStateFrame();

 private:
  class BusyScope;
  // Resolves each property read (struct values, enum names), within the package's depth bound.
  void ResolveProperties();

  TUTPackage* package_;
  bool busy_ = false;
};

}  // namespace korvane
