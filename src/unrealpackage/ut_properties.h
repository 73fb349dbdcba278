// Tagged property lists: the name, type, size and value of each stored property of an
// object, read up to the entry named "None", and their values as variants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "unrealpackage/ut_package.h"

namespace korvane {

class TUTObject;

// A variant value that cannot be converted to the type asked for.
class EVariantTypeCastError : public EUTPackageError {
 public:
  using EUTPackageError::EUTPackageError;
};

// Property type codes (the low four bits of the info byte), plus the reader's own Buffer.
enum : int32_t {
  kPropNone = 0,
  kPropByte = 1,
  kPropInt = 2,
  kPropBool = 3,
  kPropFloat = 4,
  kPropObject = 5,
  kPropName = 6,
  kPropString = 7,
  kPropClass = 8,
  kPropArray = 9,
  kPropStruct = 10,
  kPropVector = 11,
  kPropRotator = 12,
  kPropStr = 13,
  kPropMap = 14,
  kPropFixedArray = 15,
  kPropBuffer = 256,
};
// "Byte", "Int", ... "Buffer"; "None" for 0, empty for codes outside the table.
std::string UTPropertyTypeName(int32_t type);

// A variant value: empty, integer, boolean, double, text or byte array.
class TUTValue {
 public:
  enum class Kind { Empty, Integer, Boolean, Double, Text, Bytes };

  TUTValue() = default;
  TUTValue(int32_t v) : value_(v) {}
  TUTValue(bool v) : value_(v) {}
  TUTValue(double v) : value_(v) {}
  TUTValue(std::string v) : value_(std::move(v)) {}
  TUTValue(const char* v) : value_(std::string(v)) {}
  TUTValue(std::vector<uint8_t> v) : value_(std::move(v)) {}

  Kind GetKind() const { return static_cast<Kind>(value_.index()); }
  bool IsEmpty() const { return GetKind() == Kind::Empty; }

  // Conversions as a general variant type makes them; a text that is not a number throws
  // EVariantTypeCastError. Empty converts to 0, false and "".
  int32_t AsInteger() const;
  double AsDouble() const;
  bool AsBoolean() const;
  // Integers in decimal, booleans "True"/"False", doubles in general notation, bytes as
  // their 8-bit text.
  std::string AsText() const;
  // The raw bytes of a byte array or the bytes of a text; empty otherwise.
  std::vector<uint8_t> AsBytes() const;

  bool operator==(const TUTValue& other) const = default;

 private:
  std::variant<std::monostate, int32_t, bool, double, std::string, std::vector<uint8_t>> value_;
};

class TUTProperty {
 public:
  bool Assigned = false;
  TUTPackage* Package = nullptr;
  TUTObject* Owner = nullptr;
  std::string Name;
  int32_t ArrayIndex = -1;
  int32_t PropertyType = kPropNone;
  std::vector<uint8_t> Value;
  std::string StructName;

  // Filled by Resolve: a struct's value through its definition, floats as the shortest text
  // that reads back to the same float (StructText) and with two decimals (StructValueText);
  // a Byte property's enum value name (EnumText).
  std::string StructText;
  std::string StructValueText;
  std::string EnumText;
  bool Resolved = false;

  void Assign(TUTPackage* package, std::string name, std::string structName, size_t size,
              const uint8_t* valueBytes, int32_t type, int32_t arrayIndex);
  // Decodes what the value needs other objects for: a struct's elements (through the
  // definition in this package or, with the package's Resolver, in a related one) and a Byte
  // property's enum name. A struct whose definition cannot be found, or does not account for
  // every byte, counts as type 256 (Buffer) from then on. The owner's reading calls it once;
  // showing the value afterwards reads nothing.
  void Resolve();
  // The variant for the type code; a struct is its decoded text (floats with two decimals),
  // or the text of its raw bytes before Resolve.
  TUTValue GetValue() const;
  // The value as one line of text for display: object and class references resolved to
  // Class'Package.Path', names to their text, byte arrays in hex, floats (in structs too) as
  // the shortest text that reads back to the same float, a Byte of a known enum as its name.
  std::string GetDisplayText() const;
  // A Byte property's value as its enum's name (PHYS_None for 0 of Physics), when the package
  // declares the property's enum in the owner's class or a parent class; empty otherwise.
  std::string EnumName() const { return EnumText; }

 private:
  bool structUnreadable_ = false;  // a built-in struct layout longer than the value
};

class TUTPropertyList {
 public:
  TUTPropertyList() = default;
  virtual ~TUTPropertyList() = default;
  TUTPropertyList(const TUTPropertyList&) = delete;
  TUTPropertyList& operator=(const TUTPropertyList&) = delete;

  TUTProperty& Add();
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // None for a bad index.
  TUTProperty* GetItem(int32_t index) const;
  void Clear() { items_.clear(); }
  // name, optionally with "[index]"; none when nothing matches.
  TUTProperty* FindProperty(std::string_view name) const;
  TUTValue GetPropertyValue(std::string_view name, const TUTValue& defaultValue) const;
  TUTValue GetPropertyValueOrZero(std::string_view name) const;

  // The first element of a static array (stored without the array flag) becomes element 0.
  virtual void NormalizeArrayIndices();

 private:
  std::vector<std::unique_ptr<TUTProperty>> items_;
};

// The 23 property names that are always array elements; compared exactly, case included.
bool IsKnownArrayName(std::string_view name);

// Bound on nested struct decoding (struct in struct, and packages opened to find them).
inline constexpr int kMaxStructDepth = 16;

}  // namespace korvane
