// A compiled texture name read back into the project's terms: the model's naming patterns run
// backwards give the skin code, the section, the team and the face.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class TModelo;

struct DecodedTextureName {
  // The skin code, lower case: four characters as the program makes them, any other length
  // for a model whose patterns name its textures after the whole skin name; empty for a
  // pattern that names no skin (a texture the model's skins share).
  std::string Code;
  int Section = 0;         // the section number
  std::string Identifier;  // "", a face key, "t_" + team digit, or both
};

// Whether the game takes name as an object name: letters, digits and "_", 1 to 63 of them.
bool IsGameObjectName(const std::string& name);

// The reading of name under the model's patterns that MakeTextureName turns back into the
// same name (ignoring letter case): a code, a one-digit section, teams 0-3, a face of
// letters, digits and "_" not starting with "t_". When several readings fit, a pattern that
// names no skin wins, then a four-character code (which an imported picture file name then
// carries), a shorter code, the shortest face, then the first section in the model's order.
// Nothing for a name no pattern explains.
std::optional<DecodedTextureName> DecodeTextureName(const TModelo& model, const std::string& name);

// DecodeTextureName for many names of one model: the patterns are expanded once. The model
// must outlive the decoder and stay unchanged.
class TextureNameDecoder {
 public:
  explicit TextureNameDecoder(const TModelo& model);
  std::optional<DecodedTextureName> Decode(const std::string& name) const;

 private:
  struct Template {
    std::string Text;  // the pattern with stand-ins for the code and the face
    int Section;
    std::string SectionText;
    int Team;   // -1 for none
    bool Face;  // the pattern holds a face
    // A pattern without a section number names textures after the whole skin name, whatever
    // its length; the program's own patterns number them after a four-character code.
    bool AnyCodeLength;
  };
  const TModelo& model_;
  std::vector<Template> templates_;
};

// The picture file name Import Textures reads back as this texture (code, section digit,
// identifier, ".png").
std::string ImportFileName(const DecodedTextureName& decoded);

}  // namespace korvane
