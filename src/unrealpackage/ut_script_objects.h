// Owned by the script reader; the base classes are in ut_object.h.
// Reader classes of script exports: fields, properties, structs, functions, states, classes.
// A class's default properties sit after its compiled code, whose length in the file is not
// stored, so reaching them means walking the code (ut_bytecode.h).
// Struct decoding in ut_properties.cpp relies on Field::Next, Struct::ChildrenRef and
// Struct::FriendlyName being filled by InterpretData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unrealpackage/ut_bytecode.h"
#include "unrealpackage/ut_object.h"

namespace korvane {

class TUTClassFactory;

// Package versions where the layouts of script objects change.
inline constexpr uint16_t kScriptClassOldHeaderVersion = 61;   // and below: an extra int32
inline constexpr uint16_t kScriptClassWithinVersion = 62;      // ClassWithin, ConfigName
inline constexpr uint16_t kScriptFunctionPaddingVersion = 64;  // below: padding fields
inline constexpr uint16_t kScriptSizeReplacedVersion = 83;     // a second script size
inline constexpr uint16_t kScriptClassTrailerVersion = 85;     // an int32 before defaults

// Property flags that add fields.
inline constexpr int32_t kPropertyFlagNet = 0x20;              // ReplicationOffset
inline constexpr int32_t kPropertyFlagCommented = 0x02000000;  // Comment
// Function flag that adds ReplicationOffset.
inline constexpr int32_t kFunctionFlagNet = 0x40;

class TUTObjectClassField : public TUTObject {
 public:
  using TUTObject::TUTObject;
  void InitializeData() override;
  void InterpretData() override;

  int32_t SuperField = 0;
  // The next field of the same scope; 0 at the end.
  int32_t Next = 0;
};

class TUTObjectClassEnum : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  std::vector<std::string> ValueNames;
};

class TUTObjectClassConst : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  std::string ValueText;
};

class TUTObjectClassProperty : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  uint16_t ArrayDimension = 0;
  uint16_t ElementSize = 0;
  int32_t PropertyFlags = 0;
  std::string Category;
  int32_t ReplicationOffset = -1;
  std::string Comment;
};

class TUTObjectClassByteProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  // The enum of the values; 0 for a plain byte.
  int32_t EnumRef = 0;
};
class TUTObjectClassIntProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassBoolProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassFloatProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassNameProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassStrProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassStringProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassObjectProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t PropertyClassRef = 0;
};
class TUTObjectClassClassProperty : public TUTObjectClassObjectProperty {
 public:
  using TUTObjectClassObjectProperty::TUTObjectClassObjectProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t MetaClassRef = 0;
};
class TUTObjectClassFixedArrayProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t InnerRef = 0;
  int32_t ElementCount = 0;
};
class TUTObjectClassArrayProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t InnerRef = 0;
};
class TUTObjectClassMapProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t KeyRef = 0;
  int32_t ValueRef = 0;
};
class TUTObjectClassStructProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
  void InitializeData() override;
  void InterpretData() override;

  int32_t StructRef = 0;
};

// A plain struct reads its header only; functions, states and classes walk the code after it.
class TUTObjectClassStruct : public TUTObjectClassField, private ScriptCodeSource {
 public:
  TUTObjectClassStruct(TUTPackage* package, int32_t exportIndex);
  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t ScriptTextRef = 0;
  // The first child field; the others follow through Next.
  int32_t ChildrenRef = 0;
  std::string FriendlyName;
  int32_t Line = 0;
  int32_t TextPosition = 0;
  // Size of the code in memory bytes (not file bytes).
  int32_t ScriptSize = 0;

  // Walks tokens from the data's current position until ScriptSize memory bytes are read.
  void WalkScript();
  // Reads one token with everything nested in it; returns the token byte.
  uint8_t ReadToken();
  int64_t ScriptBytesWalked() const { return walker_.ScriptBytesWalked; }
  int Depth() const { return walker_.Depth; }

 private:
  uint16_t ScriptVersion() const override;
  int32_t ReadObjectReference(ByteReader& code) override;
  std::string ReadNameReference(ByteReader& code) override;

  ScriptWalker walker_;
};

class TUTObjectClassFunction : public TUTObjectClassStruct {
 public:
  using TUTObjectClassStruct::TUTObjectClassStruct;
  void InitializeData() override;
  // A failure in the code or the fields after it is dropped: the function keeps what was
  // read and counts as read.
  void InterpretData() override;

  uint16_t NativeIndex = 0;
  uint8_t OperatorPrecedence = 0;
  int32_t FunctionFlags = 0;
  uint16_t ReplicationOffset = 0xFFFF;
  // The message of a dropped failure; empty when everything was read.
  std::string ReadFailure;
};

class TUTObjectClassState : public TUTObjectClassStruct {
 public:
  using TUTObjectClassStruct::TUTObjectClassStruct;
  void InitializeData() override;
  void InterpretData() override;

  int32_t ProbeMask[2] = {0, 0};
  int32_t IgnoreMask[2] = {0, 0};
  uint16_t LabelTableOffset = 0;
  int32_t StateFlags = 0;
};

// One class the class depends on.
struct TUTClassDependency {
  int32_t ClassRef = 0;
  int32_t Deep = 0;
  int32_t ScriptTextCRC = 0;
};

// Its default properties are read into Properties at the end of its data.
class TUTObjectClassClass : public TUTObjectClassState {
 public:
  using TUTObjectClassState::TUTObjectClassState;
  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t ClassFlags = 0;
  TUTGuid ClassGuid{};
  std::vector<TUTClassDependency> Dependencies;
  std::vector<int32_t> PackageImports;
  int32_t ClassWithin = 0;
  std::string ConfigName;
};

// The table rows of the script readers are laid down by RegisterReaderClasses; this adds
// nothing of its own.
void RegisterScriptReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
