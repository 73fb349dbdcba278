/*
 * Turns a mesh and a ModelExtensionRequest into wire bitmaps, the model extension text and, when
 * asked, a mesh file, and stores them loose or in one archive. GenerateModelExtension drives the
 * work: it settles base name and folder, builds the outputs in memory, asks before replacing an
 * earlier extension and only then writes. ModelExtensionLines composes the text, taking scale and
 * angles from PlacementFor and offsets from FitView or from the middle of the first frame. Bitmaps
 * and sections are both numbered by material position plus one, and the two numberings must stay
 * in step. LooseFiles undoes a loose write that fails halfway.
 */
#include "modelcompiler/model_extension_writer.h"

#include <algorithm>
#include <optional>
#include <set>

#include "image/image_io.h"
#include "modelcompiler/wire_drawing.h"
#include "models/catalogue.h"
#include "models/mesh_file.h"
#include "models/model_extension_file.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

void Say(const StatusFn& status, const std::string& text) {
  if (status) status(text);
}

// Callers append file names straight to the result, so it has to end in a separator.
std::string ResolveModelFolder(const std::string& programFolder) {
  std::string program = files::IncludeTrailingSeparator(files::ToNativeSeparators(programFolder));
  // An existing folder spelled in another letter case is the one the catalogue scans.
  if (files::DirectoryExists(program)) {
    auto existing = files::ResolveInFolder(program, "CustomModels");
    if (existing && files::DirectoryExists(*existing))
      return files::IncludeTrailingSeparator(*existing);
  }
  // Reached when the program folder or its model folder is not there yet; the folder is created so
  // that later writes have a place to go.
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
  // Only the last dot counts: "boy.v2.3ds" gives "boy.v2", while ".3ds" leaves an empty name and
  // is refused below. A mesh name without a dot is kept whole.
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // The base name goes unfiltered into the Prefix and 3DFile lines, so a control character is
  // refused here instead of being blanked as Value() does.
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (name.empty() || name == "." || name == ".." || control)
    throw ModelGenerationError("The model has no usable name to write its files under (\"" +
                               std::string(basePath) + "\").");
  return name;
}

ModelPlacement PlacementFor(const ModelExtensionRequest& request) {
  if (request.Pose) return GameMeshPlacement(*request.Pose, request.MirrorX);
  ModelPlacement placement;
  const bool package = request.SourceKind == kSourceGamePackage;
  const float scale = package ? 1.5f : 1.0f;
  placement.Scale = {scale, scale, scale};
  // Unreal 3D and 3D Studio files are stored Z up: standing them up shows them facing the
  // viewer with their sides right.
  if (request.SourceKind == kSource3DStudio || request.SourceKind == kSourceUnreal3D)
    placement.Pitch = 90;
  placement.MirrorX = package && request.MirrorX;
  return placement;
}

std::vector<std::string> ModelExtensionLines(const TObjeto3D& mesh,
                                             const ModelExtensionRequest& request) {
  const std::string base = ModelExtensionBaseName(request.BasePath);
  const bool package = request.SourceKind == kSourceGamePackage;
  const AdvancedModelSupportInfo& ams = request.Ams;
  std::vector<std::string> lines = {"[Model]", "FormatVersion=2", "Name=" + Value(request.Name),
                                    "Prefix=" + base};
  if (request.WithMeshFile) lines.push_back("3DFile=" + base + ".kvrm");
  const ModelPlacement placement = PlacementFor(request);
  // False only for a game package without a pose, which gets a simple centring offset instead of a
  // fitted view.
  const bool placed = request.Pose || !package;
  if (package) {
    lines.push_back("Game=UnrealTournament");
    lines.push_back("Mesh=" + Value(request.MeshPackage) + "." + Value(request.MeshName));
    if (placement.MirrorX) lines.push_back("MirrorX=Yes");
    if (!request.SourceFolder.empty())
      lines.push_back(std::string(kSourceFolderKey) + "=" + Value(request.SourceFolder));
  }
  if (request.Pose) {
    const char* scaleKeys[3] = {"ScaleX=%1.4f", "ScaleY=%1.4f", "ScaleZ=%1.4f"};
    // Reads X, Y and Z as three consecutive floats, so their order and type in the scale struct
    // matter here; the offsets below are handled the same way.
    for (int a = 0; a < 3; ++a)
      lines.push_back(FormatLocale(scaleKeys[a], {double((&placement.Scale.X)[a])}));
  } else {
    // These texts repeat the numbers in PlacementFor. Change both together, or an external model
    // is fitted at one scale and written with another.
    const char* scale = package ? "1.5" : "1.0";
    for (const char* axis : {"X", "Y", "Z"})
      lines.push_back(std::string("Scale") + axis + "=" + scale);
  }

  // The pose shown when no animation plays.
  static const TFrame kNoFrame;
  // Falls back step by step: the current frame if its index is valid, else frame 0, else an empty
  // frame, so a mesh without frames still yields a complete text.
  const TFrame& rest = mesh.Frames().empty() ? kNoFrame
                       : mesh.CurrentFrame() < mesh.Frames().size()
                           ? mesh.Frames()[mesh.CurrentFrame()]
                           : mesh.Frames()[0];
  FittedView view;
  if (placed) {
    // The mesh given was filled with the user's mirror; the preview fills it with the
    // placement's.
    TFrame shown = rest;
    // Negating X is its own inverse, so one pass converts between the two mirror states in either
    // direction; when they agree the vertices stay as they are.
    if (placement.MirrorX != request.MirrorX)
      for (TVertex& v : shown) v.X = -v.X;
    // The vertices now carry the placement's mirror, so the flag is cleared in the copy handed to
    // FitView to keep it from counting twice. The MirrorX line above still uses the real
    // placement.
    ModelPlacement unmirrored = placement;
    unmirrored.MirrorX = false;
    view = FitView(shown, unmirrored);
  } else {
    // Start values lie beyond ordinary coordinates so the first vertex replaces both. With no
    // vertices they cancel out and the offset becomes zero.
    float minimum[3] = {2147483648.0f, 2147483648.0f, 2147483648.0f};
    float maximum[3] = {-2147483648.0f, -2147483648.0f, -2147483648.0f};
    for (const TVertex& v : mesh.Frames().empty() ? kNoFrame : mesh.Frames()[0]) {
      const float c[3] = {v.X, v.Y, v.Z};
      for (int a = 0; a < 3; ++a) {
        minimum[a] = std::min(minimum[a], c[a]);
        maximum[a] = std::max(maximum[a], c[a]);
      }
    }
    // The offset is the negated middle of the bounding box: X from -10 to 30 gives -(−10 + 30) / 2
    // = -10, which moves the centre to the origin. The sum is taken in double so that adding two
    // floats loses less precision.
    for (int a = 0; a < 3; ++a)
      (&view.Offset.X)[a] = static_cast<float>(
          -(static_cast<double>(minimum[a]) + static_cast<double>(maximum[a])) / 2);
  }
  const char* offsetKeys[3] = {"OffsetX=%1.3f", "OffsetY=%1.3f", "OffsetZ=%1.3f"};
  for (int a = 0; a < 3; ++a) {
    const double offset = (&view.Offset.X)[a];
    // Negative zero compares equal to 0 and is replaced by plain zero, so a centred mesh does not
    // get "-0.000".
    lines.push_back(FormatLocale(offsetKeys[a], {offset == 0 ? 0.0 : offset}));
  }
  auto angle = [](const char* key, float value) {
    return std::string(key) + "=" +
           FormatGeneral(value == 0 ? 0.0f : value, LocaleDecimalSeparator());
  };
  lines.push_back(angle("Pitch", placement.Pitch));
  lines.push_back(angle("Roll", placement.Roll));
  lines.push_back(angle("Turn", placement.Turn));
  for (size_t i = 0; i < view.Presets.size(); ++i)
    lines.push_back("Preset" + std::to_string(i + 1) + "=" + FormatPreset(view.Presets[i]));
  if (ams.AMS) lines.push_back("AMS=Yes");

  const auto& materials = mesh.Materials();
  // The low four bits of a material's value hold its kind. Weapon materials and nameless entries
  // get no section, but the others keep their numbers: if the second of three is a weapon,
  // Section1 and Section3 are written.
  auto written = [&](size_t i) {
    return !materials[i].Name.empty() && (materials[i].Value & 0xF) != kMaterialWeapon;
  };
  // A negative FaceSkin means no skin slots were given, and then each slot counts as a team slot.
  // Otherwise only the two named slots do.
  auto teamSlot = [&](size_t i) {
    const int32_t index = static_cast<int32_t>(i);
    return request.FaceSkin < 0 || request.TeamSkin1 == index || request.TeamSkin2 == index;
  };
  ShippedNaming shipped;
  if (!ams.AMS) {
    std::vector<size_t> sections;
    std::set<size_t> teamSections;
    for (size_t i = 0; i < materials.size(); ++i) {
      if (!written(i)) continue;
      sections.push_back(i);
      // Same condition as the FormatTeamNoFace line below, apart from the derived Team flag, so
      // the derivation knows which sections would use the team skin pattern.
      if (teamSlot(i) && !request.TeamSkin.empty()) teamSections.insert(i);
    }
    shipped = DeriveShippedNaming(request.Shipped, sections, teamSections);
  }
  for (size_t i = 0; i < materials.size(); ++i) {
    const int kind = materials[i].Value & 0xF;
    if (!written(i)) continue;
    const int32_t index = static_cast<int32_t>(i);
    const auto derived = shipped.Sections.find(i);
    // A section the derivation says nothing about keeps its team line. A derived entry can take
    // Team away, but cannot grant it to a slot that teamSlot() rejects.
    const bool team = derived == shipped.Sections.end() || derived->second.Team;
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
    } else {
      // With FaceSkin 3, TeamSkin1 0 and TeamSkin2 1, Section4 gets Face, while Section1 and
      // Section2 are the candidates for Team.
      if (request.FaceSkin < 0 || request.FaceSkin == index) lines.push_back("Face=Yes");
      if (teamSlot(i) && team) {
        lines.push_back("Team=Yes");
        if (!request.TeamSkin.empty())
          lines.push_back("FormatTeamNoFace=" + Value(request.TeamSkin) + "%TEAM%");
      }
      if (derived != shipped.Sections.end() && derived->second.NoTeamNoFace)
        lines.push_back("FormatNoTeamNoFace=" + Value(*derived->second.NoTeamNoFace));
    }
    // Ordinary materials need no line, and weapon materials never get this far because written()
    // has skipped them.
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
  // The count includes materials that got no section. From five materials on, number 5 belongs to
  // the fifth material, so no talk texture section is added.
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
    // Stays empty with AMS, where no naming was derived, so this line cannot clash with the
    // FormatNoTeamNoFace that AddFormatLines has just written.
    if (!shipped.TalkNoTeamNoFace.empty())
      lines.push_back("FormatNoTeamNoFace=" + Value(shipped.TalkNoTeamNoFace));
  }
  return lines;
}

namespace {

// Files written loose, each atomically; Rollback() puts back what was there before.
class LooseFiles {
 public:
  // The earlier contents are read before the write and recorded only after it succeeds, so
  // Rollback() touches only files that were really replaced or created.
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    Earlier earlier{path, std::nullopt};
    if (files::FileExists(path)) earlier.Bytes = files::ReadFileBytes(path);
    files::AtomicWrite(path, bytes);
    written_.push_back(std::move(earlier));
  }
  void Rollback() noexcept {
    // Newest first: if one path was written twice, its oldest contents are restored last and
    // remain.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
      // Each file has its own try, so one that cannot be restored does not stop the rest, and
      // nothing escapes a noexcept function while the original error is being handled.
      try {
        if (it->Bytes)
          files::AtomicWrite(it->Path, *it->Bytes);
        else
          files::DeleteFile(it->Path);
      } catch (...) {
      }
    }
    written_.clear();
  }

 private:
  struct Earlier {
    std::string Path;
    // Without a value the file did not exist and Rollback() deletes it; an empty vector means an
    // existing empty file, which is written back empty.
    std::optional<std::vector<uint8_t>> Bytes;
  };
  std::vector<Earlier> written_;
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

GenerationResult GenerateModelExtension(const TObjeto3D& mesh, const ModelExtensionRequest& request,
                                        const std::string& programFolder, Dialogs& dialogs,
                                        const StatusFn& status) {
  const std::string base = ModelExtensionBaseName(request.BasePath);
  GenerationResult result;
  result.ModelFolder = ResolveModelFolder(programFolder);
  result.ExtensionFile = result.ModelFolder + base + ".kvre";
  const std::string archive = result.ModelFolder + base + ".kvrez";
  if (request.UseCompression) result.ArchiveFile = archive;
  if (request.WithMeshFile) result.MeshFile = result.ModelFolder + base + kMeshFileExtension;

  // Everything is made in memory first, so nothing is written when a part cannot be made.
  std::vector<zip::NamedBytes> outputs;
  Say(status, "Creating wire bitmap files");
  const auto& materials = mesh.Materials();
  // The limit also keeps the index within what DrawWireBitmap takes as a uint8_t.
  for (size_t i = 0; i < materials.size() && i < kMaxModelMaterials; ++i) {
    if ((materials[i].Value & 0xF) == kMaterialWeapon) continue;
    Bitmap wire;
    // A result of 0 leaves the bitmap out without renumbering: the bitmap for material index 2 is
    // still "Wire3", matching Section3.
    if (DrawWireBitmap(mesh, static_cast<uint8_t>(i), wire) == 0) continue;
    wire.SetFormat(PixelFormat::Bits4);
    outputs.push_back({base + "Wire" + std::to_string(i + 1) + ".bmp", EncodeBmp(wire)});
  }
  if (request.WithMeshFile) outputs.push_back({base + kMeshFileExtension, EncodeMeshFile(mesh)});

  Say(status, "Creating model extension file");
  std::string text;
  for (const std::string& line : ModelExtensionLines(mesh, request)) text += line + "\r\n";
  // Added last, so in loose form the extension is written only after the bitmaps and mesh file it
  // goes with are on disk.
  outputs.push_back({base + ".kvre", Bytes(text)});

  // A model extension of this name, loose or compressed, holds what the user may have saved.
  const bool looseExists = files::FileExists(result.ExtensionFile);
  const bool archiveExists = files::FileExists(archive);
  // One question covers both forms. On any answer but Yes the result still carries the paths
  // worked out above, with Written empty and ExtensionWritten false.
  if ((looseExists || archiveExists) &&
      dialogs.MessageBox("The KVRE file already exists, overwrite?", "Warning", MsgIcon::Warning,
                         MsgButtons::YesNo) != MsgResult::Yes)
    return result;

  if (request.UseCompression) {
    zip::PutEntries(archive, outputs);
    for (const zip::NamedBytes& entry : outputs) result.ArchiveEntries.push_back(entry.Name);
    result.Written.push_back(archive);
    // The loose model extension it replaces would be listed before it.
    if (looseExists) {
      // Deleted only after PutEntries has returned, so a failure while packing leaves the loose
      // extension in place.
      files::DeleteFile(result.ExtensionFile);
      files::DeleteFile(result.ModelFolder + base + kMeshFileExtension);
    }
  } else {
    LooseFiles loose;
    try {
      for (const zip::NamedBytes& entry : outputs) {
        loose.Write(result.ModelFolder + entry.Name, entry.Data);
        result.Written.push_back(result.ModelFolder + entry.Name);
      }
    } catch (...) {
      // Restores the earlier files, then passes the original exception on to the caller.
      loose.Rollback();
      throw;
    }
    // The old archive goes only once the complete loose set is written; until then it is still
    // there to use.
    if (archiveExists) files::DeleteFile(archive);
  }
  result.ExtensionWritten = true;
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
  // Runs after a refused overwrite as well, but not when generation throws, because the exception
  // leaves before this point.
  RebuildCatalogue(catalogue, currentModel, programFolder, updateMode);
  return result;
}

}  // namespace korvane
