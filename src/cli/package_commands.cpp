// korvane-cli package info|names|imports|exports: an Unreal package's header and tables, one
// record per line with tab-separated fields ("-" for an empty field), or one JSON document
// with --json, so scripts can read them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/package_cli.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/format.h"

namespace korvane::cli {

namespace {

// Writes eight digits from the highest four bits down: the shift runs from 28 to 0, so 0x1A
// becomes "0x0000001A". The fixed width keeps the column aligned, and the length of 10 leaves out
// the array's final zero byte.
std::string Hex32(uint32_t value) {
  char text[11] = "0x";
  for (int i = 0; i < 8; ++i) text[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
  return std::string(text, 10);
}

// Textures that also carry a compressed chain, for clients that show such textures; their
// levels are read, no pixel decoded.
struct Chains {
  int Count = 0;
  const UTMipLevel* Largest = nullptr;
  UTMipLevel LargestLevel;
};
Chains CountCompressedChains(TUTPackage& p) {
  Chains chains;
  int64_t largest = 0;
  p.OpenStream();
  for (int32_t i = 0; i < p.ExportCount(); ++i) {
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(p.GetExport(i)->GetInstance());
    if (!texture) continue;
    // Has to be set before ReadObject, which is the call that would decode the pixels; it is
    // switched back on once the object has been released.
    texture->DecodePixels = false;
    try {
      texture->ReadObject(true);
      // HasComp is looked at after the read because it belongs to the texture's loaded data. A
      // texture without a chain, or with an empty one, is not counted.
      if (const UTMipLevel* top = texture->HasComp ? texture->GetCompressedMipLevel(0) : nullptr) {
        ++chains.Count;
        // One side is widened before multiplying, since 65536 x 65536 would not fit 32 bits. The
        // strict comparison keeps the first of several equally large levels.
        if (int64_t{top->Width} * top->Height > largest) {
          largest = int64_t{top->Width} * top->Height;
          chains.LargestLevel = *top;
          chains.Largest = &chains.LargestLevel;
        }
      }
    } catch (const std::exception&) {
      // A texture that cannot be read has no chain to count; package props names its fault.
    }
    // Reached after a good read and after a caught failure alike, so each texture is released
    // before the next is loaded.
    texture->ReleaseObject();
    texture->DecodePixels = true;
  }
  p.CloseStream();
  return chains;
}

void Info(TUTPackage& p, bool json) {
  // This reads every texture in the package, so info takes longer than the header fields alone
  // would need. It is done before the first line is printed.
  const Chains chains = CountCompressedChains(p);
  if (json) {
    Json doc = Json::Object();
    // The file name goes in through Json::Utf8, unlike the names that come from the package's own
    // tables, which are handed over as plain strings.
    doc.Set("file", Json::Utf8(p.FileName()));
    doc.Set("version", static_cast<int>(p.Version()));
    doc.Set("licensee", static_cast<int>(p.Licensee()));
    // The flags are a plain number here and eight hexadecimal digits in the text form.
    doc.Set("flags", p.PackageFlags());
    doc.Set("game", UTGameName(p.Game()));
    doc.Set("names", p.NameCount());
    doc.Set("imports", p.ImportCount());
    doc.Set("exports", p.ExportCount());
    // Without a chain the key is left out altogether rather than set to null, so a script has to
    // test whether it is there.
    if (chains.Largest) {
      Json& c = doc.Set("compressedChains", Json::Object());
      c.Set("count", chains.Count);
      c.Set("largestWidth", chains.Largest->Width);
      c.Set("largestHeight", chains.Largest->Height);
      c.Set("largestFormat", UTTextureFormatName(chains.Largest->Format));
    }
    PrintJson(doc);
    return;
  }
  PrintLine("File: " + p.FileName());
  PrintLine(Format("Version: %d", {static_cast<int>(p.Version())}));
  PrintLine(Format("Licensee: %d", {static_cast<int>(p.Licensee())}));
  PrintLine("Flags: " + Hex32(p.PackageFlags()));
  PrintLine(Format("Game: %s", {UTGameName(p.Game())}));
  PrintLine(Format("Names: %d", {p.NameCount()}));
  PrintLine(Format("Imports: %d", {p.ImportCount()}));
  PrintLine(Format("Exports: %d", {p.ExportCount()}));
  if (chains.Largest)
    PrintLine(Format("Compressed chains: %d (largest %dx%d %s)",
                     {chains.Count, chains.Largest->Width, chains.Largest->Height,
                      UTTextureFormatName(chains.Largest->Format)}));
}

// A table as records, or as {"file": ..., key: [objects]}.
template <typename Row, typename ToJson>
void Table(const TUTPackage& p, bool json, const char* key, int32_t count, Row row, ToJson toJson) {
  // Only one of the two callbacks is ever called. Records go out one by one as they are made,
  // while the JSON form collects the whole table first and prints it at the end. An empty table
  // gives no output at all as records, but a document with an empty array as JSON.
  if (!json) {
    for (int32_t i = 0; i < count; ++i) PrintRecord(row(i));
    return;
  }
  Json doc = Json::Object();
  doc.Set("file", Json::Utf8(p.FileName()));
  Json& items = doc.Set(key, Json::Array());
  for (int32_t i = 0; i < count; ++i) items.Push(toJson(i));
  PrintJson(doc);
}

void Names(const TUTPackage& p, bool json) {
  Table(
      p, json, "names", p.NameCount(),
      [&](int32_t i) -> std::vector<std::string> {
        // Scripts tell the columns apart by position alone, so their order is part of the output
        // format; the JSON form below names the same three values.
        return {std::to_string(i), p.GetName(i), Hex32(p.Names()[i].Flags)};
      },
      [&](int32_t i) {
        Json o = Json::Object();
        o.Set("index", i);
        o.Set("name", p.GetName(i));
        o.Set("flags", static_cast<uint32_t>(p.Names()[i].Flags));
        return o;
      });
}

void Imports(const TUTPackage& p, bool json) {
  Table(
      p, json, "imports", p.ImportCount(),
      [&](int32_t i) -> std::vector<std::string> {
        const TUTImportTableObjectData* im = p.GetImport(i);
        // An import without a package path shows "-" in the last column, put there by PrintRecord,
        // whereas the JSON form keeps the empty string.
        return {std::to_string(i), im->GetClassPackage(), im->GetClassName(), im->GetObjectName(),
                im->GetPackagePath()};
      },
      [&](int32_t i) {
        const TUTImportTableObjectData* im = p.GetImport(i);
        Json o = Json::Object();
        o.Set("index", i);
        o.Set("classPackage", im->GetClassPackage());
        o.Set("class", im->GetClassName());
        o.Set("name", im->GetObjectName());
        o.Set("package", im->GetPackagePath());
        return o;
      });
}

void Exports(const TUTPackage& p, bool json) {
  Table(
      p, json, "exports", p.ExportCount(),
      [&](int32_t i) -> std::vector<std::string> {
        const TUTExportTableObjectData* e = p.GetExport(i);
        // The first column is the number ResolveExport accepts after "#", so a line of this table
        // can be used to name an object for props or mesh. The class goes through ExportClassName,
        // which gives "Class" where the entry has a class reference of 0.
        return {std::to_string(i),
                ExportClassName(*e),
                e->GetObjectName(),
                e->GetPackagePath(),
                Hex32(static_cast<uint32_t>(e->ObjectFlags)),
                std::to_string(e->SerialSize),
                std::to_string(e->SerialOffset)};
      },
      [&](int32_t i) {
        const TUTExportTableObjectData* e = p.GetExport(i);
        Json o = Json::Object();
        o.Set("index", i);
        o.Set("class", ExportClassName(*e));
        o.Set("name", e->GetObjectName());
        o.Set("group", e->GetPackagePath());
        // The cast keeps a set top bit from turning into a negative number, and matches the value
        // Hex32 prints in the record form.
        o.Set("flags", static_cast<uint32_t>(e->ObjectFlags));
        o.Set("size", e->SerialSize);
        o.Set("offset", e->SerialOffset);
        return o;
      });
}

}  // namespace

int RunPackage(const std::vector<std::string>& args) {
  if (args.empty())
    throw UsageError(
        "package needs a subcommand (info, names, imports, exports, props, mesh, textures)");
  const std::string& sub = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // These three verbs take other arguments and parse them on their own, so they get the list
  // without the subcommand and leave before the checks below.
  if (sub == "mesh") return RunPackageMesh(rest);
  if (sub == "textures") return RunPackageTextures(rest);
  if (sub == "props") return RunPackageProps(rest);
  // An unknown subcommand is refused before its arguments are looked at or a file is opened.
  if (sub != "info" && sub != "names" && sub != "imports" && sub != "exports")
    throw UsageError("unknown package subcommand \"" + sub + "\"");
  const PackageArgs parsed = ParsePackageArgs(rest);
  RequirePositionals(parsed, 1, sub, "usage: package " + sub + " FILE [--json]");

  // Comes before the first GetInstance call, since info relies on the instances being of the
  // registered texture classes.
  RegisterReaderClasses();
  std::unique_ptr<TUTPackage> package = OpenPackageOrReport(parsed.Positional[0]);
  // The reason has already been printed, so only the exit code is left to return.
  if (!package) return kExitFailure;
  // One of these four runs, because every other subcommand has returned or thrown above.
  if (sub == "info") Info(*package, parsed.Json);
  if (sub == "names") Names(*package, parsed.Json);
  if (sub == "imports") Imports(*package, parsed.Json);
  if (sub == "exports") Exports(*package, parsed.Json);
  return kExitOk;
}

}  // namespace korvane::cli
