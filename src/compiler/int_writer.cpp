/*
 * Makes the INT text that lists a package's textures. MakeIntLine takes the textures of a skin in
 * turn with one shared IntSkinState, so a description appears only once per skin, and BuildIntFile
 * then orders the collected lines under their heading.
 */
#include "compiler/int_writer.h"

#include <algorithm>

#include "util/format.h"
#include "util/strings.h"

namespace korvane {

std::optional<std::string> MakeIntLine(const IntLineInput& in, const std::string& packageName,
                                       const std::string& textureName, const IntSettings& settings,
                                       IntSkinState& skin, std::vector<std::string>* notes) {
  std::string description = in.TextureDescription;
  // "<Red Team>Ivan" becomes Ivan and "< Default >" becomes empty; a text without '>' stays whole.
  size_t close = description.find('>');
  if (close != std::string::npos) description.erase(0, close + 1);
  if (in.TextureIdentifier.empty() && in.FirstTextureOfSkin) description = in.SkinDescription;
  bool used = false;
  for (const auto& d : skin.UsedDescriptions)
    if (SameText(d, description)) used = true;
  if (used)
    description.clear();
  else
    skin.UsedDescriptions.push_back(description);

  if (description.find('"') != std::string::npos) {
    std::string quoted = description;
    std::replace(description.begin(), description.end(), '"', '\'');
    if (notes && !in.SectionNoInt)
      notes->push_back(
          "The description " + quoted + " of " + textureName +
          " holds a double quote, which the game reads as the end of the text; it is written as " +
          description + " in the INT file.");
  }
  std::optional<std::string> line;
  if (!description.empty())
    line = Format("Object=(Name=%s.%s,Class=Texture,Description=\"%s\")",
                  {packageName, textureName, description});
  else if (!settings.ReducedInt && !settings.ModelAms)
    line = Format("Object=(Name=%s.%s,Class=Texture)", {packageName, textureName});
  // Checked last, so a texture that gets no line has still claimed its description for the skin.
  if (in.SectionNoInt) return std::nullopt;
  return line;
}

std::string BuildIntFile(std::vector<PlacedIntLine> lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const PlacedIntLine& a, const PlacedIntLine& b) {
    // Places -1, 2, -1, 0 come out as 0, 2, -1, -1, the stable sort keeping the unplaced lines in
    // their given order.
    if ((a.Place < 0) != (b.Place < 0)) return a.Place >= 0;
    return a.Place < b.Place;
  });
  std::string out = "[Public]\r\n";
  for (const auto& l : lines) out += l.Text + "\r\n";
  return out;
}

}  // namespace korvane
