// korvane-cli package: what an Unreal package holds, one record per line, fields separated by
// tabs ("-" for an empty field), so scripts can read it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/byte_reader.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

std::string Field(const std::string& text) {
  return text.empty() ? std::string("-") : text;
}

std::string Hex32(uint32_t value) {
  return Format("0x%8.8x", {static_cast<unsigned>(value)});
}

void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int Info(TUTPackage& p) {
  Line("File: " + p.FileName());
  Line(Format("Version: %d", {static_cast<int>(p.Version())}));
  Line(Format("Licensee: %d", {static_cast<int>(p.Licensee())}));
  Line("Flags: " + Hex32(p.PackageFlags()));
  Line(Format("Game: %s", {UTGameName(p.Game())}));
  Line(Format("Names: %d", {p.NameCount()}));
  Line(Format("Imports: %d", {p.ImportCount()}));
  Line(Format("Exports: %d", {p.ExportCount()}));
  // Textures that also carry a compressed chain, for clients that show such textures.
  int chains = 0, largest = 0;
  std::string largestText;
  p.OpenStream();
  for (int32_t i = 0; i < p.ExportCount(); ++i) {
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(p.GetExport(i)->GetInstance());
    if (!texture) continue;
    try {
      texture->ReadObject(true);
      if (const UTMipLevel* top = texture->HasComp ? texture->GetCompressedMipLevel(0) : nullptr) {
        ++chains;
        if (top->Width * top->Height > largest) {
          largest = top->Width * top->Height;
          largestText = Format("%dx%d %s", {top->Width, top->Height, UTTextureFormatName(top->Format)});
        }
      }
    } catch (const std::exception&) {
      // A texture that cannot be read has no chain to count; package props names its fault.
    }
    texture->ReleaseObject();
  }
  p.CloseStream();
  if (chains > 0) Line(Format("Compressed chains: %d (largest %s)", {chains, largestText}));
  return kExitOk;
}

int Names(TUTPackage& p) {
  for (int32_t i = 0; i < p.NameCount(); ++i)
    Line(Format("%d\t%s\t%s", {i, Field(p.GetName(i)), Hex32(p.Names()[i].Flags)}));
  return kExitOk;
}

int Imports(TUTPackage& p) {
  for (int32_t i = 0; i < p.ImportCount(); ++i) {
    const TUTImportTableObjectData* im = p.GetImport(i);
    Line(Format("%d\t%s\t%s\t%s\t%s", {i, Field(im->GetClassPackage()), Field(im->GetClassName()),
                                       Field(im->GetObjectName()), Field(im->GetPackagePath())}));
  }
  return kExitOk;
}

int Exports(TUTPackage& p) {
  for (int32_t i = 0; i < p.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = p.GetExport(i);
    std::string cls = e->ClassRef == 0 ? std::string("Class") : e->GetClassName();
    Line(Format("%d\t%s\t%s\t%s\t%s\t%d\t%d",
                {i, Field(cls), Field(e->GetObjectName()), Field(e->GetPackagePath()),
                 Hex32(static_cast<uint32_t>(e->ObjectFlags)), e->SerialSize, e->SerialOffset}));
  }
  return kExitOk;
}

// An export by name or by dotted path inside the file ("Group.Name").
int32_t FindExportByPath(const TUTPackage& p, const std::string& object) {
  for (int32_t i = 0; i < p.ExportCount(); ++i) {
    const TUTExportTableObjectData* e = p.GetExport(i);
    std::string path = e->GetPackagePath();
    std::string full = path.empty() ? e->GetObjectName() : path + "." + e->GetObjectName();
    if (SameText(full, object)) return i;
  }
  for (int32_t i = 0; i < p.ExportCount(); ++i)
    if (SameText(p.GetExport(i)->GetObjectName(), object)) return i;
  return -1;
}

int Props(TUTPackage& p, const std::string& object) {
  int32_t index = FindExportByPath(p, object);
  if (index < 0) {
    std::fprintf(stderr, "korvane-cli: %s has no export named \"%s\"\n", p.FileName().c_str(),
                 object.c_str());
    return kExitFailure;
  }
  TUTObject* o = p.GetExport(index)->GetInstance();
  p.OpenStream();
  struct Release {
    TUTPackage& Package;
    TUTObject* Object;
    ~Release() {
      Object->ReleaseObject();
      Package.CloseStream();
    }
  } release{p, o};
  o->ReadObject(true);
  TUTPropertyList& list = o->GetProperties();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TUTProperty* prop = list.GetItem(i);
    if (!prop->Assigned || (prop->PropertyType == kPropNone && prop->Name == "None")) continue;
    std::string name =
        prop->ArrayIndex >= 0 ? Format("%s[%d]", {prop->Name, prop->ArrayIndex}) : prop->Name;
    std::string value = prop->GetDisplayText();  // may turn an unknown struct into a buffer
    std::string type = UTPropertyTypeName(prop->PropertyType);
    if (!prop->StructName.empty()) type += "(" + prop->StructName + ")";
    Line(name + "\t" + type + "\t" + value);
  }
  // The compressed chain is data, not a property: its size and format as one more line.
  auto* texture = dynamic_cast<TUTObjectClassTexture*>(o);
  if (const UTMipLevel* top = texture && texture->HasComp ? texture->GetCompressedMipLevel(0) : nullptr)
    Line(Format("(compressed chain)\t%s\t%d levels from %dx%d",
                {UTTextureFormatName(top->Format), texture->CompressedMipCount(), top->Width, top->Height}));
  return kExitOk;
}

std::string Printable(std::string message) {
  for (size_t at; (at = message.find("\r\n")) != std::string::npos;) message.replace(at, 2, "\n");
  return message;
}

}  // namespace

int RunPackage(const std::vector<std::string>& args) {
  if (args.empty())
    throw UsageError(
        "package needs a subcommand (info, names, imports, exports, props, mesh, textures)");
  const std::string& sub = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub == "mesh") return RunPackageMesh(rest);
  if (sub == "textures") return RunPackageTextures(rest);
  bool tables = sub == "info" || sub == "names" || sub == "imports" || sub == "exports";
  if (!tables && sub != "props") throw UsageError("unknown package subcommand \"" + sub + "\"");
  if (tables && rest.size() != 1) throw UsageError("usage: package " + sub + " FILE");
  if (sub == "props" && rest.size() != 2) throw UsageError("usage: package props FILE OBJECT");

  RegisterReaderClasses();
  try {
    TUTPackage package(rest[0]);
    if (sub == "info") return Info(package);
    if (sub == "names") return Names(package);
    if (sub == "imports") return Imports(package);
    if (sub == "exports") return Exports(package);
    return Props(package, rest[1]);
  } catch (const EUTPackageError& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", Printable(e.what()).c_str());
  } catch (const ReadError& e) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", rest[0].c_str(), e.what());
  }
  return kExitFailure;
}

}  // namespace korvane::cli
