#include "unrealpackage/ut_object.h"

#include "unrealpackage/compact_index.h"

namespace korvane {

TUTObject::TUTObject(TUTPackage* package, int32_t exportIndex)
    : ExportIndex(exportIndex), package_(package) {}

TUTObject::~TUTObject() = default;

void TUTObject::InitializeData() {
  Properties.Clear();
}

void TUTObject::InterpretData() {
  if (ObjectFlags() & kUTObjectFlagHasStack) SkipStateFrame();
  // Class exports keep their properties at the end of their own data.
  if (ClassRef() != 0) ReadProperties();
}

void TUTObject::FreeData() {
  Data.clear();
  Data.shrink_to_fit();
  Reader = ByteReader();
  Properties.Clear();
}

void TUTObject::ReadProperties() {
  for (;;) {
    // The entry is added before it is read, so the one that ends the loop has been added as well.
    TUTProperty& property = Properties.Add();
    property.Owner = this;
    if (!package_->ReadProperty(property, Reader)) break;
  }
  Properties.NormalizeArrayIndices();
}

void TUTObject::SkipStateFrame() {
  // The node decides whether the closing offset is present; reading it for node 0 would shift the
  // properties that follow.
  int32_t node = ReadCompactIndex(Reader);
  ReadCompactIndex(Reader);  // state node
  Reader.ReadInt32();        // probe mask
  Reader.ReadInt32();
  Reader.ReadInt32();                       // latent action
  if (node != 0) ReadCompactIndex(Reader);  // offset
}

// Marks the object busy while it is interpreted and its properties resolved: resolving reads
// other objects (a class, its fields, a struct's definition), and a damaged package may lead
// that back to this one, which must then be left as it is rather than read again under the
// reader still walking it.
class TUTObject::BusyScope {
 public:
  explicit BusyScope(TUTObject& object) : object_(object) { object_.busy_ = true; }
  ~BusyScope() { object_.busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TUTObject& object_;
};

void TUTObject::ResolveProperties() {
  if (!package_->EnterResolve()) return;  // too deep: what is left stays as read
  try {
    for (int32_t i = 0; i < Properties.Count(); ++i) Properties.GetItem(i)->Resolve();
  } catch (...) {
    package_->LeaveResolve();
    throw;
  }
  package_->LeaveResolve();
}

void TUTObject::ReadObject(bool interpret) {
  ++ReadCount;
  if (busy_) return;
  if (Loaded && (!interpret || Interpreted)) return;
  if (!Loaded) {
    TUTExportTableObjectData* e = Export();
    if (!e) throw EUTAssertion("ReadObject: the object has no export entry");
    SerialOffset = e->SerialOffset;
    Data = package_->ReadObjectData(e->SerialOffset, e->SerialSize, e->GetObjectName());
    Reader = ByteReader(Data);
    Loaded = true;
  }
  if (interpret && !Data.empty()) {
    BusyScope busy(*this);
    Reader = ByteReader(Data);
    InitializeData();
    InterpretData();
    TrailingBytes = static_cast<int32_t>(Data.size() - Reader.Position());
    Reader.Seek(0);
    Interpreted = true;
    ResolveProperties();
  } else {
    TrailingBytes = -1;
  }
}

void TUTObject::ReadObjectProperties() {
  if (ClassRef() == 0 || Interpreted) {
    ReadObject(true);
    return;
  }
  ReadObject(false);
  if (busy_) return;
  BusyScope busy(*this);
  Reader = ByteReader(Data);
  Properties.Clear();
  if (!Data.empty()) TUTObject::InterpretData();
  Reader.Seek(0);
  ResolveProperties();
}

void TUTObject::ReleaseObject() {
  if (ReadCount <= 0) return;
  if (--ReadCount == 0) {
    if (Loaded) FreeData();
    Loaded = false;
    Interpreted = false;
  }
}

TUTPropertyList& TUTObject::GetProperties() {
  CheckRead();
  return Properties;
}

void TUTObject::CheckRead() const {
  if (!Loaded) throw EUTAssertion(GetObjectName() + ": ReadObject was not called for this object!");
}

TUTExportTableObjectData* TUTObject::Export() const {
  return package_->GetExport(ExportIndex);
}

std::string TUTObject::GetObjectName() const {
  auto* e = Export();
  return e ? e->GetObjectName() : std::string();
}

std::string TUTObject::GetClassName() const {
  auto* e = Export();
  return e ? e->GetClassName() : std::string();
}

int32_t TUTObject::ClassRef() const {
  auto* e = Export();
  return e ? e->ClassRef : 0;
}

int32_t TUTObject::SuperRef() const {
  auto* e = Export();
  return e ? e->SuperRef : 0;
}

int32_t TUTObject::SerialSize() const {
  auto* e = Export();
  return e ? e->SerialSize : 0;
}

int32_t TUTObject::ObjectFlags() const {
  auto* e = Export();
  return e ? e->ObjectFlags : 0;
}

}  // namespace korvane
