// "korvane-cli package mesh FILE OBJECT" (the counts of a mesh as "Key: value" lines, then
// tab-separated texture slot and sequence records) and "korvane-cli package textures FILE DIR"
// (the first mip level of every texture as DIR/<object path>.png, one line per file).
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "image/image_io.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

// Package messages may carry the original "\r\n" line breaks.
std::string OneMessage(std::string text) {
  for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
  return text;
}

void PrintError(const std::string& text) {
  std::fprintf(stderr, "korvane-cli: %s\n", OneMessage(text).c_str());
}

// A failure to open the package; its message names the file unless it is the bare
// "not an Unreal package".
void PrintOpenError(const std::string& file, const std::string& message) {
  PrintError(message.find(file) != std::string::npos ? message : file + ": " + message);
}

// The package, or none after the failure has been reported.
std::unique_ptr<TUTPackage> OpenPackage(const std::string& file) {
  try {
    return std::make_unique<TUTPackage>(file);
  } catch (const std::exception& e) {
    PrintOpenError(file, e.what());
    return nullptr;
  }
}

// Shortest text that reads back as the same float, "." always.
std::string FloatText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ExportPath(const TUTExportTableObjectData& entry) {
  std::string group = entry.GetPackagePath();
  return group.empty() ? entry.GetObjectName() : group + "." + entry.GetObjectName();
}

bool IsMeshClass(const std::string& className) {
  for (const char* name : {"mesh", "lodmesh", "skeletalmesh", "vertmesh"})
    if (SameText(className, name)) return true;
  return false;
}

// The export named by its object name or its dotted path in the file; meshes first.
int32_t FindMeshExport(const TUTPackage& package, const std::string& object, bool& otherClass) {
  otherClass = false;
  int32_t fallback = -1;
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    const TUTExportTableObjectData& entry = *package.GetExport(i);
    if (!SameText(entry.GetObjectName(), object) && !SameText(ExportPath(entry), object)) continue;
    if (IsMeshClass(entry.GetClassName())) return i;
    if (fallback < 0) fallback = i;
  }
  otherClass = fallback >= 0;
  return fallback;
}

std::string Field(const std::string& text) {
  return text.empty() ? std::string("-") : text;
}

void Line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void Count(const char* key, int32_t value) {
  Line(std::string(key) + ": " + std::to_string(value));
}

// The counts as "Key: value" lines, then one tab-separated record per texture slot and per
// animation sequence.
void PrintMesh(const TUTPackage& package, const TUTObjectClassMesh& mesh,
               const std::string& className) {
  auto* lod = dynamic_cast<const TUTObjectClassLodMesh*>(&mesh);
  auto* skeletal = dynamic_cast<const TUTObjectClassSkeletalMesh*>(&mesh);
  Line("Class: " + className);
  Count("Vertices", mesh.VertexCount());
  Count("FrameVertices", mesh.FrameVertexCount);
  Count("Frames", mesh.GetFrameCount());
  Count("SpecialVertices", lod ? lod->SpecialVertexCount : 0);
  Count("Points", skeletal ? skeletal->PointCount() : 0);
  Count("Triangles", mesh.TriangleCount());
  Count("Faces", lod ? lod->FaceCount() : 0);
  Count("Wedges", lod ? lod->WedgeCount() : 0);
  Count("Materials", lod ? lod->MaterialCount() : 0);
  Count("Textures", mesh.TextureCount());
  Count("Sequences", mesh.AnimSequenceCount());
  for (int32_t i = 0; i < mesh.TextureCount(); ++i) {
    const int32_t ref = mesh.GetTexture(i);
    Line("Texture\t" + std::to_string(i) + "\t" +
         (ref == 0 ? std::string("None") : Field(package.GetObjectPath(ref))));
  }
  for (int32_t i = 0; i < mesh.AnimSequenceCount(); ++i) {
    const TUT_Struct_AnimSeq seq = mesh.GetAnimSequence(i);
    Line("Sequence\t" + Field(package.GetName(seq.Name)) + "\t" + std::to_string(seq.StartFrame) +
         "\t" + std::to_string(seq.NumFrames) + "\t" + FloatText(seq.Rate));
  }
}

// A package name (code page 1252) as one safe UTF-8 file name component: path separators
// and control characters become "_", so no name can reach outside the chosen folder.
std::string FileNameFromObjectPath(const std::string& path) {
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
      out += '_';
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const char32_t u = c < 0xA0 ? kHigh[c - 0x80] : c;
    if (u < 0xA0) {  // the five undefined bytes stay C1 controls: not in a file name
      out += '_';
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace

int RunPackageMesh(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("package mesh needs FILE and OBJECT");
  const std::string& file = args[0];
  const std::string& object = args[1];
  RegisterReaderClasses();
  std::unique_ptr<TUTPackage> opened = OpenPackage(file);
  if (!opened) return kExitFailure;
  TUTPackage& package = *opened;
  try {
    bool otherClass = false;
    const int32_t index = FindMeshExport(package, object, otherClass);
    if (index < 0) {
      PrintError(file + " has no export named \"" + object + "\"");
      return kExitFailure;
    }
    TUTExportTableObjectData& entry = *package.GetExport(index);
    const std::string className = entry.GetClassName();
    auto* mesh = dynamic_cast<TUTObjectClassMesh*>(entry.GetInstance());
    if (otherClass || !mesh) {
      PrintError(file + ": \"" + ExportPath(entry) + "\" is a " +
                 (className.empty() ? std::string("Class") : className) +
                 (IsMeshClass(className) ? " without vertex data" : ", not a mesh"));
      return kExitFailure;
    }
    try {
      mesh->ReadObject(true);
    } catch (...) {
      mesh->ReleaseObject();
      throw;
    }
    PrintMesh(package, *mesh, className);
    mesh->ReleaseObject();
    return kExitOk;
  } catch (const std::exception& e) {
    PrintError(file + ": " + object + ": " + e.what());
    return kExitFailure;
  }
}

int RunPackageTextures(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool hires = false;
  for (const std::string& a : args) {
    if (a == "--hires")
      hires = true;
    else if (a.size() > 1 && a[0] == '-')
      throw UsageError("unknown option \"" + a + "\"");
    else
      positional.push_back(a);
  }
  if (positional.size() != 2) throw UsageError("package textures needs FILE and DIR");
  const std::string& file = positional[0];
  const std::filesystem::path dir(positional[1]);
  RegisterReaderClasses();
  int result = kExitOk;
  std::unique_ptr<TUTPackage> opened = OpenPackage(file);
  if (!opened) return kExitFailure;
  TUTPackage& package = *opened;
  try {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
      PrintError("cannot create the folder " + dir.string() + (ec ? ": " + ec.message() : ""));
      return kExitFailure;
    }
    std::set<std::string> written;
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData& entry = *package.GetExport(i);
      auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry.GetInstance());
      if (!texture) continue;
      const std::string path = ExportPath(entry);
      try {
        texture->ReadObject(true);
        // --hires: the largest level of the compressed chain where there is one.
        const bool compressed = hires && texture->HasComp && texture->CompressedMipCount() > 0;
        const UTMipLevel* level = compressed               ? texture->GetCompressedMipLevel(0)
                                  : texture->MipCount() > 0 ? texture->GetMipLevel(0)
                                                            : nullptr;
        if (!level) {
          PrintError(path + ": skipped, the texture holds no mip levels");
        } else if (!level->Decoded) {
          PrintError(path + ": skipped, " +
                     (level->DataSize == 0
                          ? std::string("its first mip level holds no pixels")
                          : "pixel format " + std::to_string(level->Format) + " is not decoded"));
        } else {
          const std::string name = FileNameFromObjectPath(path) + ".png";
          if (!written.insert(name).second) {
            PrintError(path + ": skipped, " + name + " was already written for another texture");
            result = kExitFailure;
          } else {
            WriteImageFile((dir / name).string(), compressed ? *texture->GetCompressedMip(0) : *texture->GetMip(0));
            Line(name + "\t" + std::to_string(level->Width) + "x" + std::to_string(level->Height) +
                 "\t" + UTTextureFormatName(level->Format));
          }
        }
      } catch (const std::exception& e) {
        PrintError(path + ": " + e.what());
        result = kExitFailure;
      }
      texture->ReleaseObject();
    }
    package.CloseStream();
  } catch (const std::exception& e) {
    PrintError(file + ": " + e.what());
    return kExitFailure;
  }
  return result;
}

}  // namespace korvane::cli
