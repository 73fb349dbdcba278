#include "modelcompiler/model_extension_writer.h"

#include <algorithm>

#include "image/image_io.h"
#include "modelcompiler/wire_drawing.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

void Say(const StatusFn& status, const std::string& text) {
  if (status) status(text);
}

std::string ResolveModelFolder(const std::string& programFolder) {
  std::string program = files::IncludeTrailingSeparator(files::ToNativeSeparators(programFolder));
  // An existing folder spelled in another letter case is the one the catalogue scans.
  if (files::DirectoryExists(program)) {
    auto existing = files::ResolveInFolder(program, "CustomModels");
    if (existing && files::DirectoryExists(*existing))
      return files::IncludeTrailingSeparator(*existing);
  }
  std::string folder = ModelFolder(programFolder);
  files::CreateDirectories(folder);
  return folder;
}

// Values come from package properties and model files: a line break inside one would add keys
// or sections of its own, so control characters become blanks.
std::string Value(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

void AddFormatLines(std::vector<std::string>& lines, const std::string& section) {
  lines.push_back("FormatNoTeamNoFace=%SKIN%" + section);
  lines.push_back("FormatNoTeamFace=%SKIN%" + section + "%FACE%");
  lines.push_back("FormatTeamNoFace=%SKIN%" + section + "T_%TEAM%");
  lines.push_back("FormatTeamFace=%SKIN%" + section + "T_%TEAM%%FACE%");
}

}  // namespace

std::string ModelExtensionBaseName(std::string_view basePath) {
  std::string name = files::ExtractFileName(basePath);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (name.empty() || name == "." || name == ".." || control)
    throw ModelGenerationError("The model has no usable name to write its files under (\"" +
                               std::string(basePath) + "\").");
  return name;
}

std::vector<std::string> ModelExtensionLines(const TObjeto3D& mesh,
                                             const ModelExtensionRequest& request) {
  const std::string base = ModelExtensionBaseName(request.BasePath);
  const bool package = request.SourceKind == kSourceGamePackage;
  const AdvancedModelSupportInfo& ams = request.Ams;
  std::vector<std::string> lines = {"[Model]", "FormatVersion=2", "Name=" + Value(request.Name),
                                    "Prefix=" + base};
  if (request.WithMeshFile) lines.push_back("3DFile=" + base + ".kvrm");
  if (package) {
    lines.push_back("Game=UnrealTournament");
    lines.push_back("Mesh=" + Value(request.MeshPackage) + "." + Value(request.MeshName));
    if (request.MirrorX) lines.push_back("MirrorX=Yes");
  }
  const char* scale = package ? "1.5" : "1.0";
  for (const char* axis : {"X", "Y", "Z"})
    lines.push_back(std::string("Scale") + axis + "=" + scale);

  float minimum[3] = {2147483648.0f, 2147483648.0f, 2147483648.0f};
  float maximum[3] = {-2147483648.0f, -2147483648.0f, -2147483648.0f};
  if (!mesh.Frames().empty()) {
    for (const TVertex& v : mesh.Frames()[0]) {
      const float c[3] = {v.X, v.Y, v.Z};
      for (int a = 0; a < 3; ++a) {
        minimum[a] = std::min(minimum[a], c[a]);
        maximum[a] = std::max(maximum[a], c[a]);
      }
    }
  }
  const char* offsetKeys[3] = {"OffsetX=%1.3f", "OffsetY=%1.3f", "OffsetZ=%1.3f"};
  for (int a = 0; a < 3; ++a) {
    double centre = (static_cast<double>(minimum[a]) + static_cast<double>(maximum[a])) / 2;
    lines.push_back(FormatLocale(offsetKeys[a], {-centre}));
  }
  const bool tilted =
      request.SourceKind == kSource3DStudio || request.SourceKind == kSourceUnreal3D;
  lines.push_back(tilted ? "Pitch=90" : "Pitch=0");
  lines.push_back("Roll=0");
  lines.push_back("Turn=0");
  if (ams.AMS) lines.push_back("AMS=Yes");

  const auto& materials = mesh.Materials();
  for (size_t i = 0; i < materials.size(); ++i) {
    const int kind = materials[i].Value & 0xF;
    if (materials[i].Name.empty() || kind == kMaterialWeapon) continue;
    const int32_t index = static_cast<int32_t>(i);
    lines.push_back("");
    lines.push_back("[Section" + std::to_string(i + 1) + "]");
    lines.push_back("Name=" + Value(UpperCase(materials[i].Name)));
    if (ams.AMS) {
      // The skin-info class describes the first four slots only.
      if (i < 4) {
        if (ams.ChangesWithFace[i]) lines.push_back("Face=Yes");
        if (ams.ChangesWithTeam[i]) lines.push_back("Team=Yes");
      }
      if (ams.OldTextureNames == 0) AddFormatLines(lines, "%SECTION0%");
    } else if (request.FaceSkin < 0) {
      lines.push_back("Face=Yes");
      lines.push_back("Team=Yes");
      if (!request.TeamSkin.empty())
        lines.push_back("FormatTeamNoFace=" + Value(request.TeamSkin) + "%TEAM%");
    } else {
      if (request.FaceSkin == index) lines.push_back("Face=Yes");
      if (request.TeamSkin1 == index || request.TeamSkin2 == index) {
        lines.push_back("Team=Yes");
        if (!request.TeamSkin.empty())
          lines.push_back("FormatTeamNoFace=" + Value(request.TeamSkin) + "%TEAM%");
      }
    }
    switch (kind) {
      case kMaterialMasked:
        lines.push_back("Masked=Yes");
        break;
      case kMaterialTranslucent:
        lines.push_back("Translucent=Yes");
        break;
      case kMaterialModulated:
        lines.push_back("Modulated=Yes");
        break;
      case kMaterialTwoSided:
        lines.push_back("TwoSided=Yes");
        break;
      default:
        break;
    }
  }
  if (materials.size() < 5) {
    lines.push_back("");
    lines.push_back("[Section5]");
    lines.push_back("Name=Talk Texture");
    lines.push_back("Face=Yes");
    if (ams.AMS) lines.push_back("Team=Yes");
    lines.push_back("OneMipMap=Yes");
    lines.push_back("LODSetWorld=Yes");
    lines.push_back("TextureSize=64x64");
    lines.push_back("TalkTexture=Yes");
    if (ams.AMS) AddFormatLines(lines, Value(ams.TalkTextureID));
  }
  return lines;
}

GenerationResult GenerateModelExtension(const TObjeto3D& mesh, const ModelExtensionRequest& request,
                                        const std::string& programFolder, Dialogs& dialogs,
                                        const StatusFn& status) {
  const std::string base = ModelExtensionBaseName(request.BasePath);
  GenerationResult result;
  result.ModelFolder = ResolveModelFolder(programFolder);
  result.ExtensionFile = result.ModelFolder + base + ".kvre";
  if (request.UseCompression) result.ArchiveFile = result.ModelFolder + base + ".kvrez";
  std::vector<std::string> packList;
  std::vector<std::string> loose;

  Say(status, "Creating wire bitmap files");
  const auto& materials = mesh.Materials();
  for (size_t i = 0; i < materials.size() && i < kMaxModelMaterials; ++i) {
    if ((materials[i].Value & 0xF) == kMaterialWeapon) continue;
    Bitmap wire;
    if (DrawWireBitmap(mesh, static_cast<uint8_t>(i), wire) == 0) continue;
    wire.SetFormat(PixelFormat::Bits4);
    std::string path = result.ModelFolder + base + "Wire" + std::to_string(i + 1) + ".bmp";
    WriteImageFile(path, wire);
    loose.push_back(path);
    if (request.UseCompression) packList.push_back(path);
  }

  Say(status, "Creating model extension file");
  std::vector<std::string> lines = ModelExtensionLines(mesh, request);
  bool write = true;
  if (!request.UseCompression && files::FileExists(result.ExtensionFile))
    write = dialogs.MessageBox("The KVRE file already exists, overwrite?", "Warning",
                               MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes;
  if (write) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    files::AtomicWrite(result.ExtensionFile, text);
    result.ExtensionWritten = true;
    loose.push_back(result.ExtensionFile);
    if (request.UseCompression) packList.push_back(result.ExtensionFile);
  }

  if (request.UseCompression && !packList.empty()) {
    if (files::FileExists(result.ArchiveFile)) {
      for (const std::string& file : packList)
        zip::PutEntry(result.ArchiveFile, files::ExtractFileName(file), files::ReadFileBytes(file));
      for (const std::string& file : packList) files::DeleteFile(file);
    } else {
      zip::PackFiles(result.ArchiveFile, packList, true);
    }
    for (const std::string& file : packList)
      result.ArchiveEntries.push_back(files::ExtractFileName(file));
    result.Written.push_back(result.ArchiveFile);
  } else {
    result.Written = loose;
  }
  return result;
}

GenerationResult GenerateModelExtensionAndRebuild(const TObjeto3D& mesh,
                                                  const ModelExtensionRequest& request,
                                                  const std::string& programFolder,
                                                  Dialogs& dialogs, ModelCatalogue& catalogue,
                                                  TModelo& currentModel, bool updateMode,
                                                  const StatusFn& status) {
  GenerationResult result = GenerateModelExtension(mesh, request, programFolder, dialogs, status);
  Say(status, "Reloading models...");
  RebuildCatalogue(catalogue, currentModel, programFolder, updateMode);
  return result;
}

}  // namespace korvane
