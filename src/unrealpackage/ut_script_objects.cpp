// Owned by the script reader; the base classes are in ut_object.h.
#include "unrealpackage/ut_script_objects.h"

#include <stdexcept>

#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {

namespace {

// A count read from the data, checked against the bytes left (each element takes at least
// minElementBytes) before anything is allocated for it.
int32_t ReadElementCount(ByteReader& reader, uint64_t minElementBytes) {
  int32_t count = ReadCompactIndex(reader);
  // A negative count has to be refused before the cast below: as a uint64_t, -1 would become
  // 18446744073709551615.
  if (count < 0) throw ReadError(kStreamReadError);
  reader.RequireElements(static_cast<uint64_t>(count), minElementBytes);
  return count;
}

}  // namespace

// ---- Field

void TUTObjectClassField::InitializeData() {
  TUTObject::InitializeData();
  SuperField = 0;
  Next = 0;
}

// Reads are sequential on the shared Reader. Each InterpretData in this hierarchy runs its base's
// version first and goes on at the byte where that stopped, so the order of calls and reads is the
// stored layout and cannot be rearranged.
void TUTObjectClassField::InterpretData() {
  TUTObject::InterpretData();
  SuperField = ReadCompactIndex(Reader);
  Next = ReadCompactIndex(Reader);
}

// ---- Enum

void TUTObjectClassEnum::InitializeData() {
  TUTObjectClassField::InitializeData();
  ValueNames.clear();
}

void TUTObjectClassEnum::InterpretData() {
  TUTObjectClassField::InterpretData();
  // The minimum is 1 because a compact index takes at least one byte, so a count of 500 needs 500
  // bytes or more still unread.
  int32_t count = ReadElementCount(Reader, 1);
  ValueNames.reserve(static_cast<size_t>(count));
  // Names are resolved to text here and kept in stored order, so an entry's position in ValueNames
  // is its ordinal in the enum.
  for (int32_t i = 0; i < count; ++i)
    ValueNames.push_back(Package()->GetName(ReadCompactIndex(Reader)));
}

void TUTObjectClassEnum::FreeData() {
  ValueNames.clear();
  TUTObjectClassField::FreeData();
}

// ---- Const

void TUTObjectClassConst::InitializeData() {
  TUTObjectClassField::InitializeData();
  ValueText.clear();
}

void TUTObjectClassConst::InterpretData() {
  TUTObjectClassField::InterpretData();
  ValueText = ReadSizedString(Reader);
}

void TUTObjectClassConst::FreeData() {
  ValueText.clear();
  TUTObjectClassField::FreeData();
}

// ---- Property and its kinds

void TUTObjectClassProperty::InitializeData() {
  TUTObjectClassField::InitializeData();
  ArrayDimension = 0;
  ElementSize = 0;
  PropertyFlags = 0;
  Category.clear();
  // -1 marks a property without a replication offset; 0 could not, since it is a value a stored
  // word can have.
  ReplicationOffset = -1;
  Comment.clear();
}

void TUTObjectClassProperty::InterpretData() {
  TUTObjectClassField::InterpretData();
  ArrayDimension = Reader.ReadWord();
  ElementSize = Reader.ReadWord();
  PropertyFlags = Reader.ReadInt32();
  Category = Package()->GetName(ReadCompactIndex(Reader));
  // The word is in the data only when the net flag is set. Reading it regardless would take two
  // bytes from the comment text or from the fields of the derived kinds, so PropertyFlags must be
  // read first.
  ReplicationOffset = (PropertyFlags & kPropertyFlagNet) ? Reader.ReadWord() : -1;
  // Without the flag no text is stored, and Comment keeps the empty string set by InitializeData.
  if (PropertyFlags & kPropertyFlagCommented) Comment = ReadSizedString(Reader);
}

void TUTObjectClassProperty::FreeData() {
  Category.clear();
  Comment.clear();
  TUTObjectClassField::FreeData();
}

void TUTObjectClassByteProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  EnumRef = 0;
}

void TUTObjectClassByteProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  EnumRef = ReadCompactIndex(Reader);
}

void TUTObjectClassObjectProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  PropertyClassRef = 0;
}

void TUTObjectClassObjectProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  PropertyClassRef = ReadCompactIndex(Reader);
}

void TUTObjectClassClassProperty::InitializeData() {
  TUTObjectClassObjectProperty::InitializeData();
  MetaClassRef = 0;
}

// Two references follow the common property fields: the base call reads PropertyClassRef, then
// MetaClassRef is read here.
void TUTObjectClassClassProperty::InterpretData() {
  TUTObjectClassObjectProperty::InterpretData();
  MetaClassRef = ReadCompactIndex(Reader);
}

void TUTObjectClassFixedArrayProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  InnerRef = 0;
  ElementCount = 0;
}

void TUTObjectClassFixedArrayProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  InnerRef = ReadCompactIndex(Reader);
  // Kept as read, with no check against the bytes left, because no elements are read or allocated
  // from it here.
  ElementCount = ReadCompactIndex(Reader);
}

void TUTObjectClassArrayProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  InnerRef = 0;
}

void TUTObjectClassArrayProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  InnerRef = ReadCompactIndex(Reader);
}

void TUTObjectClassMapProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  KeyRef = 0;
  ValueRef = 0;
}

void TUTObjectClassMapProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  KeyRef = ReadCompactIndex(Reader);
  ValueRef = ReadCompactIndex(Reader);
}

void TUTObjectClassStructProperty::InitializeData() {
  TUTObjectClassProperty::InitializeData();
  StructRef = 0;
}

void TUTObjectClassStructProperty::InterpretData() {
  TUTObjectClassProperty::InterpretData();
  StructRef = ReadCompactIndex(Reader);
}

// ---- Struct

TUTObjectClassStruct::TUTObjectClassStruct(TUTPackage* package, int32_t exportIndex)
    : TUTObjectClassField(package, exportIndex), walker_(*this) {}

void TUTObjectClassStruct::InitializeData() {
  TUTObjectClassField::InitializeData();
  ScriptTextRef = 0;
  ChildrenRef = 0;
  FriendlyName.clear();
  Line = 0;
  TextPosition = 0;
  ScriptSize = 0;
  walker_.Reset();
}

void TUTObjectClassStruct::InterpretData() {
  TUTObjectClassField::InterpretData();
  ScriptTextRef = ReadCompactIndex(Reader);
  ChildrenRef = ReadCompactIndex(Reader);
  FriendlyName = Package()->GetName(ReadCompactIndex(Reader));
  Line = Reader.ReadInt32();
  TextPosition = Reader.ReadInt32();
  ScriptSize = Reader.ReadInt32();
  // From this version on two sizes are stored in a row and the second one counts. The first must
  // still be read, or the code would seem to start four bytes early.
  if (Package()->Version() >= kScriptSizeReplacedVersion) ScriptSize = Reader.ReadInt32();
  // Reader now stands on the first byte of the code. The walker starts afresh from here; the code
  // itself stays unread until WalkScript or ReadToken is called.
  walker_.Reset();
}

void TUTObjectClassStruct::FreeData() {
  FriendlyName.clear();
  walker_.Reset();
  TUTObjectClassField::FreeData();
}

// Needs ScriptSize already read and Reader at the place the walker has reached. The walker keeps
// its progress between calls, so a repeated call after the end consumes nothing.
void TUTObjectClassStruct::WalkScript() {
  CheckRead();
  walker_.WalkScript(Reader, ScriptSize);
}

// Shares the walker and Reader with WalkScript, so tokens taken here move the position for both.
uint8_t TUTObjectClassStruct::ReadToken() {
  CheckRead();
  return walker_.ReadToken(Reader);
}

uint16_t TUTObjectClassStruct::ScriptVersion() const {
  return Package()->Version();
}

// Advances the reader passed in and returns the raw reference unresolved, unlike
// ReadNameReference, which returns the text.
int32_t TUTObjectClassStruct::ReadObjectReference(ByteReader& code) {
  return ReadCompactIndex(code);
}

std::string TUTObjectClassStruct::ReadNameReference(ByteReader& code) {
  return Package()->GetName(ReadCompactIndex(code));
}

// ---- Function

void TUTObjectClassFunction::InitializeData() {
  TUTObjectClassStruct::InitializeData();
  NativeIndex = 0;
  OperatorPrecedence = 0;
  FunctionFlags = 0;
  // Stays 0xFFFF when the function lacks the net flag or reading stops before the offset;
  // properties use -1 for this.
  ReplicationOffset = 0xFFFF;
  ReadFailure.clear();
}

void TUTObjectClassFunction::InterpretData() {
  TUTObjectClassStruct::InterpretData();
  // Older packages have 2, 1 and 2 padding bytes around these fields, so native index, precedence
  // and flags take 12 bytes instead of 7.
  const bool old = Package()->Version() < kScriptFunctionPaddingVersion;
  try {
    // The code must be consumed first, as the fields below follow it directly. Walker errors
    // derive from std::runtime_error and end in the catch, leaving the remaining fields at their
    // initial values; a failure in the struct header above is outside the try and still
    // propagates.
    WalkScript();
    if (old) Reader.Skip(2);
    NativeIndex = Reader.ReadWord();
    if (old) Reader.Skip(1);
    OperatorPrecedence = Reader.ReadByte();
    if (old) Reader.Skip(2);
    FunctionFlags = Reader.ReadInt32();
    if (FunctionFlags & kFunctionFlagNet) ReplicationOffset = Reader.ReadWord();
  } catch (const std::runtime_error& e) {
    // Nothing after a function's code is needed by anyone: keep what was read.
    ReadFailure = e.what();
  }
}

// ---- State

void TUTObjectClassState::InitializeData() {
  TUTObjectClassStruct::InitializeData();
  ProbeMask[0] = ProbeMask[1] = 0;
  IgnoreMask[0] = IgnoreMask[1] = 0;
  LabelTableOffset = 0;
  StateFlags = 0;
}

void TUTObjectClassState::InterpretData() {
  TUTObjectClassStruct::InterpretData();
  // Not guarded as in a function: the masks, and for a class its whole header and properties, come
  // after the code, so a failed walk has to stop the read.
  WalkScript();
  ProbeMask[0] = Reader.ReadInt32();
  ProbeMask[1] = Reader.ReadInt32();
  IgnoreMask[0] = Reader.ReadInt32();
  IgnoreMask[1] = Reader.ReadInt32();
  LabelTableOffset = Reader.ReadWord();
  StateFlags = Reader.ReadInt32();
}

// ---- Class

void TUTObjectClassClass::InitializeData() {
  TUTObjectClassState::InitializeData();
  ClassFlags = 0;
  ClassGuid = {};
  Dependencies.clear();
  PackageImports.clear();
  ClassWithin = 0;
  ConfigName.clear();
}

void TUTObjectClassClass::InterpretData() {
  TUTObjectClassState::InterpretData();
  WalkScript();  // already at the end of the code: reads nothing
  const uint16_t version = Package()->Version();
  if (version <= kScriptClassOldHeaderVersion) Reader.Skip(4);
  ClassFlags = Reader.ReadInt32();
  Reader.ReadBuffer(ClassGuid.data(), ClassGuid.size());

  // Each dependency is a compact index and two int32: at least 9 bytes.
  int32_t count = ReadElementCount(Reader, 9);
  // Sized only after the count has passed the check: 1000 dependencies need at least 9000 unread
  // bytes.
  Dependencies.resize(static_cast<size_t>(count));
  for (TUTClassDependency& d : Dependencies) {
    d.ClassRef = ReadCompactIndex(Reader);
    d.Deep = Reader.ReadInt32();
    d.ScriptTextCRC = Reader.ReadInt32();
  }
  count = ReadElementCount(Reader, 1);
  PackageImports.resize(static_cast<size_t>(count));
  for (int32_t& ref : PackageImports) ref = ReadCompactIndex(Reader);

  // For older packages ClassWithin stays 0 and ConfigName stays empty.
  if (version >= kScriptClassWithinVersion) {
    ClassWithin = ReadCompactIndex(Reader);
    ConfigName = Package()->GetName(ReadCompactIndex(Reader));
  }
  // These four bytes lie before the property list; left unread, they would be taken for its first
  // entry.
  if (version >= kScriptClassTrailerVersion) Reader.Skip(4);
  ReadProperties();
}

// Empties only the containers and the text; plain values such as ClassFlags and ClassWithin keep
// what was read until InitializeData runs again.
void TUTObjectClassClass::FreeData() {
  Dependencies.clear();
  PackageImports.clear();
  ConfigName.clear();
  TUTObjectClassState::FreeData();
}

void RegisterScriptReaderClasses(TUTClassFactory& factory) {
  (void)factory;
}

}  // namespace korvane
