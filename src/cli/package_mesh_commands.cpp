// "korvane-cli package mesh FILE OBJECT": the counts of a mesh as "Key: value" lines, then
// tab-separated texture slot and sequence records, or one JSON document.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/package_cli.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

// Goes by the class name alone. RunPackageMesh uses it to prefer a mesh among exports of one name
// and to word the error for an export that gives no mesh data.
bool IsMeshClass(const std::string& className) {
  for (const char* name : {"mesh", "lodmesh", "skeletalmesh", "vertmesh"})
    if (SameText(className, name)) return true;
  return false;
}

// "6 entries over frames of 5 vertices, applied", or why it was not.
std::string RemapText(const TUTObjectClassLodMesh& lod) {
  if (!lod.Remap.Applied) return lod.Remap.Note;
  return "applied (" + std::to_string(lod.VertexRemap.size()) + " entries, previous frames of " +
         std::to_string(lod.OldFrameVerts) + " vertices)";
}

// Reference 0 is a slot without a texture. The JSON output tests for it separately and writes null
// instead of the word.
std::string TextureText(const TUTPackage& package, int32_t ref) {
  return ref == 0 ? std::string("None") : package.GetObjectPath(ref);
}

// Prints a mesh whose data the caller has already read and still holds; nothing is loaded or
// released here.
void PrintMesh(const TUTPackage& package, const TUTObjectClassMesh& mesh, int32_t index,
               bool json) {
  const TUTExportTableObjectData& entry = *package.GetExport(index);
  const std::string className = ExportClassName(entry);
  // Either cast gives null when the mesh is not of that kind. The counts that depend on it are
  // then 0, so every mesh shows the same keys.
  auto* lod = dynamic_cast<const TUTObjectClassLodMesh*>(&mesh);
  auto* skeletal = dynamic_cast<const TUTObjectClassSkeletalMesh*>(&mesh);
  // One table serves both outputs, so text and JSON agree on keys, values and order.
  const std::pair<const char*, int32_t> counts[] = {
      {"Vertices", mesh.VertexCount()},
      {"FrameVertices", mesh.FrameVertexCount},
      {"Frames", mesh.GetFrameCount()},
      {"SpecialVertices", lod ? lod->SpecialVertexCount : 0},
      {"Points", skeletal ? skeletal->PointCount() : 0},
      {"Triangles", mesh.TriangleCount()},
      {"Faces", lod ? lod->FaceCount() : 0},
      {"Wedges", lod ? lod->WedgeCount() : 0},
      {"Materials", lod ? lod->MaterialCount() : 0},
      {"Textures", mesh.TextureCount()},
      {"Sequences", mesh.AnimSequenceCount()}};
  if (!json) {
    PrintRecord({"Class: " + className});
    for (const auto& [key, value] : counts)
      PrintLine(std::string(key) + ": " + std::to_string(value));
    // The text output leaves the line out when there is no remap table, while the JSON output
    // keeps the key with a null.
    if (lod && !lod->VertexRemap.empty()) PrintLine("Remap: " + RemapText(*lod));
    for (int32_t i = 0; i < mesh.TextureCount(); ++i)
      PrintRecord({"Texture", std::to_string(i), TextureText(package, mesh.GetTexture(i))});
    for (int32_t i = 0; i < mesh.AnimSequenceCount(); ++i) {
      const TUT_Struct_AnimSeq seq = mesh.GetAnimSequence(i);
      // The sequence holds its name as a reference into the package's names, so it has to be
      // looked up there. FormatShortest writes the rate as text for the record.
      PrintRecord({"Sequence", package.GetName(seq.Name), std::to_string(seq.StartFrame),
                   std::to_string(seq.NumFrames), FormatShortest(seq.Rate)});
    }
    return;
  }
  Json doc = Json::Object();
  doc.Set("file", Json::Utf8(package.FileName()));
  // Set and Push return a reference to the value just stored. Each object or array is filled
  // completely before the next key is added to doc; keep that order when adding keys.
  Json& object = doc.Set("object", Json::Object());
  object.Set("index", index);
  object.Set("class", className);
  object.Set("path", package.GetFullObjectPath(index + 1));
  Json& numbers = doc.Set("counts", Json::Object());
  for (const auto& [key, value] : counts) {
    std::string name = key;
    // Turns the text key into the JSON one: "FrameVertices" becomes "frameVertices". It relies on
    // each key in the table starting with a capital from A to Z.
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    numbers.Set(name, value);
  }
  Json& textures = doc.Set("textures", Json::Array());
  for (int32_t i = 0; i < mesh.TextureCount(); ++i) {
    Json& slot = textures.Push(Json::Object());
    slot.Set("slot", i);
    const int32_t ref = mesh.GetTexture(i);
    // An empty slot is still pushed, with null as its texture, so the position in the array stays
    // equal to the slot number.
    slot.Set("texture", ref == 0 ? Json() : Json(TextureText(package, ref)));
  }
  Json& sequences = doc.Set("sequences", Json::Array());
  for (int32_t i = 0; i < mesh.AnimSequenceCount(); ++i) {
    const TUT_Struct_AnimSeq seq = mesh.GetAnimSequence(i);
    Json& s = sequences.Push(Json::Object());
    s.Set("name", package.GetName(seq.Name));
    s.Set("start", seq.StartFrame);
    s.Set("frames", seq.NumFrames);
    s.Set("rate", seq.Rate);
  }
  // Last, as docs/package-json.md lists the keys.
  if (lod && !lod->VertexRemap.empty()) {
    Json& remap = doc.Set("remap", Json::Object());
    remap.Set("entries", static_cast<int64_t>(lod->VertexRemap.size()));
    remap.Set("previousFrameVertices", lod->OldFrameVerts);
    remap.Set("applied", lod->Remap.Applied);
    // The note holds the reason a remap was not applied, so it is null for one that was.
    remap.Set("note", lod->Remap.Applied ? Json() : Json(lod->Remap.Note));
  } else {
    doc.Set("remap", Json());
  }
  PrintJson(doc);
}

}  // namespace

// Resolves the object, reads it, prints it and releases it, in that order. Usage errors leave as
// exceptions; failures after the package is opened are printed with the file and the object in
// front.
int RunPackageMesh(const std::vector<std::string>& args) {
  const PackageArgs parsed = ParsePackageArgs(args);
  RequirePositionals(parsed, 2, "mesh", "package mesh needs FILE and OBJECT");
  const std::string& file = parsed.Positional[0];
  const std::string& object = parsed.Positional[1];
  // Done before any instance is asked for, since the cast to a mesh below depends on the class of
  // the object GetInstance gives.
  RegisterReaderClasses();
  std::unique_ptr<TUTPackage> opened = OpenPackageOrReport(file);
  // The reason has already been printed, here and for a negative index below, so no second message
  // follows.
  if (!opened) return kExitFailure;
  TUTPackage& package = *opened;
  try {
    // A mesh and a class may share a name: the mesh is meant.
    const int32_t index = ResolveExport(package, object, [](const TUTExportTableObjectData& e) {
      return IsMeshClass(e.GetClassName());
    });
    if (index < 0) return kExitFailure;
    TUTExportTableObjectData& entry = *package.GetExport(index);
    const std::string className = ExportClassName(entry);
    // The cast tests the object itself, not its class name, and gives null for anything that has
    // no mesh data to read.
    auto* mesh = dynamic_cast<TUTObjectClassMesh*>(entry.GetInstance());
    if (!mesh) {
      // The class name may still be one of the mesh classes although the instance is not a mesh
      // object; the message then speaks of missing vertex data instead of denying that it is a
      // mesh.
      PrintError(file + ": \"" + ExportPath(entry) + "\" is a " + className +
                 (IsMeshClass(className) ? " without vertex data" : ", not a mesh"));
      return kExitFailure;
    }
    try {
      mesh->ReadObject(true);
    } catch (...) {
      // Drops what a failed read had loaded so far, then passes the exception to the outer
      // handler, which prints it.
      mesh->ReleaseObject();
      throw;
    }
    PrintMesh(package, *mesh, index, parsed.Json);
    // Comes after printing, because PrintMesh takes its counts, textures and sequences from the
    // loaded data.
    mesh->ReleaseObject();
    return kExitOk;
  } catch (const std::exception& e) {
    PrintError(file + ": " + object + ": " + e.what());
    return kExitFailure;
  }
}

}  // namespace korvane::cli
