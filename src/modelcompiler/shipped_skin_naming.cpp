#include "modelcompiler/shipped_skin_naming.h"

#include "util/strings.h"

namespace korvane {

bool ShippedSkins::Has(const std::string& name) const {
  return !name.empty() && TextureNames.count(LowerCase(name)) > 0;
}

std::string ItemName(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string PackageOfPath(const std::string& path) {
  const size_t dot = path.find('.');
  return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

ShippedNaming DeriveShippedNaming(const ShippedSkins& skins, const std::vector<size_t>& sections,
                                  const std::set<size_t>& teamSections) {
  ShippedNaming out;
  // The default patterns name a skin's textures after the skin plus a section number; a
  // texture named as the skin itself shows the class names its textures outright.
  if (!skins.Has(skins.SkinName)) return out;

  // A slot the class fills with a texture of its own, not named after the skin, shows that
  // texture whatever the skin.
  std::set<size_t> fixed;
  for (const auto& [slot, texture] : skins.FixedTextures) {
    if (slot < 0 || !skins.Has(texture) || StartsWithText(texture, skins.SkinName)) continue;
    const size_t material = static_cast<size_t>(slot);
    for (size_t s : sections)
      if (s == material) {
        out.Sections[s].NoTeamNoFace = texture;
        fixed.insert(s);
      }
  }
  // The skin's own texture goes on the first section no fixed texture holds.
  for (size_t s : sections)
    if (!fixed.count(s)) {
      out.Sections[s].NoTeamNoFace = "%SKIN%";
      break;
    }
  // A talk texture named as the skin plus a suffix: the same suffix for every skin.
  if (skins.Has(skins.FaceName) && skins.FaceName.size() > skins.SkinName.size() &&
      StartsWithText(skins.FaceName, skins.SkinName))
    out.TalkNoTeamNoFace = "%SKIN%" + skins.FaceName.substr(skins.SkinName.size());

  // A team pattern naming no skin and no section can name one section's team textures only:
  // the one whose fixed texture they replace, else the skin's own.
  if (!skins.TeamSkin.empty() && skins.Has(skins.TeamSkin + "0") && teamSections.size() > 1) {
    std::optional<size_t> keep;
    for (size_t s : sections)
      if (teamSections.count(s) && fixed.count(s)) {
        keep = s;
        break;
      }
    if (!keep)
      for (size_t s : sections)
        if (teamSections.count(s) && out.Sections.count(s)) {
          keep = s;
          break;
        }
    if (keep)
      for (size_t s : teamSections)
        if (s != *keep) out.Sections[s].Team = false;
  }
  return out;
}

}  // namespace korvane
