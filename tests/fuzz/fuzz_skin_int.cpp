// A skin's INT file in any encoding, and the texture names it declares read back under the
// default naming patterns.
#include <cstdint>
#include <memory>
#include <span>

#include "models/model_description.h"
#include "skinimport/int_objects.h"
#include "skinimport/texture_name_decoder.h"

namespace {

// Builds the model on the first call and never frees it, so the reference stays good for the
// static decoder that is made from it.
const korvane::TModelo& DefaultModel() {
  static const korvane::TModelo* model = [] {
    auto* m = new korvane::TModelo;
    m->Prefix = "soldier";
    // Gives three parts, with Flags 1, 5 and 9, all under the same four patterns.
    for (int n = 1; n <= 9; n += 4) {
      auto part = std::make_unique<korvane::TModeloPart>();
      part->Flags = static_cast<uint32_t>(n);
      part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
      part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
      part->FormatTeamNoFace = "%SKIN%%SECTION0%_%TEAMNAME%";
      part->FormatTeamFace = "%SKIN%%FACE%%SECTION%T_%TEAM%%FACE%";
      m->Parts.push_back({"S", std::move(part)});
    }
    return m;
  }();
  return *model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const korvane::TextureNameDecoder decoder(DefaultModel());
  const std::string text = korvane::DecodeIntText(std::span<const uint8_t>(data, size));
  for (const korvane::IntObject& o : korvane::ParseIntTextures(text)) {
    auto decoded = decoder.Decode(o.Name);
    // A name that fits no pattern is a normal result; one that does decode must give a
    // four-character code and a section from 0 to 9.
    if (decoded && (decoded->Code.size() != 4 || decoded->Section < 0 || decoded->Section > 9))
      __builtin_trap();
  }
  return 0;
}
