/*
 * Builds a texture's object name in three steps: the identifier is split into a team digit and a
 * face, the section's part supplies one of four patterns depending on which of the two are
 * present, and the pattern's keys are replaced by values. The face is filtered for the game
 * between the split and the replacement, while the choice of pattern still goes by the face as
 * typed. Nothing is kept between calls.
 */
#include "compiler/texture_names.h"

#include <stdexcept>

#include "models/model_description.h"
#include "util/format.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

// "T_2Boss" gives team 2 and face "Boss", "T_2" gives team 2 and an empty face, and "Boss" leaves
// Team at -1, which stands for no team.
TextureIdentity ParseTextureIdentifier(const std::string& identifier) {
  TextureIdentity id;
  if (identifier.size() >= 2 && StartsWithText(identifier, "T_")) {
    if (identifier.size() >= 3 && identifier[2] >= '0' && identifier[2] <= '9')
      id.Team = identifier[2] - '0';
    id.Face = identifier.size() > 3 ? identifier.substr(3) : std::string();
  } else {
    id.Face = identifier;
  }
  return id;
}

std::string ExpandTextureName(const std::string& pattern, const std::string& skinCode,
                              std::string sectionText, int team, const std::string& face) {
  static const char* const kTeamNames[] = {"Red", "Blue", "Green", "Gold"};
  std::string result;
  std::string rest = pattern;
  for (;;) {
    size_t open = rest.find('%');
    if (open == std::string::npos) break;
    result += rest.substr(0, open);
    rest.erase(0, open + 1);
    size_t close = rest.find('%');
    std::string key = UpperCase(rest.substr(0, close));
    // A "%" without a partner takes the rest of the pattern as its key, so the loop then ends with
    // rest empty.
    rest.erase(0, close == std::string::npos ? rest.size() : close + 1);
    if (key == "SKIN") {
      result += skinCode;
    } else if (key == "SECTION") {
      result += sectionText;
    } else if (key == "SECTION0") {
      int n = 1;
      // Text that is not an integer counts as 1 and so gives "0"; "3" gives "2".
      if (!ParseInteger(sectionText, n)) n = 1;
      sectionText = std::to_string(n - 1);
      result += sectionText;
    } else if (key == "TEAM") {
      result += std::to_string(team);
    } else if (key == "TEAMNAME") {
      if (team >= 0 && team <= 3) result += kTeamNames[team];
    } else if (key == "FACE") {
      result += face;
    }
  }
  return result + rest;
}

std::string MakeTextureName(const TModelo& model, const std::string& skinCode,
                            const std::string& sectionText, const std::string& identifier) {
  TextureIdentity id = ParseTextureIdentifier(identifier);
  int number = -1;
  const TModeloPart* part = nullptr;
  if (ParseInteger(sectionText, number)) {
    // Section numbers are looked up, as they need not match positions in Parts.
    int index = model.IndexOfSection(number);
    if (index >= 0) part = model.Parts[static_cast<size_t>(index)].Part.get();
  }
  // Reached both for a section text that is no integer and for a number the model lacks.
  if (!part)
    throw std::runtime_error("A texture is on section " + sectionText + ", which the model \"" +
                             model.Name + "\" does not have: it cannot be named.");
  // The face as typed stays in the description; the name keeps what the game can read back.
  const std::string face = GameNamePart(id.Face);
  // An empty face is legal, but one that filtering has emptied is refused: its pattern would be
  // filled with nothing, and two such faces could end up with the same name.
  if (face.empty() && !id.Face.empty())
    throw std::runtime_error(
        "The face \"" + id.Face + "\" of skin " + skinCode +
        " holds no character the game accepts in a texture name (letters, digits and \"_\"); "
        "give it a name with at least one of them.");
  const std::string* pattern;
  if (id.Team < 0)
    pattern = id.Face.empty() ? &part->FormatNoTeamNoFace : &part->FormatNoTeamFace;
  else
    pattern = id.Face.empty() ? &part->FormatTeamNoFace : &part->FormatTeamFace;
  return ExpandTextureName(*pattern, skinCode, sectionText, id.Team, face);
}

}  // namespace korvane
