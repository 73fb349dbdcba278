// Naming patterns read from the skins a model ships with. A player class that names its
// default skin, talk texture and fixed textures outright (a skin's texture called as the skin
// itself, a talk texture called skin + "Face", a team texture that names no skin) is not
// explained by the default patterns; what the class's defaults and its skin package's
// texture names show together gives the patterns that do explain them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What the player class and its skin package hold.
struct ShippedSkins {
  std::string SkinName;  // the class's default skin, without package ("WarCow"); empty: none
  std::string FaceName;  // the class's default talk texture, without package
  std::string TeamSkin;  // the class's team texture prefix ("T_cow_")
  // The class's own MultiSkins defaults by slot, without package ("cowpack").
  std::map<int32_t, std::string> FixedTextures;
  // The names of the skin package's textures, lower case.
  std::set<std::string> TextureNames;

  bool Has(const std::string& name) const;
};

struct SectionNaming {
  std::optional<std::string> NoTeamNoFace;
  bool Team = true;  // false: the team pattern cannot name this section's team textures
};

struct ShippedNaming {
  std::map<size_t, SectionNaming> Sections;  // by material index
  std::string TalkNoTeamNoFace;              // empty: the talk texture's default patterns
  bool Empty() const { return Sections.empty() && TalkNoTeamNoFace.empty(); }
};

// sections: the material indices that get a section (in order); teamSections: those of them
// written with Team=Yes and the team pattern TeamSkin + "%TEAM%". Nothing is derived unless
// the skin package holds a texture named as the default skin.
ShippedNaming DeriveShippedNaming(const ShippedSkins& skins, const std::vector<size_t>& sections,
                                  const std::set<size_t>& teamSections);

// The object name after the last "." of a path ("TCowMeshSkins.WarCow" -> "WarCow").
std::string ItemName(const std::string& path);
// The package before the first "." of a path; empty without one.
std::string PackageOfPath(const std::string& path);

}  // namespace korvane
