// The INT file that tells the game which textures of a package are skins and faces.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct IntLineInput {
  std::string TextureDescription;  // e.g. "<Red Team>Ivan" or "< Default >"
  std::string TextureIdentifier;   // empty for a default texture
  bool FirstTextureOfSkin = false;
  std::string SkinDescription;  // the skin caption before " ("
  bool SectionNoInt = false;    // section flag 0x1000
};

struct IntSettings {
  bool ReducedInt = false;  // "Make a reduced INT file"
  bool ModelAms = false;    // the model's AMS flag
};

// Per-skin state: the descriptions already used, emptied at every skin.
struct IntSkinState {
  std::vector<std::string> UsedDescriptions;
};

// The line for one texture, or nothing. Updates the skin's used descriptions. A double quote
// would end the game's value early: it is written as a single quote, with a line in notes.
std::optional<std::string> MakeIntLine(const IntLineInput& in, const std::string& packageName,
                                       const std::string& textureName, const IntSettings& settings,
                                       IntSkinState& skin,
                                       std::vector<std::string>* notes = nullptr);

// A line with the place it keeps in the file: 0 on for a line of a package the project was
// opened from; negative for one in tree order.
struct PlacedIntLine {
  std::string Text;
  int Place = -1;
};

// "[Public]" and the lines, each ended by CR LF: the placed ones first, by place, then the
// others in the order given.
std::string BuildIntFile(std::vector<PlacedIntLine> lines);

}  // namespace korvane
