/*
 * Turns a model's identity into places on disk and keeps its texture sections. A model's FileRef
 * joins the path of its extension file and the name of its model section; the path half leads to
 * the wire bitmaps, which are loaded as sections are added. Sections are owned by the model
 * through unique_ptr, while their bitmaps are shared with every copy. Copying a model overwrites
 * its section objects in place and sets surplus ones aside, so that borrowed pointers keep
 * pointing at live objects.
 */
#include "models/model_description.h"

#include <optional>
#include <stdexcept>

#include "image/image_io.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/zip_archive.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// A wire bitmap is a small picture; anything larger is not one.
constexpr uint64_t kMaxWireBytes = uint64_t{64} << 20;

}  // namespace

GameId GameFromName(std::string_view text) {
  return text.empty() || SameText(text, "unrealtournament") ? kModelGameUnrealTournament
                                                            : kModelGameOther;
}

// Not a full inverse of GameFromName: the empty text returned for another game would read back as
// Unreal Tournament, so a caller that stores the result has to put in a name of its own.
std::string GameName(GameId game) {
  return game == kModelGameUnrealTournament ? "UnrealTournament" : "";
}

GameMeshLocation GameSystemFolder(GameId game, const Registry& registry,
                                  const std::string& programFolder) {
  GameMeshLocation location;
  location.Extension = ".U";
  if (game != kModelGameUnrealTournament) {
    location.Folder = files::IncludeTrailingSeparator(files::ToNativeSeparators(programFolder));
    return location;
  }
  std::string folder;
  if (auto command = registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command")) {
    // With the quoted command shown below, "\System\" is found at index 6, the cut leaves "C:\UT
    // with its opening quote, and the next step drops that quote to give C:\UT. The search is
    // case-sensitive.
    size_t at = command->find("\\System\\");
    if (at != std::string::npos) folder = command->substr(0, at);
    // The handler command is usually quoted: "C:\UT\System\UnrealTournament.exe" "%1".
    if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  }
  // Reached when the command can't be read and also when it holds no "\System\". The System folder
  // is appended again next, so folder must be the game's root here.
  if (folder.empty()) folder = "C:\\UnrealTournament";
  std::string mapped = registry.MapWindowsPath(folder + "\\System\\");
  location.Folder = files::IncludeTrailingSeparator(files::ToNativeSeparators(mapped));
  return location;
}

void TModeloPart::Assign(const TModeloPart& source) {
  if (&source == this) return;
  Flags = source.Flags;
  Width = source.Width;
  Height = source.Height;
  FormatNoTeamNoFace = source.FormatNoTeamNoFace;
  FormatNoTeamFace = source.FormatNoTeamFace;
  FormatTeamNoFace = source.FormatTeamNoFace;
  FormatTeamFace = source.FormatTeamFace;
  Wire = source.Wire;
}

// Tests just the patterns that the flags let the section use. With AllowsTeam set and AllowsFace
// clear, a %skin% in FormatNoTeamFace or FormatTeamFace doesn't matter, but one in
// FormatTeamNoFace makes the result false. An empty FormatNoTeamNoFace also gives false.
bool TModeloPart::SharedBySkins() const {
  auto noSkin = [](const std::string& pattern) {
    return LowerCase(pattern).find("%skin%") == std::string::npos;
  };
  const bool team = Has(AllowsTeam), face = Has(AllowsFace);
  return !FormatNoTeamNoFace.empty() && noSkin(FormatNoTeamNoFace) &&
         (!team || noSkin(FormatTeamNoFace)) && (!face || noSkin(FormatNoTeamFace)) &&
         (!team || !face || noSkin(FormatTeamFace));
}

std::string TModeloPart::Describe() const {
  std::string text = Format("Section %d", {SectionNumber()});
  if (Width != 0 && Height != 0) text += Format(", Textures are %dx%d", {Width, Height});
  if (Has(NeedsDefault)) text += ", Needs Default";
  if (Has(AllowsTeam)) text += Has(NeedsTeam) ? ", Needs Teams" : ", Allows Teams";
  if (Has(AllowsFace)) text += Has(NeedsFace) ? ", Needs Faces" : ", Allows Faces";
  if (Has(AllowsTeam) && Has(AllowsFace) && Has(NeedsTeamFace)) text += ", Needs Team Faces";
  if (Has(OneMipMap)) text += ", Creates One MipMap";
  // This flag is reported when it is clear, unlike the others: LODSetWorld replaces the Skin
  // setting.
  if (!Has(LODSetWorld)) text += ", Sets LODSet to Skin";
  if (Has(Masked)) text += ", Textures are masked";
  if (Has(Translucent)) text += ", Textures are translucent";
  if (Has(CannotResample)) text += ", Textures cannot be resampled";
  if (Has(TalkTexture)) text += ", Talk Texture";
  return text;
}

void TModelo::Assign(TModelo& source) {
  if (&source == this) return;
  FileRef = source.FileRef;
  Game = source.Game;
  Name = source.Name;
  Prefix = source.Prefix;
  HasMasked = source.HasMasked;
  MeshFile = source.MeshFile;
  Mesh = source.Mesh;
  SourceFolder = source.SourceFolder;
  MirrorX = source.MirrorX;
  Scale = source.Scale;
  Offset = source.Offset;
  Pitch = source.Pitch;
  Roll = source.Roll;
  Turn = source.Turn;
  TalkTextureIndex = source.TalkTextureIndex;
  Presets = source.Presets;
  AMS = source.AMS;
  // Section objects are reused in place: the project tree borrows them from the current
  // model, which is assigned again after a rebuild or a position save with a project open.
  while (Parts.size() > source.Parts.size()) {
    // Moving the unique_ptr hands over ownership without moving the section itself, so its address
    // survives the pop_back.
    retiredParts_.push_back(std::move(Parts.back().Part));
    Parts.pop_back();
  }
  for (size_t i = 0; i < source.Parts.size(); ++i) {
    // Grows by one when the existing sections run out: going from 2 sections to 4 overwrites
    // indexes 0 and 1, then creates 2 and 3.
    if (i == Parts.size()) Parts.push_back({{}, std::make_unique<TModeloPart>()});
    Parts[i].Name = source.Parts[i].Name;
    Parts[i].Part->Assign(*source.Parts[i].Part);
  }
  // A bare pointer is kept, which is why source isn't const; source has to outlive any use of
  // Source.
  Source = &source;
}

TModeloPart& TModelo::AddPart(const std::string& name, uint32_t flags, int32_t width,
                              int32_t height, const std::string& formatNoTeamNoFace,
                              const std::string& formatNoTeamFace,
                              const std::string& formatTeamNoFace,
                              const std::string& formatTeamFace) {
  auto part = std::make_unique<TModeloPart>();
  part->Flags = flags;
  part->Width = width;
  part->Height = height;
  part->FormatNoTeamNoFace = formatNoTeamNoFace;
  part->FormatNoTeamFace = formatNoTeamFace;
  part->FormatTeamNoFace = formatTeamNoFace;
  part->FormatTeamFace = formatTeamFace;
  // FileRef must be set before the first AddPart, because the bitmap is looked up from its path
  // half; with an empty FileRef the section simply gets no bitmap.
  if (!part->Has(TModeloPart::TalkTexture))
    part->Wire = LoadWireBitmap(ModelFilePath(), part->SectionNumber());
  // Taken before the move empties part; the section stays at the same address when Parts
  // reallocates.
  TModeloPart& ref = *part;
  Parts.push_back({name, std::move(part)});
  return ref;
}

int TModelo::IndexOfSection(int number) const {
  for (size_t i = 0; i < Parts.size(); ++i)
    if (Parts[i].Part->SectionNumber() == number) return static_cast<int>(i);
  return -1;
}

int TModelo::SectionOfName(std::string_view name) const {
  for (const auto& entry : Parts)
    if (entry.Name == name) return entry.Part->SectionNumber();
  return -1;
}

std::string TModelo::ModelFilePath() const {
  return SplitFileRef(FileRef).first;
}
std::string TModelo::ModelSectionName() const {
  return SplitFileRef(FileRef).second;
}

std::pair<std::string, std::string> SplitFileRef(std::string_view fileRef) {
  // Splits at the first bar only: "A\B.kvre|Model|x" gives "A/B.kvre" and "Model|x". Without a bar
  // the whole text is the path and the section name is empty.
  size_t bar = fileRef.find('|');
  if (bar == std::string_view::npos) return {files::ToNativeSeparators(fileRef), {}};
  return {files::ToNativeSeparators(fileRef.substr(0, bar)), std::string(fileRef.substr(bar + 1))};
}

std::string WireBitmapName(std::string_view modelFile, int sectionNumber) {
  // For "Packs/Fox.kvre" and section 3 this gives "FoxWire3.bmp".
  std::string base = files::ChangeFileExt(files::ExtractFileName(modelFile), "");
  return base + "Wire" + std::to_string(sectionNumber) + ".bmp";
}

std::shared_ptr<const Bitmap> LoadWireBitmap(const std::string& modelFile, int sectionNumber) {
  if (modelFile.empty()) return nullptr;
  std::string name = WireBitmapName(modelFile, sectionNumber);
  // A damaged picture is treated like a missing one: the preview then shows no layout for
  // that section, and the model stays usable.
  try {
    std::vector<uint8_t> bytes;
    // A ".kvre" is a plain file with its pictures beside it; any other extension is opened as a
    // zip archive.
    if (SameText(files::ExtractFileExt(modelFile), ".kvre")) {
      std::string folder = files::ExtractFilePath(modelFile);
      // A bare file name has no folder part, so its pictures are looked up in the current
      // directory.
      if (folder.empty()) folder = "./";
      if (!files::DirectoryExists(folder)) return nullptr;
      std::optional<std::string> path = files::ResolveInFolder(folder, name);
      if (!path || !files::FileExists(*path)) return nullptr;
      bytes = files::ReadFileBytes(*path, kMaxWireBytes);
    } else {
      if (!files::FileExists(modelFile)) return nullptr;
      auto entry = zip::ExtractEntry(modelFile, name, kMaxWireBytes);
      if (!entry) return nullptr;
      bytes = std::move(*entry);
    }
    Bitmap bitmap = DecodeImage(bytes, ImageFormat::Bmp);
    if (bitmap.Empty()) return nullptr;
    return std::make_shared<const Bitmap>(bitmap.ConvertedTo24());
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

}  // namespace korvane
