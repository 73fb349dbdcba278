/*
 * Converts model extension ini files to TModelo objects and back. Reading finds the first model
 * section, takes the general keys, placement and presets from it, then fills the texture sections
 * by one of two routes chosen by FormatVersion, and finally rounds the texture sizes. Problems
 * fall into two classes: a malformed number or preset throws ModelExtensionError, while a section
 * that can't be used is skipped with an optional warning. Writing produces the current format
 * only, so a model read from the old format is upgraded when it is saved.
 */
#include "models/model_extension_file.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/files.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Serves both the preset supplied when a model has none and an empty CameraZ field in a preset
// that exists.
constexpr float kDefaultCameraZ = 2000;

bool IsYes(std::string_view value) {
  return SameText(value, "yes");
}
bool IsNeed(std::string_view value) {
  return SameText(value, "need");
}

// Never returns, so callers may use the parsed value after the check without an else branch.
[[noreturn]] void Fail(const std::string& knownPath, const std::string& what) {
  throw ModelExtensionError("Model extension \"" + knownPath + "\": " + what);
}

// "." and "," both count as the decimal separator; blanks around the number are allowed.
float ToNumber(std::string_view text, const std::string& knownPath, const std::string& where) {
  std::string trimmed = Trim(text);
  double value = 0;
  if (!ParseFloat(trimmed, value) || !std::isfinite(value))
    Fail(knownPath, "\"" + std::string(text) + "\" is not a valid number (" + where + ")");
  // The range is checked while the value is still a double: 1e39 is finite there but doesn't fit a
  // float, and converting it would be undefined behaviour.
  if (std::fabs(value) > FLT_MAX)
    Fail(knownPath, "\"" + std::string(text) + "\" is out of range (" + where + ")");
  return static_cast<float>(value);
}

// A missing key and an empty one both keep the default; text that is present but isn't a number
// throws, naming the key and section.
float ReadNumber(const IniFile& ini, std::string_view section, std::string_view key, float def,
                 const std::string& knownPath) {
  std::string value = ini.ReadString(section, key);
  if (value.empty()) return def;
  return ToNumber(value, knownPath,
                  "key " + std::string(key) + " in section [" + std::string(section) + "]");
}

bool ReadInt(std::string_view text, int64_t& out) {
  return ParseInteger(text, out);
}

// A texture size the rest of the program can allocate; anything else takes the default.
bool ValidSize(int64_t width, int64_t height) {
  // Both sides are bounded before they are multiplied, and the product is computed in 64 bits, so
  // a huge number in the file is rejected before it can overflow.
  return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
         width * height <= kMaxImagePixels;
}

std::string Pattern(const IniFile& ini, std::string_view section, std::string_view key,
                    const char* def) {
  // An empty value counts as absent, so a file can't ask for an empty pattern; it gets the
  // default.
  std::string value = ini.ReadString(section, key);
  return value.empty() ? std::string(def) : value;
}

// The yes-or-no part flags, in the order they are written: a key of its own in a section of
// the current format, a keyword (any letter case) after the name in the old one.
struct PartFlagName {
  const char* Name;
  uint32_t Flag;
};
// Shared by both readers and the writer, so a row added here takes effect in all three. Team, Face
// and the Needs flags stay out because their keys can also hold "Need".
const PartFlagName kPartFlagNames[] = {
    {"NoINT", TModeloPart::NoINT},
    {"OneMipMap", TModeloPart::OneMipMap},
    {"LODSetWorld", TModeloPart::LODSetWorld},
    {"TalkTexture", TModeloPart::TalkTexture},
    {"Masked", TModeloPart::Masked},
    {"Translucent", TModeloPart::Translucent},
    {"CannotResample", TModeloPart::CannotResample},
};

struct OldPatterns {
  std::string Default, Face, Team, Talk;
};

void ReadOldSections(const IniFile& ini, const std::string& section, const OldPatterns& patterns,
                     TModelo& model) {
  // The old format also names team and face support this way.
  static const PartFlagName oldOnly[] = {
      {"Team", TModeloPart::AllowsTeam},
      {"Face", TModeloPart::AllowsFace},
  };
  // The key number becomes the section number, and gaps are allowed: with Section1 and Section3
  // present, Section2 is passed over and 3 keeps its number. These numbers fit the low four bits
  // of Flags without a further check.
  for (int n = 1; n <= 8; ++n) {
    std::string line = ini.ReadString(section, "Section" + std::to_string(n));
    if (line.empty()) continue;
    std::vector<std::string> items;
    Split(line, ",", items);
    std::string name = Trim(items[0]);
    uint32_t flags = static_cast<uint32_t>(n);
    int64_t width = 0, height = 0;
    bool sized = false;
    for (size_t i = 1; i < items.size(); ++i) {
      // Upper case makes the size prefix match in any case and leaves 'X' as the one separator to
      // split on.
      std::string item = UpperCase(Trim(items[i]));
      for (const auto& k : oldOnly)
        if (SameText(item, k.Name)) flags |= k.Flag;
      for (const auto& k : kPartFlagNames)
        if (SameText(item, k.Name)) flags |= k.Flag;
      // The first usable size wins; one that can't be read leaves sized false, so a later item may
      // still supply it. "TextureIs128x64" loses its 9-letter prefix and leaves "128X64", giving
      // width 128 and height 64.
      if (!sized && item.rfind("TEXTUREIS", 0) == 0) {
        std::string rest = item.substr(9);
        int64_t w = 0, h = 0;
        if (ReadInt(Field(rest, 'X', 0), w) && ReadInt(Field(rest, 'X', 1), h) && w > 0 && h > 0) {
          width = w;
          height = h;
          sized = true;
        }
      }
    }
    bool talk = (flags & TModeloPart::TalkTexture) != 0;
    // One bad side replaces both, so a section never ends up with half a size from the file and
    // half a default.
    if (!ValidSize(width, height)) width = height = talk ? 64 : 256;
    if (flags & TModeloPart::Masked) model.HasMasked = true;
    // The old format has no team-and-face pattern, hence the fixed default in the last place. A
    // talk texture carries its own pattern in the slot for faces without teams.
    model.AddPart(name, flags, static_cast<int32_t>(width), static_cast<int32_t>(height),
                  patterns.Default, talk ? patterns.Talk : patterns.Face, patterns.Team,
                  kDefaultFormatTeamFace);
  }
}

void ReadCurrentSections(const IniFile& ini, const std::vector<std::string>& sections,
                         size_t modelIndex, const std::string& knownPath,
                         const ModelReadOptions& options, TModelo& model) {
  // Starts behind the model section, so a texture section placed before it in the file is ignored.
  for (size_t s = modelIndex + 1; s < sections.size(); ++s) {
    const std::string& section = sections[s];
    if (!StartsWithText(section, "section")) continue;
    int64_t number = 0;
    // Skips the 7 letters of "section" and needs a number in the rest: "Section12" gives 12, while
    // a name with other text there is passed over without a warning.
    if (!ReadInt(std::string_view(section).substr(7), number) || number < 0) continue;
    if (number > TModeloPart::MaxSectionNumber) {
      // The number would run into the flag bits: refuse the section rather than mix them.
      if (options.Warnings)
        options.Warnings->push_back("Model extension \"" + knownPath + "\": section [" + section +
                                    "] was skipped, section numbers go from 0 to 15.");
      continue;
    }
    // The first section with a number wins. The check works because each accepted section is
    // already in model.Parts by the time the next one is looked at.
    if (model.IndexOfSection(static_cast<int>(number)) >= 0) {
      // Textures are filed by section number; two sections with one number would share them.
      if (options.Warnings)
        options.Warnings->push_back("Model extension \"" + knownPath + "\": section [" + section +
                                    "] was skipped, an earlier section has the number " +
                                    std::to_string(number) + ".");
      continue;
    }
    // The checks above keep the number within 0 to 15, so it fills just the low four bits. Section
    // 3 with Team=Need becomes 3 plus AllowsTeam plus NeedsTeam, 0x402003.
    uint32_t flags = static_cast<uint32_t>(number);
    std::string team = ini.ReadString(section, "Team");
    if (!team.empty()) flags |= TModeloPart::AllowsTeam;
    if (IsNeed(team)) flags |= TModeloPart::NeedsTeam;
    std::string face = ini.ReadString(section, "Face");
    if (!face.empty()) flags |= TModeloPart::AllowsFace;
    if (IsNeed(face)) flags |= TModeloPart::NeedsFace;
    if (IsNeed(ini.ReadString(section, "Default"))) flags |= TModeloPart::NeedsDefault;
    if (IsNeed(ini.ReadString(section, "TeamFace"))) flags |= TModeloPart::NeedsTeamFace;
    for (const auto& k : kPartFlagNames)
      if (IsYes(ini.ReadString(section, k.Name))) flags |= k.Flag;
    // In this format the index comes from the flagged section instead of a key of its own; if
    // several sections carry the flag, the last one read sets it.
    if (flags & TModeloPart::TalkTexture) model.TalkTextureIndex = static_cast<int32_t>(number);
    if (flags & TModeloPart::Masked) model.HasMasked = true;

    std::string size = LowerCase(ini.ReadString(section, "TextureSize"));
    int64_t width = 0, height = 0;
    // Both numbers must be readable and pass ValidSize together; "512xabc" therefore gives
    // 256x256, or 64x64 for a talk texture, not 512x256.
    if (!ReadInt(Field(size, 'x', 0), width) || !ReadInt(Field(size, 'x', 1), height) ||
        !ValidSize(width, height))
      width = height = (flags & TModeloPart::TalkTexture) ? 64 : 256;

    model.AddPart(ini.ReadString(section, "Name"), flags, static_cast<int32_t>(width),
                  static_cast<int32_t>(height),
                  Pattern(ini, section, "FormatNoTeamNoFace", kDefaultFormatNoTeamNoFace),
                  Pattern(ini, section, "FormatNoTeamFace", kDefaultFormatNoTeamFace),
                  Pattern(ini, section, "FormatTeamNoFace", kDefaultFormatTeamNoFace),
                  Pattern(ini, section, "FormatTeamFace", kDefaultFormatTeamFace));
  }
}

// Returns the smallest power of two that is not below v: 300 gives 512, 256 stays 256, and 1 or
// less gives 1. Stopping at 1 << 30 keeps the shift from overflowing int32_t.
int NextPowerOfTwo(int32_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// The engine addresses texels through powers of two: a size between them is read as the next.
void RoundTextureSizes(TModelo& model, const std::string& knownPath,
                       const ModelReadOptions& options) {
  for (auto& entry : model.Parts) {
    TModeloPart& part = *entry.Part;
    const int32_t w = NextPowerOfTwo(part.Width), h = NextPowerOfTwo(part.Height);
    // Both sides are rounded independently, so 300x256 becomes 512x256; a section that already
    // fits is left alone and causes no warning.
    if (w == part.Width && h == part.Height) continue;
    if (options.Warnings)
      options.Warnings->push_back(
          Format("Model extension \"%s\": section \"%s\" has the texture size %dx%d, "
                 "which is not a power of two; %dx%d is used.",
                 {knownPath, entry.Name, part.Width, part.Height, w, h}));
    // Stored after the warning is built, since the message quotes the old size next to the new
    // one.
    part.Width = w;
    part.Height = h;
  }
}

// 3DFile names a file beside the model extension; a value that would reach elsewhere (an
// absolute path, a drive letter, "..") keeps only its file name.
std::string MeshFilePath(const std::string& knownPath, const std::string& value) {
  // The value must not be empty, because front() is called on it next; ReadModelExtension checks
  // this before calling.
  std::string relative = files::ToNativeSeparators(value);
  bool escapes = relative.front() == '/' || (relative.size() >= 2 && relative[1] == ':');
  // Compares whole path segments, so "a/../b" counts as reaching elsewhere but "a..b/c" doesn't.
  // After the last segment start becomes size + 1, which ends the loop.
  for (size_t start = 0; !escapes && start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0) escapes = true;
    start = end + 1;
  }
  // With a knownPath of "Packs/Fox.kvre", the value "..\Other\Fox.3d" is cut to "Fox.3d" and
  // becomes "Packs/Fox.3d".
  if (escapes) relative = files::ExtractFileName(relative);
  return files::ExtractFilePath(knownPath) + relative;
}

}  // namespace

// Uses the same rule as ReadModelExtension, the first section whose name starts with "model", so
// both settle on the same section.
std::optional<std::string> FindModelSection(const IniFile& ini) {
  for (const auto& section : ini.Sections())
    if (StartsWithText(section, "model")) return section;
  return std::nullopt;
}

TCameraPreset DefaultPreset() {
  return {"Front", 0, 0, kDefaultCameraZ, 0, 0, 0};
}

std::vector<TCameraPreset> ReadPresets(const IniFile& ini, std::string_view section,
                                       const std::string& knownPath) {
  std::vector<TCameraPreset> presets;
  // Numbering must run on from 1: the first missing or empty key ends the list, so with Preset1
  // and Preset3 present only Preset1 is read.
  for (int i = 1;; ++i) {
    std::string key = "Preset" + std::to_string(i);
    std::string line = ini.ReadString(section, key);
    if (line.empty()) break;
    std::vector<std::string> fields;
    Split(line, ";", fields);
    // Has to come before any field is read, as the lambda below indexes fields up to 6 unchecked.
    // Extra fields after the seventh are ignored.
    if (fields.size() < 7)
      Fail(knownPath, "the value of " + key + " in section [" + std::string(section) +
                          "] needs 7 fields separated by \";\" "
                          "(name;CameraX;CameraY;CameraZ;TargetX;TargetY;TargetZ), it has " +
                          std::to_string(fields.size()) + ".");
    auto number = [&](int field, float def) {
      if (fields[field].empty()) return def;
      return ToNumber(fields[field], knownPath,
                      "field " + std::to_string(field + 1) + " of " + key + " in section [" +
                          std::string(section) + "]");
    };
    // "Side;100;;;0;0;0" gives CameraX 100, CameraY 0 and CameraZ 2000: the empty fields take the
    // defaults passed here.
    TCameraPreset preset;
    preset.Name = fields[0];
    preset.CameraX = number(1, 0);
    preset.CameraY = number(2, 0);
    preset.CameraZ = number(3, kDefaultCameraZ);
    preset.TargetX = number(4, 0);
    preset.TargetY = number(5, 0);
    preset.TargetZ = number(6, 0);
    presets.push_back(std::move(preset));
  }
  // Callers can rely on at least one preset being in the result.
  if (presets.empty()) presets.push_back(DefaultPreset());
  return presets;
}

std::string FormatPreset(const TCameraPreset& p) {
  // The field order must match ReadPresets. Coordinates are kept to two decimals, so a position
  // saved and read back is rounded to hundredths; the ";" separator leaves a decimal comma
  // unambiguous.
  return FormatLocale("%s;%.2f;%.2f;%.2f;%.2f;%.2f;%.2f",
                      {p.Name, p.CameraX, p.CameraY, p.CameraZ, p.TargetX, p.TargetY, p.TargetZ});
}

// Returns null when there is no model section or when the prefix is already taken, and throws
// ModelExtensionError for bad numbers or presets. Callers have to tell these two outcomes apart.
std::unique_ptr<TModelo> ReadModelExtension(const IniFile& ini, const std::string& knownPath,
                                            const ModelReadOptions& options) {
  std::vector<std::string> sections = ini.Sections();
  size_t modelIndex = 0;
  while (modelIndex < sections.size() && !StartsWithText(sections[modelIndex], "model"))
    ++modelIndex;
  if (modelIndex == sections.size()) return nullptr;
  const std::string& section = sections[modelIndex];

  int64_t version = 1;
  // A missing or unreadable version means the old format. Any readable number other than 1 is
  // handled as the current one.
  if (!ReadInt(ini.ReadString(section, "FormatVersion"), version)) version = 1;

  std::string prefix = ini.ReadString(section, "Prefix");
  // Asked before the model is built, so a rejected duplicate costs no bitmap loading. The callback
  // is optional.
  if (options.IsPrefixTaken && options.IsPrefixTaken(prefix)) return nullptr;

  auto model = std::make_unique<TModelo>();
  // Must be set before the sections are read, because AddPart finds the wire bitmaps through it.
  model->FileRef = knownPath + "|" + section;
  model->Name = ini.ReadString(section, "Name");
  model->Prefix = prefix;
  model->MeshFile = ini.ReadString(section, "3DFile");
  model->Game = GameFromName(ini.ReadString(section, "Game"));
  model->Mesh = ini.ReadString(section, "Mesh");
  // LodMesh is only a fallback; when both keys are filled, Mesh wins.
  if (model->Mesh.empty()) model->Mesh = ini.ReadString(section, "LodMesh");
  model->SourceFolder = files::ToNativeSeparators(ini.ReadString(section, kSourceFolderKey));
  model->AMS = IsYes(ini.ReadString(section, "AMS"));

  // Replaces the member's initial value of 5, so that -1 marks a model that names no talk texture.
  // The old format may set it by key just below; the current one sets it from the section flagged
  // TalkTexture.
  model->TalkTextureIndex = -1;
  if (version == 1) {
    int64_t talk = 0;
    // Parsed in 64 bits and range-checked before narrowing; a value outside int32_t leaves -1 in
    // place.
    if (ReadInt(ini.ReadString(section, "TalkTextureIndex"), talk) &&
        talk >= std::numeric_limits<int32_t>::min() && talk <= std::numeric_limits<int32_t>::max())
      model->TalkTextureIndex = static_cast<int32_t>(talk);
  }

  // Placement matters only with a mesh to place. Without one the defaults stay, scale 1 and the
  // rest 0, and a malformed number in these keys is never parsed and so raises no error.
  if (!model->MeshFile.empty() || !model->Mesh.empty()) {
    if (!model->MeshFile.empty()) model->MeshFile = MeshFilePath(knownPath, model->MeshFile);
    model->Scale.X = ReadNumber(ini, section, "ScaleX", model->Scale.X, knownPath);
    model->Scale.Y = ReadNumber(ini, section, "ScaleY", model->Scale.Y, knownPath);
    model->Scale.Z = ReadNumber(ini, section, "ScaleZ", model->Scale.Z, knownPath);
    model->Offset.X = ReadNumber(ini, section, "OffsetX", model->Offset.X, knownPath);
    model->Offset.Y = ReadNumber(ini, section, "OffsetY", model->Offset.Y, knownPath);
    model->Offset.Z = ReadNumber(ini, section, "OffsetZ", model->Offset.Z, knownPath);
    model->Pitch = ReadNumber(ini, section, "Pitch", model->Pitch, knownPath);
    model->Roll = ReadNumber(ini, section, "Roll", model->Roll, knownPath);
    model->Turn = ReadNumber(ini, section, "Turn", model->Turn, knownPath);
  }
  model->MirrorX = IsYes(ini.ReadString(section, "MirrorX"));

  OldPatterns old;
  if (version == 1) {
    old.Default = Pattern(ini, section, "FormatDefault", kDefaultFormatNoTeamNoFace);
    old.Face = Pattern(ini, section, "FormatFace", kDefaultFormatNoTeamFace);
    old.Team = Pattern(ini, section, "FormatTeam", kDefaultFormatTeamNoFace);
    old.Talk = Pattern(ini, section, "FormatTalk", kDefaultFormatNoTeamFace);
  }

  model->Presets = ReadPresets(ini, section, knownPath);
  // The section readers only ever switch this on, one masked section being enough, so it has to
  // start out false.
  model->HasMasked = false;

  if (version == 1)
    ReadOldSections(ini, section, old, *model);
  else
    ReadCurrentSections(ini, sections, modelIndex, knownPath, options, *model);
  // Runs once all sections are in, so sizes from either format and the fallback sizes go through
  // the same rounding.
  RoundTextureSizes(*model, knownPath, options);
  return model;
}

// iniPath is used just to open the file. knownPath goes into FileRef and error messages and is the
// base for mesh and bitmap paths, so it must name the place where the model's companion files
// belong.
std::unique_ptr<TModelo> ReadModelExtensionFile(const std::string& iniPath,
                                                const std::string& knownPath,
                                                const ModelReadOptions& options) {
  return ReadModelExtension(IniFile::Load(iniPath), knownPath, options);
}

// Builds the ini from the model alone. MeshFile is not written, only the Mesh name is, and
// TalkTextureIndex has no key because reading recovers it from the TalkTexture flag of its
// section.
IniFile CanonicalModelExtension(const TModelo& model) {
  IniFile ini;
  const char* m = "Model";
  // Numbers are written with the locale's separator; they read back under another locale because
  // ToNumber accepts both "." and ",".
  char separator = LocaleDecimalSeparator();
  auto number = [&](const char* key, float value) {
    ini.WriteString(m, key, FormatGeneral(value, separator));
  };
  ini.WriteString(m, "Name", model.Name);
  ini.WriteString(m, "FormatVersion", "2");
  ini.WriteString(m, "Prefix", model.Prefix);
  // An empty Game reads back as Unreal Tournament, so another game needs a non-empty name to
  // keep its identifier.
  ini.WriteString(m, "Game",
                  model.Game == kModelGameUnrealTournament ? GameName(model.Game) : "Other");
  ini.WriteString(m, "Mesh", model.Mesh);
  if (!model.SourceFolder.empty()) ini.WriteString(m, kSourceFolderKey, model.SourceFolder);
  if (model.AMS) ini.WriteString(m, "AMS", "Yes");
  number("ScaleX", model.Scale.X);
  number("ScaleY", model.Scale.Y);
  number("ScaleZ", model.Scale.Z);
  number("OffsetX", model.Offset.X);
  number("OffsetY", model.Offset.Y);
  number("OffsetZ", model.Offset.Z);
  number("Pitch", model.Pitch);
  number("Roll", model.Roll);
  number("Turn", model.Turn);
  if (model.MirrorX) ini.WriteString(m, "MirrorX", "Yes");
  // Keys count from 1 without gaps, as ReadPresets stops at the first one missing.
  for (size_t i = 0; i < model.Presets.size(); ++i)
    ini.WriteString(m, "Preset" + std::to_string(i + 1), FormatPreset(model.Presets[i]));

  // The texture sections have to follow the Model section, since ReadCurrentSections looks only
  // behind it.
  for (const auto& entry : model.Parts) {
    const TModeloPart& part = *entry.Part;
    // Named by section number, not by position in Parts, so numbers with gaps between them survive
    // a save.
    std::string s = "Section" + std::to_string(part.SectionNumber());
    ini.WriteString(s, "Name", entry.Name);
    // One key carries two flags: no key means no team support, "Yes" allows it and "Need" also
    // requires it. NeedsTeam without AllowsTeam is therefore not written. Face works the same way.
    if (part.Has(TModeloPart::AllowsTeam))
      ini.WriteString(s, "Team", part.Has(TModeloPart::NeedsTeam) ? "Need" : "Yes");
    if (part.Has(TModeloPart::AllowsFace))
      ini.WriteString(s, "Face", part.Has(TModeloPart::NeedsFace) ? "Need" : "Yes");
    if (part.Has(TModeloPart::NeedsDefault)) ini.WriteString(s, "Default", "Need");
    if (part.Has(TModeloPart::NeedsTeamFace)) ini.WriteString(s, "TeamFace", "Need");
    for (const auto& k : kPartFlagNames)
      if (part.Has(k.Flag)) ini.WriteString(s, k.Name, "Yes");
    ini.WriteString(s, "TextureSize", Format("%dx%d", {part.Width, part.Height}));
    ini.WriteString(s, "FormatNoTeamNoFace", part.FormatNoTeamNoFace);
    ini.WriteString(s, "FormatNoTeamFace", part.FormatNoTeamFace);
    ini.WriteString(s, "FormatTeamNoFace", part.FormatTeamNoFace);
    ini.WriteString(s, "FormatTeamFace", part.FormatTeamFace);
  }
  return ini;
}

void WriteModelExtensionFile(const TModelo& model, const std::string& path, files::Links links) {
  CanonicalModelExtension(model).Save(path, links);
}

}  // namespace korvane
