// The model description: one installed player model (its name, prefix, mesh reference,
// placement, camera presets) and its texture sections with their rules and naming patterns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

class Registry;

// Where the preview looks for a game's mesh packages: 1 Unreal Tournament, 0 any other game.
using GameId = uint8_t;
inline constexpr GameId kModelGameOther = 0;
inline constexpr GameId kModelGameUnrealTournament = 1;

// 1 for an empty text or "unrealtournament" (any case), else 0.
GameId GameFromName(std::string_view text);
// "UnrealTournament" for 1, empty otherwise.
std::string GameName(GameId game);

struct GameMeshLocation {
  std::string Folder;     // ends with "/"
  std::string Extension;  // ".U"
};
// Game 1: the game's System folder from the registry's link handler (fallback
// "C:\UnrealTournament"), mapped through the registry layer to a local folder. Any other game:
// the program folder. Callers try Folder + package + Extension, then the program folder,
// resolving names ignoring case.
GameMeshLocation GameSystemFolder(GameId game, const Registry& registry,
                                  const std::string& programFolder);

struct Vector3f {
  float X = 0;
  float Y = 0;
  float Z = 0;
  friend bool operator==(const Vector3f&, const Vector3f&) = default;
};

struct TCameraPreset {
  std::string Name;
  float CameraX = 0;
  float CameraY = 0;
  float CameraZ = 0;
  float TargetX = 0;
  float TargetY = 0;
  float TargetZ = 0;
  friend bool operator==(const TCameraPreset&, const TCameraPreset&) = default;
};

// One texture section of a model. Flags holds the section number in bits 0-3 and the rule
// flags in bits 12-24.
class TModeloPart {
 public:
  static constexpr uint32_t SectionNumberMask = 0xF;
  static constexpr int MaxSectionNumber = 15;
  static constexpr uint32_t NoINT = 1u << 12;
  static constexpr uint32_t AllowsTeam = 1u << 13;
  static constexpr uint32_t AllowsFace = 1u << 14;
  static constexpr uint32_t OneMipMap = 1u << 15;
  static constexpr uint32_t LODSetWorld = 1u << 16;
  static constexpr uint32_t Masked = 1u << 17;
  static constexpr uint32_t CannotResample = 1u << 18;
  static constexpr uint32_t TalkTexture = 1u << 19;
  static constexpr uint32_t Translucent = 1u << 20;
  static constexpr uint32_t NeedsFace = 1u << 21;
  static constexpr uint32_t NeedsTeam = 1u << 22;
  static constexpr uint32_t NeedsDefault = 1u << 23;
  static constexpr uint32_t NeedsTeamFace = 1u << 24;

  uint32_t Flags = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string FormatNoTeamNoFace;
  std::string FormatNoTeamFace;
  std::string FormatTeamNoFace;
  std::string FormatTeamFace;
  // Shared, never copied, between a section and its copies; empty when there is none.
  std::shared_ptr<const Bitmap> Wire;

  int SectionNumber() const { return static_cast<int>(Flags & SectionNumberMask); }
  bool Has(uint32_t flag) const { return (Flags & flag) == flag; }
  void Assign(const TModeloPart& source);
  // One line for lists and hints: "Section 1, Textures are 256x256, Allows Teams, ...".
  std::string Describe() const;
  // Whether every name the section can give holds no skin code: its textures (a fixed
  // texture, team textures named after the model alone) are the same for every skin.
  bool SharedBySkins() const;
};

struct TModeloPartEntry {
  std::string Name;
  std::unique_ptr<TModeloPart> Part;  // owned; its address is stable while the entry lives
};

class TModelo {
 public:
  TModelo() = default;
  TModelo(const TModelo&) = delete;
  TModelo& operator=(const TModelo&) = delete;

  // The catalogue entry this description was last copied from; not owned.
  TModelo* Source = nullptr;
  // Model extension path ("/" separators), "|", the exact name of its model section.
  std::string FileRef;
  GameId Game = kModelGameOther;
  std::string Name;
  std::string Prefix;
  std::vector<TModeloPartEntry> Parts;
  bool HasMasked = false;
  std::string MeshFile;
  std::string Mesh;
  // The folder the mesh package was compiled from: searched after the usual folders.
  std::string SourceFolder;
  bool MirrorX = false;
  Vector3f Scale{1, 1, 1};
  Vector3f Offset;
  float Pitch = 0;
  float Roll = 0;
  float Turn = 0;
  int32_t TalkTextureIndex = 5;
  std::vector<TCameraPreset> Presets;
  bool AMS = false;

  // Makes this a copy of source (sections copied, wire bitmaps shared) and points Source at it.
  // Existing section objects are overwritten in place, so pointers to Parts[i].Part stay valid
  // for every index below the new section count; sections beyond it are freed.
  void Assign(TModelo& source);
  // Creates a section, loads its wire bitmap from the model file of FileRef unless it is the
  // talk texture, and appends it.
  TModeloPart& AddPart(const std::string& name, uint32_t flags, int32_t width, int32_t height,
                       const std::string& formatNoTeamNoFace, const std::string& formatNoTeamFace,
                       const std::string& formatTeamNoFace, const std::string& formatTeamFace);
  // Index in Parts of the first section with that number, or -1.
  int IndexOfSection(int number) const;
  // Section number of the first section named exactly name (case counts), or -1.
  int SectionOfName(std::string_view name) const;

  // The two halves of FileRef, split at its first "|".
  std::string ModelFilePath() const;
  std::string ModelSectionName() const;

 private:
  // Sections dropped by an Assign to a model with fewer sections: the project tree may still
  // borrow them, so they live as long as the model.
  std::vector<std::unique_ptr<TModeloPart>> retiredParts_;
};

// FileRef split at its first "|"; the path with "\" turned into "/".
std::pair<std::string, std::string> SplitFileRef(std::string_view fileRef);

// Wire bitmap name of a section: model file's base name + "Wire" + number + ".bmp".
std::string WireBitmapName(std::string_view modelFile, int sectionNumber);
// The wire bitmap of a section, from beside a ".kvre" or from inside a ".kvrez", converted to
// 24 bits; empty when missing or unreadable.
std::shared_ptr<const Bitmap> LoadWireBitmap(const std::string& modelFile, int sectionNumber);

}  // namespace korvane
