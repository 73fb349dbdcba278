/*
 * Turns the serialized properties of a package's objects into values and text. ReadProperty takes
 * a name, a tag and the payload from the stream and stores them through Assign, without
 * interpreting the payload. Resolve then decodes a struct through StructDecoder or finds a byte's
 * enum name through ByteEnumValues; until it has run, GetValue and GetDisplayText give the
 * undecoded form of both. TUTPropertyList owns its properties and finds them by name and array
 * index, which NormalizeArrayIndices settles once the list is filled. TUTValue carries the results
 * and converts them to the type a caller asks for.
 */
#include "unrealpackage/ut_properties.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/byte_reader.h"
#include "platform/files.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/property_tag.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package_resolver.h"
#include "unrealpackage/ut_script_objects.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

// ---- type names and variants

std::string UTPropertyTypeName(int32_t type) {
  // The position in this table is the type number, so the order must stay: 3 gives "Bool", 15
  // gives "FixedArray". A number that is neither in the table nor kPropBuffer gives empty text.
  static const char* const kNames[] = {
      "None",  "Byte",  "Int",    "Bool",   "Float",   "Object", "Name", "String",
      "Class", "Array", "Struct", "Vector", "Rotator", "Str",    "Map",  "FixedArray"};
  if (type >= 0 && type <= 15) return kNames[type];
  if (type == kPropBuffer) return "Buffer";
  return std::string();
}

namespace {

// Being noreturn, this can end a switch case: control does not fall from the Text case into the
// Bytes case below it.
[[noreturn]] void CastError(const char* from, const char* to) {
  throw EVariantTypeCastError(
      Format("Could not convert variant of type (%s) into type (%s)", {from, to}));
}

}  // namespace

int32_t TUTValue::AsInteger() const {
  switch (GetKind()) {
    case Kind::Empty:
      return 0;
    case Kind::Integer:
      return std::get<int32_t>(value_);
    // A general variant's true is -1 as an integer.
    case Kind::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case Kind::Double: {
      // Rounding comes before the range test, so 2147483647.4 passes as 2147483647 while
      // 2147483647.5 rounds up and is refused. In the default rounding mode halves go to the even
      // neighbour: 2.5 gives 2 and 3.5 gives 4. The negated test also refuses NaN, for which both
      // comparisons are false.
      double d = std::nearbyint(std::get<double>(value_));
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) CastError("Double", "Integer");
      return static_cast<int32_t>(d);
    }
    case Kind::Text: {
      int64_t v;
      const std::string& s = std::get<std::string>(value_);
      // Parsing into 64 bits shows 3000000000 to be out of range instead of wrapping it; the float
      // test below then refuses it as well. Text such as "2.5" is no integer and reaches the float
      // path, which rounds it to 2.
      if (ParseInteger(Trim(s), v) && v >= INT32_MIN && v <= INT32_MAX)
        return static_cast<int32_t>(v);
      double d;
      if (ParseFloat(Trim(s), d) && std::fabs(d) < 2147483648.0)
        return static_cast<int32_t>(std::nearbyint(d));
      CastError("String", "Integer");
    }
    case Kind::Bytes:
      CastError("Array Byte", "Integer");
  }
  return 0;
}

// True becomes -1.0, in step with AsInteger, so both numeric views of a boolean agree. Text has to
// parse as a number after trimming, and bytes are refused.
double TUTValue::AsDouble() const {
  switch (GetKind()) {
    case Kind::Empty:
      return 0.0;
    case Kind::Integer:
      return std::get<int32_t>(value_);
    case Kind::Boolean:
      return std::get<bool>(value_) ? -1.0 : 0.0;
    case Kind::Double:
      return std::get<double>(value_);
    case Kind::Text: {
      double d;
      if (ParseFloat(Trim(std::get<std::string>(value_)), d)) return d;
      CastError("String", "Double");
    }
    case Kind::Bytes:
      CastError("Array Byte", "Double");
  }
  return 0.0;
}

bool TUTValue::AsBoolean() const {
  switch (GetKind()) {
    case Kind::Empty:
      return false;
    case Kind::Integer:
      return std::get<int32_t>(value_) != 0;
    case Kind::Boolean:
      return std::get<bool>(value_);
    case Kind::Double:
      return std::get<double>(value_) != 0.0;
    case Kind::Text: {
      // The two words are tried before a number. "0.5" gives true because it is not zero, and text
      // that is neither a word nor a number throws.
      std::string s = Trim(std::get<std::string>(value_));
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (ParseFloat(s, d)) return d != 0.0;
      CastError("String", "Boolean");
    }
    case Kind::Bytes:
      CastError("Array Byte", "Boolean");
  }
  return false;
}

// The one conversion here that accepts each kind with a text form of its own: bytes turn into
// characters one for one, zero bytes included, and nothing raises a cast error.
std::string TUTValue::AsText() const {
  switch (GetKind()) {
    case Kind::Empty:
      return std::string();
    case Kind::Integer:
      return std::to_string(std::get<int32_t>(value_));
    case Kind::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case Kind::Double:
      return FormatGeneral(std::get<double>(value_));
    case Kind::Text:
      return std::get<std::string>(value_);
    case Kind::Bytes: {
      const auto& b = std::get<std::vector<uint8_t>>(value_);
      return std::string(b.begin(), b.end());
    }
  }
  return std::string();
}

// Numbers and booleans have no byte form and give an empty vector instead of a cast error, so a
// caller cannot tell them from an empty value by the result.
std::vector<uint8_t> TUTValue::AsBytes() const {
  if (GetKind() == Kind::Bytes) return std::get<std::vector<uint8_t>>(value_);
  if (GetKind() == Kind::Text) {
    const auto& s = std::get<std::string>(value_);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  return {};
}

// ---- known arrays, built-in structs and enums

bool IsKnownArrayName(std::string_view name) {
  // NormalizeArrayIndices asks this about an entry that occurs once in its list, where repetition
  // cannot show that the name belongs to an array.
  static const std::unordered_set<std::string_view> kNames = {"paths",
                                                              "visnoreachpaths",
                                                              "upstreampaths",
                                                              "prunedpaths",
                                                              "aiprofile",
                                                              "multiskins",
                                                              "lensaflare",
                                                              "lensflareoffset",
                                                              "lensflarescale",
                                                              "delay",
                                                              "gain",
                                                              "outevents",
                                                              "outdelays",
                                                              "objshots",
                                                              "objdesc",
                                                              "damageevent",
                                                              "damageeventthreshold",
                                                              "tags",
                                                              "events",
                                                              "opentimes",
                                                              "closetimes",
                                                              "splats",
                                                              "internaltime"};
  return kNames.count(name) != 0;
}

namespace {

// One field of a struct, in stored order. A struct's bytes carry no field names or sizes, so the
// order and types of these elements alone decide how Decode divides them.
struct StructElement {
  std::string Name;
  int32_t Type;
  std::string TypeName;  // struct name of a struct element, enum name of a byte element
  std::vector<std::string> EnumValues = {};  // value names of a byte element's enum, when known
};

// The order of the elements is the byte layout. A vector is three floats, 12 bytes; a scale is a
// vector, a float and a byte, 12 + 4 + 1 = 17 bytes. The returned pointer refers to static data
// and stays valid; null means that the struct needs a definition from a package.
const std::vector<StructElement>* BuiltInStruct(std::string_view name) {
  static const std::vector<StructElement> kColor = {
      {"R", kPropByte, ""}, {"G", kPropByte, ""}, {"B", kPropByte, ""}, {"A", kPropByte, ""}};
  static const std::vector<StructElement> kVector = {
      {"X", kPropFloat, ""}, {"Y", kPropFloat, ""}, {"Z", kPropFloat, ""}};
  static const std::vector<StructElement> kRotator = {
      {"Pitch", kPropInt, ""}, {"Yaw", kPropInt, ""}, {"Roll", kPropInt, ""}};
  static const std::vector<StructElement> kPlane = {
      {"X", kPropFloat, ""}, {"Y", kPropFloat, ""}, {"Z", kPropFloat, ""}, {"W", kPropFloat, ""}};
  static const std::vector<StructElement> kPointRegion = {
      {"Zone", kPropObject, "ZoneInfo"}, {"iLeaf", kPropInt, ""}, {"ZoneNumber", kPropByte, ""}};
  static const std::vector<StructElement> kScale = {{"Scale", kPropStruct, "Vector"},
                                                    {"SheerRate", kPropFloat, ""},
                                                    {"SheerAxis", kPropByte, "ESheerAxis"}};
  if (SameText(name, "color")) return &kColor;
  if (SameText(name, "vector")) return &kVector;
  if (SameText(name, "rotator")) return &kRotator;
  if (SameText(name, "plane") || SameText(name, "sphere")) return &kPlane;
  if (SameText(name, "pointregion")) return &kPointRegion;
  if (SameText(name, "scale")) return &kScale;
  return nullptr;
}

// The position of a name is the byte value it stands for, so names must not be reordered or left
// out.
const std::vector<std::string>* BuiltInEnum(std::string_view name) {
  static const std::vector<std::string> kSheerAxis = {
      "SHEER_None", "SHEER_XY", "SHEER_XZ", "SHEER_YX", "SHEER_YZ", "SHEER_ZX", "SHEER_ZY"};
  static const std::vector<std::string> kDropType = {
      "DROP_FixedDepth",     "DROP_PhaseSpot",        "DROP_ShallowSpot",   "DROP_HalfAmpl",
      "DROP_RandomMover",    "DROP_FixedRandomMover", "DROP_WhirlyThing",   "DROP_BigWhirly",
      "DROP_HorizontalLine", "DROP_VerticalLine",     "DROP_DiagonalLine1", "DROP_DiagonalLine2",
      "DROP_HorizontalOsc",  "DROP_VerticalOsc",      "DROP_DiagonalOsc1",  "DROP_DiagonalOsc2",
      "DROP_RainDrops",      "DROP_AreaClamp",        "DROP_LeakyTap",      "DROP_DrippyTap"};
  static const std::vector<std::string> kSparkType = {
      "SPARK_Burn",          "SPARK_Sparkle",
      "SPARK_Pulse",         "SPARK_Signal",
      "SPARK_Blaze",         "SPARK_OzHasSpoken",
      "SPARK_Cone",          "SPARK_BlazeRight",
      "SPARK_BlazeLeft",     "SPARK_Cylinder",
      "SPARK_Cylinder3D",    "SPARK_Lissajous",
      "SPARK_Jugglers",      "SPARK_Emit",
      "SPARK_Fountain",      "SPARK_Flocks",
      "SPARK_Eels",          "SPARK_Organic",
      "SPARK_WanderOrganic", "SPARK_RandomCloud",
      "SPARK_CustomCloud",   "SPARK_LocalCloud",
      "SPARK_Starts",        "SPARK_LineLightning",
      "SPARK_RampLightning", "SPARK_SphereLightning",
      "SPARK_Wheel",         "SPARK_Gametes",
      "SPARK_Sprinkler"};
  if (SameText(name, "ESheerAxis")) return &kSheerAxis;
  if (SameText(name, "EDropType")) return &kDropType;
  if (SameText(name, "ESparkType")) return &kSparkType;
  return nullptr;
}

int32_t ElementTypeOfPropertyClass(std::string_view className) {
  struct Row {
    const char* Name;
    int32_t Type;
  };
  static const Row kRows[] = {{"ByteProperty", kPropByte},
                              {"IntProperty", kPropInt},
                              {"BoolProperty", kPropBool},
                              {"FloatProperty", kPropFloat},
                              {"ObjectProperty", kPropObject},
                              {"NameProperty", kPropName},
                              {"StringProperty", kPropString},
                              {"ClassProperty", kPropClass},
                              {"ArrayProperty", kPropArray},
                              {"StructProperty", kPropStruct},
                              {"StrProperty", kPropStr},
                              {"MapProperty", kPropMap},
                              {"FixedArrayProperty", kPropFixedArray}};
  for (const Row& r : kRows)
    if (SameText(className, r.Name)) return r.Type;
  // An unlisted class becomes a type that Decodable refuses, so a struct with such a field is
  // shown raw and not split at a guessed width.
  return kPropBuffer;
}

std::string RawText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Object reference as Class'Path', or None.
std::string ObjectText(const TUTPackage& package, int32_t reference) {
  // Zero refers to no object and is answered before the tables are asked. Other references give
  // the class name followed by the quoted path, as in Texture'Group.Name'.
  if (reference == 0) return "None";
  return package.GetObjectClassName(reference) + "'" + package.GetFullObjectPath(reference) + "'";
}

std::string NameText(const TUTPackage& package, int32_t index) {
  // A bad name index inside a struct stops the decoding with an error, whereas GetDisplayText
  // shows the bare number for a name property of its own.
  if (!package.IsValidName(index))
    throw EReadingUTProperty(Format("List index out of bounds (%d)", {index}));
  return package.GetName(index);
}

// Thrown by AddElement when a nested struct cannot be decoded, and caught by the Decode call
// around it. It carries no data, as its type says everything the handler needs.
struct UnknownStruct {};

// Tells which element types AddElement can read with a known extent. Types added here need a case
// there too, or their bytes would stay unread and shift the elements that follow.
bool Decodable(int32_t type) {
  switch (type) {
    case kPropByte:
    case kPropInt:
    case kPropBool:
    case kPropFloat:
    case kPropObject:
    case kPropName:
    case kPropString:
    case kPropClass:
    case kPropStruct:
    case kPropStr:
      return true;
    default:
      return false;
  }
}

// Value names of an enum defined in this package; none for an import (the text is then
// the decimal value).
std::vector<std::string> EnumValues(TUTPackage& package, int32_t enumRef) {
  // Positive references count exports from 1, so 5 means export index 4. Zero, an import or an
  // export that is not an enum ends in an empty list.
  TUTExportTableObjectData* e = enumRef > 0 ? package.GetExport(enumRef - 1) : nullptr;
  auto* enumObject = e ? dynamic_cast<TUTObjectClassEnum*>(e->GetInstance()) : nullptr;
  if (!enumObject) return {};
  std::vector<std::string> values;
  try {
    enumObject->ReadObject(true);
    values = enumObject->ValueNames;
  } catch (const std::exception&) {
    values.clear();
  }
  // Runs after a failed read as well as a good one. The names were copied out before this, so the
  // result does not depend on the enum object's loaded state.
  enumObject->ReleaseObject();
  return values;
}

// A struct value's text, floats as the shortest text that reads back to the same float
// (Exact) and with two decimals (Fixed).
struct StructTexts {
  // Both strings hold the same text except for floats: 2.5 is "2.5" in Exact and "2.50" in Fixed.
  // Exact becomes the display text, Fixed the property's value.
  std::string Exact, Fixed;
  void Add(const std::string& text) {
    Exact += text;
    Fixed += text;
  }
};

// Meant for a single value: Resolve makes a new one for each struct, because the visited packages
// and TopIsDefinition belong to one run. Decode and AddElement call each other for nested structs,
// and one reader moves on through all their bytes.
class StructDecoder {
 public:
  explicit StructDecoder(const TUTObject* owner) : owner_(owner) {}

  // Texts of a struct value, or false when no definition is found.
  bool Decode(TUTPackage& package, const std::string& structName, ByteReader& r, int depth,
              StructTexts& text) {
    // A damaged definition can contain itself; the limit turns endless nesting into a failed
    // decode.
    if (depth >= kMaxStructDepth) return false;
    std::vector<StructElement> elements;
    bool definition = false;
    // Built-in layouts come first, so for these names no package is searched, even if one defines
    // a struct of the same name.
    if (const auto* builtIn = BuiltInStruct(structName)) {
      elements = *builtIn;
    } else if (FindDefinition(package, structName, depth, OwnerClassName(), elements)) {
      definition = true;
      // An element whose bytes cannot be told apart would shift every element after it.
      for (const StructElement& e : elements)
        if (!Decodable(e.Type)) return false;
    } else {
      return false;
    }
    // Set at the outermost level only, since nested calls would otherwise overwrite the answer
    // that Resolve needs.
    if (depth == 0) TopIsDefinition = definition;
    // Collected in a local so that the caller's text is untouched on failure. The reader is not
    // moved back, so after a failure its position is of no further use.
    StructTexts out;
    out.Add("(");
    try {
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out.Add(", ");
        out.Add(elements[i].Name + "=");
        AddElement(package, elements[i], r, depth, out);
      }
    } catch (const ReadError&) {
      // A layout taken from a definition that does not fit the bytes: show them raw.
      if (definition) return false;
      // A built-in layout is taken as certain, so running out of bytes means the value is too
      // short. An enclosing struct read through a definition turns this into false; with none
      // around it, the error reaches Resolve, which marks the value unreadable.
      throw;
    } catch (const UnknownStruct&) {
      if (definition) return false;
      throw;
    }
    out.Add(")");
    text = std::move(out);
    return true;
  }

  // The outermost struct was decoded through a definition rather than a built-in layout.
  bool TopIsDefinition = false;

 private:
  void AddElement(TUTPackage& package, const StructElement& e, ByteReader& r, int depth,
                  StructTexts& out) {
    switch (e.Type) {
      case kPropByte: {
        uint8_t v = r.ReadByte();
        const auto* values = BuiltInEnum(e.TypeName);
        // Names from the struct's own definition go first, then a built-in enum, then the number.
        // For a scale's SheerAxis, 2 gives SHEER_XZ, while 9 lies past the seven names and gives
        // "9".
        if (v < e.EnumValues.size())
          out.Add(e.EnumValues[v]);
        else if (values && v < values->size())
          out.Add((*values)[v]);
        else
          out.Add(std::to_string(v));
        return;
      }
      case kPropInt:
        return out.Add(std::to_string(r.ReadInt32()));
      case kPropBool:
        // Inside a struct a bool takes up a byte of its own, unlike a bool property, whose value
        // sits in the tag.
        return out.Add(r.ReadByte() != 0 ? "True" : "False");
      case kPropFloat: {
        const float f = r.ReadFloat();
        out.Exact += FormatShortest(f);
        out.Fixed += FormatFixed(f, 2);
        return;
      }
      case kPropObject:
        return out.Add(ObjectText(package, ReadCompactIndex(r)));
      case kPropClass: {
        int32_t ref = ReadCompactIndex(r);
        return out.Add(ref == 0 ? std::string("None")
                                : "Class'" + package.GetFullObjectPath(ref) + "'");
      }
      case kPropName:
        return out.Add(NameText(package, ReadCompactIndex(r)));
      case kPropString:
      case kPropStr: {
        std::string s = ReadSizedString(r);
        while (!s.empty() && s.back() == '\0') s.pop_back();
        return out.Add("\"" + s + "\"");
      }
      case kPropStruct: {
        StructTexts nested;
        // The nested struct may have used up part of its bytes, so the next element would start at
        // the wrong place. Throwing gives up the enclosing struct too.
        if (!Decode(package, e.TypeName, r, depth + 1, nested)) throw UnknownStruct();
        out.Exact += nested.Exact;
        out.Fixed += nested.Fixed;
        return;
      }
      // Reads nothing. Decodable keeps such types out of definitions and the built-in layouts do
      // not use them.
      default:
        return;
    }
  }

  // The class whose parents may define the struct: the owner itself for class defaults.
  std::string OwnerClassName() const {
    // Without an owner the empty name makes AddParentPackage add nothing, so only an import of the
    // struct itself can lead to another package.
    if (!owner_) return std::string();
    return owner_->ClassRef() == 0 ? owner_->GetObjectName() : owner_->GetClassName();
  }

  // A place to look next: the package to open, and the class whose parents lead on from there if
  // the struct is not found in it.
  struct Candidate {
    std::string PackagePath;
    std::string ChainClass;  // the class to follow up its parents in that package
  };

  // The package of the first imported class up the parent chain of className, a class
  // defined in this package.
  static void AddParentPackage(const TUTPackage& package, const std::string& className,
                               std::vector<Candidate>& candidates) {
    if (className.empty()) return;
    // References are one above export indexes. With the class at export 4, ref is 5; a SuperRef of
    // 9 leads to export 8, and a SuperRef of -3 there ends the loop and names import 2.
    int32_t ref = package.FindClassExport(className) + 1;
    // A damaged chain may loop; there cannot be more parents than exports.
    for (int32_t n = 0; ref > 0 && n <= package.ExportCount(); ++n) {
      const TUTExportTableObjectData* cls = package.GetExport(ref - 1);
      ref = cls ? cls->SuperRef : 0;
    }
    // Zero means that the chain ended inside this package or the class was not found; a positive
    // value means that the loop limit stopped it. Neither names an import to follow.
    if (ref >= 0) return;
    const TUTImportTableObjectData* parent = package.GetImport(-ref - 1);
    if (parent) candidates.push_back({parent->GetPackagePath(), parent->GetObjectName()});
  }

  // Elements from the struct's definition in this package or, following imports and the
  // owner's parent classes, a related package in the same folder.
  bool FindDefinition(TUTPackage& package, const std::string& structName, int depth,
                      const std::string& chainClass, std::vector<StructElement>& elements) {
    // A struct exported by this package settles the search: if its definition cannot be read the
    // answer is false, and no related package is tried.
    int32_t index = package.FindObject(kTableExports, kMatchObjectName | kMatchClassName, 0,
                                       "Struct", structName, {});
    if (index >= 0) return ReadDefinition(package, index, elements);
    // The depth here grows with each package opened as well as with each nested struct, so one
    // limit bounds both.
    if (!package.Resolver || depth + 1 >= kMaxStructDepth) return false;
    // Candidates are tried in the order added: the package the struct is imported from, the one
    // the owner's class is imported from, then that of the first imported parent. The first that
    // yields a definition wins.
    std::vector<Candidate> candidates;
    int32_t im = package.FindObject(kTableImports, kMatchObjectName | kMatchClassName, 0, "Struct",
                                    structName, {});
    if (im >= 0) candidates.push_back({package.GetImport(im)->GetPackagePath(), chainClass});
    if (owner_) {
      int32_t cls = package.FindObject(kTableImports, kMatchObjectName | kMatchClassName, 0,
                                       "Class", owner_->GetClassName(), {});
      if (cls >= 0)
        candidates.push_back({package.GetImport(cls)->GetPackagePath(), owner_->GetClassName()});
    }
    AddParentPackage(package, chainClass, candidates);
    for (const Candidate& c : candidates) {
      // Only the package part identifies a candidate, so "Engine.Actor" and "engine.Pawn" share
      // the key "engine". The recursive calls share the set, which stops packages that import each
      // other from being searched in circles.
      std::string key = LowerCase(c.PackagePath.substr(0, c.PackagePath.find('.')));
      if (!visited_.insert(key).second) continue;
      auto related = package.Resolver->OpenRelated(package, c.PackagePath);
      if (!related) continue;
      // The search is repeated inside the related package with the class that led there, so a
      // struct can be found several parents up, one package at a time.
      if (FindDefinition(*related, structName, depth + 1, c.ChainClass, elements)) {
        // Nested struct elements are decoded against the package that defines them.
        related_.push_back(std::move(related));
        return true;
      }
    }
    return false;
  }

  bool ReadDefinition(TUTPackage& package, int32_t index, std::vector<StructElement>& elements) {
    // Walks the struct's children in link order, which becomes the element order. ReadObject must
    // run before ChildrenRef, Next, StructRef or EnumRef is used.
    auto* structObject =
        dynamic_cast<TUTObjectClassStruct*>(package.GetExport(index)->GetInstance());
    if (!structObject) return false;
    bool ok = true;
    try {
      structObject->ReadObject(true);
      int32_t child = structObject->ChildrenRef;
      // A damaged chain may loop; there cannot be more children than exports.
      for (int32_t n = 0; child > 0 && n < package.ExportCount(); ++n) {
        TUTExportTableObjectData* e = package.GetExport(child - 1);
        if (!e) break;
        auto* field = dynamic_cast<TUTObjectClassField*>(e->GetInstance());
        if (!field) break;
        field->ReadObject(true);
        StructElement element{
            e->GetObjectName(), ElementTypeOfPropertyClass(e->GetClassName()), "", {}};
        if (auto* sp = dynamic_cast<TUTObjectClassStructProperty*>(field))
          element.TypeName = package.GetObjectName(sp->StructRef);
        if (auto* bp = dynamic_cast<TUTObjectClassByteProperty*>(field))
          element.EnumValues = EnumValues(package, bp->EnumRef);
        // The link to the next child is taken while the field is still loaded, before it is
        // released.
        child = field->Next;
        field->ReleaseObject();
        elements.push_back(std::move(element));
      }
    } catch (const std::exception&) {
      ok = false;
    }
    structObject->ReleaseObject();
    return ok;
  }

  // Borrowed, may be null, and used only to find the classes whose packages may define the struct.
  const TUTObject* owner_;
  std::set<std::string> visited_;
  std::vector<std::unique_ptr<TUTPackage>> related_;
};

}  // namespace

// ---- TUTProperty

void TUTProperty::Assign(TUTPackage* package, std::string name, std::string structName, size_t size,
                         const uint8_t* valueBytes, int32_t type, int32_t arrayIndex) {
  Package = package;
  Name = std::move(name);
  StructName = std::move(structName);
  // ReadProperty passes a null pointer with size 0 for the closing None entry, so the pointer is
  // used only when there are bytes. The bytes are copied, which leaves the property independent of
  // the stream.
  if (size > 0)
    Value.assign(valueBytes, valueBytes + size);
  else
    Value.clear();
  PropertyType = type;
  ArrayIndex = arrayIndex;
  Assigned = true;
  // What Resolve derived belongs to the previous value. Clearing it lets one property object be
  // filled again and resolved anew.
  StructText.clear();
  StructValueText.clear();
  EnumText.clear();
  Resolved = false;
  structUnreadable_ = false;
}

// Decodes afresh from the stored bytes on each call and changes nothing. It does not call Resolve:
// an unresolved struct comes back as its raw bytes and a byte as its number.
TUTValue TUTProperty::GetValue() const {
  ByteReader r(Value);
  try {
    switch (PropertyType) {
      case kPropNone:
        return TUTValue(int32_t{0});
      case kPropByte:
        return TUTValue(static_cast<int32_t>(r.ReadByte()));
      case kPropInt:
        return TUTValue(r.ReadInt32());
      case kPropBool:
        // Looks at the bytes directly instead of through the reader, so an empty value is false
        // and not an error.
        return TUTValue(!Value.empty() && Value[0] != 0);
      case kPropFloat:
        return TUTValue(static_cast<double>(r.ReadFloat()));
      case kPropObject:
      case kPropName:
      case kPropClass:
        return TUTValue(ReadCompactIndex(r));
      case kPropString:
      case kPropStr: {
        // The text follows its length: length 4 with the bytes a, b, c, 0 gives "abc". A negative
        // length is refused first, because the cast to size_t would make it huge.
        int32_t n = ReadCompactIndex(r);
        if (n < 0) throw ReadError(kStreamReadError);
        auto bytes = r.ReadSpan(static_cast<size_t>(n));
        std::string s(bytes.begin(), bytes.end());
        while (!s.empty() && s.back() == '\0') s.pop_back();
        return TUTValue(std::move(s));
      }
      case kPropArray:
      case kPropMap:
      case kPropFixedArray:
      case kPropBuffer:
        return TUTValue(RawText(Value));
      case kPropStruct:
        // Must be tested before Resolved, which is also set for an unreadable struct and would
        // hand out the empty StructValueText.
        if (structUnreadable_) throw ReadError(kStreamReadError);
        return Resolved ? TUTValue(StructValueText) : TUTValue(RawText(Value));
      default:
        return TUTValue(Value);
    }
  } catch (const ReadError&) {
    // Callers get one error type that names the property, whichever read ran out of bytes.
    throw EReadingUTProperty(Format("Exception reading property %s", {Name}));
  }
}

// Fills in the texts that need the package's tables: struct texts and enum names. Other types have
// nothing to derive and pass through unchanged.
void TUTProperty::Resolve() {
  if (Resolved) return;
  // Set before the work so that a failed decode is not tried again; only Assign clears it.
  Resolved = true;
  if (!Package) return;
  if (PropertyType == kPropStruct) {
    ByteReader r(Value);
    StructTexts text;
    bool decoded = false;
    try {
      StructDecoder decoder(Owner);
      decoded = decoder.Decode(*Package, StructName, r, 0, text);
      // A definition's layout must account for every byte.
      if (decoded && decoder.TopIsDefinition && !r.AtEnd()) decoded = false;
    } catch (const ReadError&) {
      // A built-in layout longer than the value: reading the value says so.
      structUnreadable_ = true;
      return;
    }
    if (!decoded) {
      // From here on the property counts as a plain buffer: GetValue returns its raw bytes as text
      // and GetDisplayText shows them in hex.
      PropertyType = kPropBuffer;
      return;
    }
    StructText = std::move(text.Exact);
    StructValueText = std::move(text.Fixed);
  } else if (PropertyType == kPropByte && Value.size() == 1 && Owner) {
    // Class defaults are the class's own; any other object's class is named by its export.
    const std::string className =
        Owner->ClassRef() == 0 ? Owner->GetObjectName() : Owner->GetClassName();
    const std::vector<std::string>& values = Package->ByteEnumValues(className, Name);
    // A value past the last name, or a property without a known enum, leaves EnumText empty, and
    // the number is displayed instead.
    if (Value[0] < values.size()) EnumText = values[Value[0]];
  }
}

std::string TUTProperty::GetDisplayText() const {
  // Two lower-case digits a byte with spaces between them: the bytes 10 and 255 give "0a ff".
  auto hex = [](const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) {
      if (!s.empty()) s += ' ';
      s += Format("%-2.2x", {static_cast<int>(b)});
    }
    return s;
  };
  switch (PropertyType) {
    case kPropObject: {
      int32_t ref = GetValue().AsInteger();
      return Package ? ObjectText(*Package, ref) : std::to_string(ref);
    }
    case kPropClass: {
      int32_t ref = GetValue().AsInteger();
      if (!Package) return std::to_string(ref);
      return ref == 0 ? std::string("None") : "Class'" + Package->GetFullObjectPath(ref) + "'";
    }
    case kPropName: {
      int32_t index = GetValue().AsInteger();
      // An index outside the name table is shown as a number, so a damaged name can still be
      // displayed.
      return Package && Package->IsValidName(index) ? Package->GetName(index)
                                                    : std::to_string(index);
    }
    case kPropString:
    case kPropStr:
      return "\"" + GetValue().AsText() + "\"";
    case kPropFloat:
      // Back to float before formatting: the double nearest to a stored 0.1 has further digits
      // that the float's shortest text, "0.1", does not need.
      return FormatShortest(static_cast<float>(GetValue().AsDouble()));
    case kPropArray:
    case kPropMap:
    case kPropFixedArray:
    case kPropBuffer:
      return hex(Value);
    case kPropStruct:
      if (structUnreadable_) (void)GetValue();  // throws as reading the value does
      return Resolved ? StructText : hex(Value);
    case kPropByte:
      // The enum name is used for display only; GetValue returns the number whether or not a name
      // was found.
      return EnumText.empty() ? GetValue().AsText() : EnumText;
    case kPropNone:
    case kPropInt:
    case kPropBool:
      return GetValue().AsText();
    default:
      return hex(Value);
  }
}

// ---- TUTPropertyList

TUTProperty& TUTPropertyList::Add() {
  // Properties are allocated one by one, so the returned reference stays valid when the vector
  // grows.
  items_.push_back(std::make_unique<TUTProperty>());
  return *items_.back();
}

TUTProperty* TUTPropertyList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// A plain name matches only an entry with index -1, "Name[2]" only one with index 2. After
// NormalizeArrayIndices the first element of an array therefore has to be asked for as "Name[0]".
// The pointer returned still belongs to the list.
TUTProperty* TUTPropertyList::FindProperty(std::string_view name) const {
  std::string key = LowerCase(name);
  int32_t index = -1;
  size_t bracket = key.find('[');
  if (bracket != std::string::npos) {
    // Takes what lies between the bracket and the last character: "multiskins[12]" has 14
    // characters with the bracket at 10, so 14 - 10 - 2 = 2 digits are taken from position 11.
    // Digits that do not parse count as index 0.
    std::string digits =
        bracket + 1 < key.size() ? key.substr(bracket + 1, key.size() - bracket - 2) : "";
    int parsed = 0;
    index = ParseInteger(digits, parsed) ? parsed : 0;
    key.resize(bracket);
  }
  // If several entries share a name and index, the first in list order is returned.
  for (const auto& p : items_)
    if (p->ArrayIndex == index && LowerCase(p->Name) == key) return p.get();
  return nullptr;
}

TUTValue TUTPropertyList::GetPropertyValue(std::string_view name,
                                           const TUTValue& defaultValue) const {
  // The default stands in for a missing property only; one that is present but unreadable still
  // throws.
  TUTProperty* p = FindProperty(name);
  return p ? p->GetValue() : defaultValue;
}

TUTValue TUTPropertyList::GetPropertyValueOrZero(std::string_view name) const {
  return GetPropertyValue(name, TUTValue(int32_t{0}));
}

void TUTPropertyList::NormalizeArrayIndices() {
  // A name stored more than once is an array's; counted once rather than searched per entry,
  // as class defaults hold hundreds of entries.
  std::unordered_map<std::string_view, int> uses;
  // Must run after the list is complete, since a later entry can turn an earlier one into an
  // array's. Three entries of one name with indexes -1, 1 and 2 become 0, 1 and 2. The keys are
  // views of the stored names, which the second loop leaves unchanged.
  for (const auto& p : items_) ++uses[p->Name];
  for (const auto& p : items_)
    if (p->ArrayIndex == -1 && (uses[p->Name] > 1 || IsKnownArrayName(p->Name))) p->ArrayIndex = 0;
}

// ---- TUTPackage::ByteEnumValues and ReadProperty

const std::vector<std::string>& TUTPackage::ByteEnumValues(const std::string& className,
                                                           const std::string& property) {
  // The entry is made before the search, so an empty result is remembered too and a failed lookup
  // is not repeated.
  auto [it, added] = byteEnums_.try_emplace(LowerCase(className) + "." + LowerCase(property));
  // A reference stays valid while lookups below add entries; a lookup that comes back to
  // this one while it is running finds it empty.
  std::vector<std::string>& values = it->second;
  if (!added) return values;
  // A class's properties are the exports inside it: found through the table, so neither the
  // class nor its other fields (functions with their code) are read.
  if (!bytePropertiesBuilt_) {
    for (int32_t i = 0; i < ExportCount(); ++i) {
      const TUTExportTableObjectData& e = *exports_[static_cast<size_t>(i)];
      // A positive PackageRef is the containing export's reference. A byte property Style inside
      // export 4 has PackageRef 5 and gets the key "5.style", which the search below builds from
      // the class reference in the same way.
      if (e.PackageRef > 0 && SameText(e.GetClassName(), "ByteProperty"))
        byteProperties_.emplace(std::to_string(e.PackageRef) + "." + LowerCase(e.GetObjectName()),
                                i);
    }
    bytePropertiesBuilt_ = true;
  }
  const std::string name = LowerCase(property);
  int32_t ref = FindClassExport(className) + 1;
  // A damaged chain may loop; there cannot be more parents than exports.
  for (int32_t depth = 0; ref > 0 && depth <= ExportCount(); ++depth) {
    // The class itself is looked at before its parents, so the nearest declaration of the property
    // decides, even if it turns out to have no readable enum.
    auto found = byteProperties_.find(std::to_string(ref) + "." + name);
    if (found != byteProperties_.end()) {
      auto* field =
          dynamic_cast<TUTObjectClassByteProperty*>(GetExport(found->second)->GetInstance());
      int32_t enumRef = 0;
      if (field) try {
          field->ReadObject(true);
          enumRef = field->EnumRef;
        } catch (const std::exception&) {
          enumRef = 0;
        }
      if (field) field->ReleaseObject();
      values = EnumValues(*this, enumRef);
      break;
    }
    const TUTExportTableObjectData* cls = GetExport(ref - 1);
    // A negative SuperRef is an imported parent and ends the loop: properties declared in another
    // package get no names here, and their values are shown as numbers.
    ref = cls ? cls->SuperRef : 0;
  }
  return values;
}

// Returns true with a filled property, or false at the None entry that closes a list. The stream
// is then just behind what was read; after an exception the list cannot be continued from there.
bool TUTPackage::ReadProperty(TUTProperty& property, ByteReader& stream) {
  // Grows more precise as reading goes on: first unknown, then the name index, then the name, so a
  // failure reports the best description reached.
  std::string nameForError = "<unknown>";
  // Taken before the first read, so errors point to the start of the property and not to the byte
  // where reading stopped.
  const int64_t start = static_cast<int64_t>(stream.Position());
  try {
    int32_t nameIndex = ReadCompactIndex(stream);
    nameForError = std::to_string(nameIndex);
    if (!IsValidName(nameIndex))
      throw EReadingUTProperty(
          Format("Exception reading property: name index %d is outside the name table (%d names)",
                 {nameIndex, NameCount()}),
          start);
    const std::string& name = names_[static_cast<size_t>(nameIndex)].Name;
    nameForError = name;
    if (SameText(name, "None")) {
      property.Assign(this, "None", {}, 0, nullptr, kPropNone, -1);
      return false;
    }
    const PropertyTag tag = ParsePropertyTag(stream);
    const int32_t type = tag.Type;
    std::string structName;
    if (type == kPropStruct) {
      if (!IsValidName(tag.StructNameIndex))
        throw EReadingUTProperty(Format("Exception reading property %s: struct name index %d is "
                                        "outside the name table (%d names)",
                                        {name, tag.StructNameIndex, NameCount()}),
                                 start);
      structName = names_[static_cast<size_t>(tag.StructNameIndex)].Name;
    }
    const int64_t size = tag.Size;
    const int32_t arrayIndex = tag.ArrayIndex;
    // The tag itself holds a bool's value, so no payload is read; one byte is made up so that
    // GetValue finds it in the same place as for other types.
    if (type == kPropBool) {
      uint8_t value = tag.BoolValue ? 1 : 0;
      property.Assign(this, name, {}, 1, &value, kPropBool, -1);
    } else if (type == kPropNone) {
      // No property has type 0: the list is damaged from here, and anything read after it
      // would be made up.
      throw EReadingUTProperty(
          Format("Exception reading property %s: unknown property type 0x%-2.2x", {name, type}),
          start);
    } else {
      // Checked while still signed; converted to size_t, a negative size would ask for an enormous
      // span.
      if (size < 0) throw ReadError("negative property size");
      auto bytes = stream.ReadSpan(static_cast<size_t>(size));
      property.Assign(this, name, std::move(structName), bytes.size(), bytes.data(), type,
                      arrayIndex);
    }
    return true;
  } catch (const EReadingUTProperty&) {
    // Passes on errors that already have an exact message and position, which the general handler
    // below would replace with its own wording.
    throw;
  } catch (const std::exception&) {
    throw EReadingUTProperty(Format("Exception reading property %s", {nameForError}), start);
  }
}

}  // namespace korvane
