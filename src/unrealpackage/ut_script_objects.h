// Owned by the script reader; the base classes are in ut_object.h.
// Reader classes of script exports: fields, properties, structs, functions, states, classes.
// Struct decoding in ut_properties.cpp relies on Field::Next, Struct::ChildrenRef and
// Struct::FriendlyName being filled by InterpretData.
#pragma once

#include <cstdint>
#include <string>

#include "unrealpackage/ut_object.h"

namespace korvane {

class TUTClassFactory;

class TUTObjectClassField : public TUTObject {
 public:
  using TUTObject::TUTObject;

  int32_t SuperField = 0;
  int32_t Next = 0;
};

class TUTObjectClassEnum : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
};

class TUTObjectClassConst : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
};

class TUTObjectClassProperty : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;
};

class TUTObjectClassByteProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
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
};
class TUTObjectClassClassProperty : public TUTObjectClassObjectProperty {
 public:
  using TUTObjectClassObjectProperty::TUTObjectClassObjectProperty;
};
class TUTObjectClassFixedArrayProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassArrayProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassMapProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;
};
class TUTObjectClassStructProperty : public TUTObjectClassProperty {
 public:
  using TUTObjectClassProperty::TUTObjectClassProperty;

  int32_t StructRef = 0;
};

class TUTObjectClassStruct : public TUTObjectClassField {
 public:
  using TUTObjectClassField::TUTObjectClassField;

  int32_t ScriptTextRef = 0;
  int32_t ChildrenRef = 0;
  std::string FriendlyName;
  int32_t Line = 0;
  int32_t TextPosition = 0;
  int32_t ScriptSize = 0;
};

class TUTObjectClassFunction : public TUTObjectClassStruct {
 public:
  using TUTObjectClassStruct::TUTObjectClassStruct;
};

class TUTObjectClassState : public TUTObjectClassStruct {
 public:
  using TUTObjectClassStruct::TUTObjectClassStruct;
};

// Its default properties are read into Properties at the end of its data.
class TUTObjectClassClass : public TUTObjectClassState {
 public:
  using TUTObjectClassState::TUTObjectClassState;
};

// Called by RegisterReaderClasses after the whole table is laid down; a name registered
// again keeps its row (and so its place in the order).
void RegisterScriptReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
