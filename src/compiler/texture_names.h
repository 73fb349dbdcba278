// The object name a texture gets in the package, from its section's naming pattern.
#pragma once

#include <string>

namespace korvane {

class TModelo;

// "T_" + digit (any case) makes a team texture; the rest is the face.
struct TextureIdentity {
  int Team = -1;
  std::string Face;
};
TextureIdentity ParseTextureIdentifier(const std::string& identifier);

// Keys %SKIN% %SECTION% %SECTION0% %TEAM% %TEAMNAME% %FACE% in any case; unknown keys give
// nothing, and TEAMNAME gives nothing for a team outside 0-3.
std::string ExpandTextureName(const std::string& pattern, const std::string& skinCode,
                              std::string sectionText, int team, const std::string& face);

// The face part keeps only the characters the game accepts in a name (GameNamePart). Throws
// std::runtime_error when the model has no section of that number, or when the face keeps
// none of its characters.
std::string MakeTextureName(const TModelo& model, const std::string& skinCode,
                            const std::string& sectionText, const std::string& identifier);

}  // namespace korvane
