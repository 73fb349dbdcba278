// korvane-cli package props FILE OBJECT: an object's tagged properties (for a class: its
// default properties), one "name<TAB>type<TAB>value" record each, or one JSON document. Only
// the property list is read: a texture's pixels are never decoded. When the list is cut short
// by damage, what was read is printed and the error names the object and the byte offset.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/package_cli.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/format.h"

namespace korvane::cli {

namespace {

struct Failure {
  std::string Message;
  int64_t Offset = -1;  // in the object's data
};

// What reading the object failed with, worded for the user.
Failure Describe(const std::exception& e) {
  Failure f{e.what()};
  if (const auto* property = dynamic_cast<const EReadingUTProperty*>(&e))
    f.Offset = property->Offset;
  if (dynamic_cast<const EUnknownUTOpcode*>(&e)) {
    const std::string hopeful = " Will try to continue.";
    if (f.Message.size() >= hopeful.size() &&
        f.Message.compare(f.Message.size() - hopeful.size(), hopeful.size(), hopeful) == 0)
      f.Message.resize(f.Message.size() - hopeful.size());
    f.Message += " in the class's script: the default properties stored after it cannot be read";
  }
  return f;
}

std::string DisplayName(const TUTProperty& p) {
  return p.ArrayIndex >= 0 ? Format("%s[%d]", {p.Name, p.ArrayIndex}) : p.Name;
}

std::string TypeText(const TUTProperty& p) {
  std::string type = UTPropertyTypeName(p.PropertyType);
  if (!p.StructName.empty()) type += "(" + p.StructName + ")";
  return type;
}

// The value with numbers as numbers, texts without quotes, None references as null.
Json ValueJson(TUTProperty& p, const std::string& display) {
  switch (p.PropertyType) {
    case kPropByte:
    case kPropInt:
      return Json(p.GetValue().AsInteger());
    case kPropBool:
      return Json(p.GetValue().AsBoolean());
    case kPropFloat:
      return Json(static_cast<float>(p.GetValue().AsDouble()));
    case kPropObject:
    case kPropClass:
      return p.GetValue().AsInteger() == 0 ? Json() : Json(display);
    case kPropString:
    case kPropStr:
      return Json(p.GetValue().AsText());
    default:
      return Json(display);
  }
}

struct Row {
  TUTProperty* Property;
  std::string Display;
};

// A texture's compressed chain is data, not a property: its format, level count and largest
// size, read without decoding a pixel. Reading it interprets the object again (the property
// list is read anew, the same). False when there is none or it cannot be read.
struct Chain {
  std::string Format;
  int32_t Levels = 0, Width = 0, Height = 0;
};
bool ReadCompressedChain(TUTObject* object, Chain& chain) {
  auto* texture = dynamic_cast<TUTObjectClassTexture*>(object);
  if (!texture || !texture->Properties.GetPropertyValue("bHasComp", false).AsBoolean())
    return false;
  bool found = false;
  texture->DecodePixels = false;
  try {
    texture->ReadObject(true);
    if (const UTMipLevel* top = texture->GetCompressedMipLevel(0)) {
      chain = {UTTextureFormatName(top->Format), texture->CompressedMipCount(), top->Width,
               top->Height};
      found = true;
    }
  } catch (const std::exception&) {
    // "package textures --hires" names what is wrong with the chain.
  }
  texture->ReleaseObject();
  texture->DecodePixels = true;
  return found;
}

}  // namespace

int RunPackageProps(const std::vector<std::string>& args) {
  const PackageArgs parsed = ParsePackageArgs(args);
  RequirePositionals(parsed, 2, "props", "usage: package props FILE OBJECT [--json]");
  const std::string& file = parsed.Positional[0];
  RegisterReaderClasses();
  std::unique_ptr<TUTPackage> opened = OpenPackageOrReport(file);
  if (!opened) return kExitFailure;
  TUTPackage& package = *opened;
  const int32_t index = ResolveExport(package, parsed.Positional[1]);
  if (index < 0) return kExitFailure;
  TUTExportTableObjectData& entry = *package.GetExport(index);
  const std::string qualified = QualifiedExportName(package, index);
  TUTObject* object = entry.GetInstance();

  std::optional<Failure> failure;
  std::vector<Row> rows;
  package.OpenStream();
  try {
    object->ReadObjectProperties();
  } catch (const std::exception& e) {
    failure = Describe(e);
  }
  Chain chain;
  const bool hasChain = !failure && ReadCompressedChain(object, chain);
  // What was read before a failure stays in the list.
  TUTPropertyList& list = object->Properties;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TUTProperty* p = list.GetItem(i);
    if (!p->Assigned || (p->PropertyType == kPropNone && p->Name == "None")) continue;
    try {
      std::string display = p->GetDisplayText();
      rows.push_back({p, std::move(display)});
    } catch (const std::exception& e) {
      if (!failure) failure = Describe(e);
      break;
    }
  }

  std::string error;
  if (failure) {
    error = qualified + ": " + failure->Message;
    if (failure->Offset >= 0)
      error += Format(" (at byte %d of its data, file offset %d)",
                      {static_cast<long long>(failure->Offset),
                       static_cast<long long>(failure->Offset) + entry.SerialOffset});
  }
  if (parsed.Json) {
    Json doc = Json::Object();
    doc.Set("file", Json::Utf8(package.FileName()));
    Json& o = doc.Set("object", Json::Object());
    o.Set("index", index);
    o.Set("class", ExportClassName(entry));
    o.Set("path", package.GetFullObjectPath(index + 1));
    Json& items = doc.Set("properties", Json::Array());
    for (Row& row : rows) {
      Json& item = items.Push(Json::Object());
      item.Set("name", row.Property->Name);
      item.Set("index", row.Property->ArrayIndex);
      item.Set("type", UTPropertyTypeName(row.Property->PropertyType));
      if (!row.Property->StructName.empty()) item.Set("struct", row.Property->StructName);
      item.Set("value", ValueJson(*row.Property, row.Display));
      // The number stays the value; the enum's name is beside it where it is known.
      if (row.Property->PropertyType == kPropByte)
        if (const std::string name = row.Property->EnumName(); !name.empty())
          item.Set("enum", name);
    }
    if (hasChain) {
      Json& c = doc.Set("compressedChain", Json::Object());
      c.Set("format", chain.Format);
      c.Set("levels", chain.Levels);
      c.Set("width", chain.Width);
      c.Set("height", chain.Height);
    }
    if (failure) {
      Json& e = doc.Set("error", Json::Object());
      e.Set("message", failure->Message);
      e.Set("offset", failure->Offset >= 0 ? Json(failure->Offset) : Json());
    }
    PrintJson(doc);
  } else {
    for (const Row& row : rows)
      PrintRecord({DisplayName(*row.Property), TypeText(*row.Property), row.Display});
    if (hasChain)
      PrintLine(Format("(compressed chain)\t%s\t%d levels from %dx%d",
                       {chain.Format, chain.Levels, chain.Width, chain.Height}));
  }
  object->ReleaseObject();
  package.CloseStream();
  if (failure) {
    std::fflush(stdout);
    PrintError(error);
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace korvane::cli
