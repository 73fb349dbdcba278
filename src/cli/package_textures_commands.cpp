// "korvane-cli package textures FILE DIR [--hires]": the first mip level of every texture (with
// --hires the largest level of its compressed chain, where there is one) as
// DIR/<object path>.png, one "file<TAB>WxH<TAB>format" record per picture written (or one JSON
// document). Index 0 of a masked texture is written transparent, as the game shows it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/package_cli.h"
#include "image/image_io.h"
#include "platform/files.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_decode.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane::cli {

namespace {

// The polygon flag of masked surfaces (texture PolyFlags, mesh triangles and materials).
constexpr int32_t kPolyFlagMasked = 0x2;

// An object path as one safe UTF-8 file name component: path separators and control
// characters become "_", so no name can reach outside the chosen folder.
std::string FileNameFromObjectPath(const std::string& path) {
  std::string out;
  // Read as unsigned so that bytes from 0x80 up do not turn negative and fall under the control
  // character test.
  for (unsigned char c : path) {
    // These five byte values have no character in Windows-1252, so they cannot be converted to
    // UTF-8.
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    // Dots are kept, so "Group.Skin" stays as it is. Different paths can end up the same, as "A/B"
    // and "A\B" both become "A_B", which is why the caller keeps a set of the names used.
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || undefined)
      out += '_';
    else
      out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
  }
  return out;
}

// Export indices of textures a mesh of this package draws masked.
std::set<int32_t> TexturesMaskedByMeshes(TUTPackage& package) {
  std::set<int32_t> masked;
  auto mark = [&](const TUTObjectClassMesh& mesh, int32_t flags, int32_t slot) {
    // The slot comes from the mesh data and may lie outside the texture list, so it is checked
    // before it is used.
    if (!(flags & kPolyFlagMasked) || slot < 0 || slot >= mesh.TextureCount()) return;
    const int32_t ref = mesh.GetTexture(slot);
    // Positive references are exports counted from 1, so reference 5 is export index 4. Zero is an
    // empty slot and negative ones are imports, which are not written from this package.
    if (ref > 0) masked.insert(ref - 1);
  };
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    auto* mesh = dynamic_cast<TUTObjectClassMesh*>(package.GetExport(i)->GetInstance());
    if (!mesh) continue;
    try {
      mesh->ReadObject(true);
      // Both triangles and, for meshes that have them, materials carry flags and a texture slot.
      // One masked use from either place is enough to mark the texture.
      for (int32_t t = 0; t < mesh->TriangleCount(); ++t)
        mark(*mesh, mesh->GetTriangle(t).PolyFlags, mesh->GetTriangle(t).TextureIndex);
      if (auto* lod = dynamic_cast<TUTObjectClassLodMesh*>(mesh))
        for (int32_t m = 0; m < lod->MaterialCount(); ++m)
          mark(*mesh, lod->GetMaterial(m).Flags, lod->GetMaterial(m).TextureIndex);
    } catch (const std::exception&) {
      // A damaged mesh marks nothing; "package mesh" reports it.
    }
    mesh->ReleaseObject();
  }
  return masked;
}

// Any one of the three sources is enough. PolyFlags is a bit set, so 6 counts as masked (6 & 2 is
// 2) and 4 does not. The texture must have been read first, or its properties are not there to
// ask.
bool IsMasked(const TUTObjectClassTexture& texture, bool maskedByMesh) {
  const TUTPropertyList& props = texture.Properties;
  return maskedByMesh || props.GetPropertyValue("bMasked", false).AsBoolean() ||
         (props.GetPropertyValueOrZero("PolyFlags").AsInteger() & kPolyFlagMasked);
}

std::string Size(const UTMipLevel& level) {
  return std::to_string(level.Width) + "x" + std::to_string(level.Height);
}

}  // namespace

int RunPackageTextures(const std::vector<std::string>& args) {
  PackageArgs parsed = ParsePackageArgs(args);
  const size_t before = parsed.Positional.size();
  std::erase(parsed.Positional, std::string("--hires"));
  const bool hires = parsed.Positional.size() != before;
  RequirePositionals(parsed, 2, "textures", "package textures needs FILE and DIR");
  const std::string& file = parsed.Positional[0];
  const std::filesystem::path dir(parsed.Positional[1]);
  RegisterReaderClasses();
  int result = kExitOk;
  std::unique_ptr<TUTPackage> opened = OpenPackageOrReport(file);
  if (!opened) return kExitFailure;
  TUTPackage& package = *opened;
  Json doc = Json::Object();
  doc.Set("file", Json::Utf8(file));
  doc.Set("folder", Json::Utf8(dir.string()));
  Json& written = doc.Set("textures", Json::Array());
  Json& skipped = doc.Set("skipped", Json::Array());
  // Skipped and failed textures: the message on standard error, and a record in the document.
  auto skip = [&](int32_t index, const std::string& path, const std::string& why, bool failed) {
    PrintError(path + ": " + why);
    Json& s = skipped.Push(Json::Object());
    s.Set("index", index);
    s.Set("path", path);
    s.Set("reason", why);
    s.Set("error", failed);
    if (failed) result = kExitFailure;
  };
  try {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
      PrintError("cannot create the folder " + dir.string() + (ec ? ": " + ec.message() : ""));
      return kExitFailure;
    }
    std::set<std::string> names;
    // The pictures are made durable together once the last is written.
    files::DurableWrites writes;
    package.OpenStream();
    const std::set<int32_t> maskedByMeshes = TexturesMaskedByMeshes(package);
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData& entry = *package.GetExport(i);
      auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry.GetInstance());
      if (!texture) continue;
      const std::string path = ExportPath(entry);
      try {
        texture->ReadObject(true);
        const bool compressed = hires && texture->HasComp && texture->CompressedMipCount() > 0;
        const UTMipLevel* level = compressed                ? texture->GetCompressedMipLevel(0)
                                  : texture->MipCount() > 0 ? texture->GetMipLevel(0)
                                                            : nullptr;
        if (!level) {
          skip(i, path, "skipped, the texture holds no mip levels", false);
        } else if (level->DataSize == 0) {
          skip(i, path, "skipped, its first mip level (" + Size(*level) + ") has no pixel data",
               false);
        } else if (!level->Decoded) {
          skip(i, path,
               "not written, pixel format " + std::to_string(level->Format) + " is not decoded",
               true);
        } else {
          const std::string name = FileNameFromObjectPath(path) + ".png";
          if (!names.insert(name).second) {
            skip(i, path, "skipped, " + name + " was already written for another texture", true);
          } else {
            // A compressed level decodes to 24 bits; its holes are its alpha, written as
            // index 0 as the palettized levels of a masked texture are.
            const Bitmap withHoles =
                compressed ? PictureWithHoles(*texture->GetCompressedMip(0), level->Alpha)
                           : Bitmap();
            const Bitmap& bitmap = compressed ? withHoles : *texture->GetMip(0);
            const bool masked =
                bitmap.IsPaletted() &&
                (compressed ? !level->Alpha.empty() : IsMasked(*texture, maskedByMeshes.count(i)));
            writes.Write((dir / name).string(),
                         masked ? EncodePngWithTransparentIndex(bitmap, 0) : EncodePng(bitmap));
            const std::string format = UTTextureFormatName(level->Format);
            if (!parsed.Json) PrintRecord({name, Size(*level), format});
            Json& w = written.Push(Json::Object());
            w.Set("index", i);
            w.Set("path", path);
            w.Set("file", name);
            w.Set("width", level->Width);
            w.Set("height", level->Height);
            w.Set("format", format);
            w.Set("masked", masked);
          }
        }
      } catch (const std::exception& e) {
        skip(i, path, e.what(), true);
      }
      texture->ReleaseObject();
    }
    package.CloseStream();
    writes.Sync();
  } catch (const std::exception& e) {
    PrintError(file + ": " + e.what());
    return kExitFailure;
  }
  if (parsed.Json) PrintJson(doc);
  return result;
}

}  // namespace korvane::cli
