#include "skinimport/texture_name_decoder.h"

#include <array>
#include <tuple>

#include "compiler/texture_names.h"
#include "models/model_description.h"
#include "project/skin_commands.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Stand-ins expanded into a pattern where the skin code and the face go.
constexpr char kSkinMark = '\x01';
constexpr char kFaceMark = '\x02';
constexpr size_t kCodeLength = 4;
constexpr size_t kMaxGameNameLength = 63;
// Expanded patterns longer than any game name cannot match one; this also bounds the matcher.
constexpr size_t kMaxTemplateLength = 2 * kMaxGameNameLength;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the skin code and the face lie in the name being matched.
struct Match {
  size_t SkinAt = 0, SkinLength = 0, FaceAt = 0, FaceLength = 0;
  bool HaveSkin = false, HaveFace = false;
  bool AnyCodeLength = false;
};

bool SameTextAt(const std::string& name, size_t a, size_t b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (Lower(name[a + i]) != Lower(name[b + i])) return false;
  return true;
}

// Matches name[n..] against the template from t on; the skin mark takes four characters (or,
// where the template allows, any number: four first, then the fewest), the face mark one or
// more, and repeated marks must repeat the same text.
bool MatchFrom(const std::string& tpl, size_t t, const std::string& name, size_t n, Match& m) {
  for (; t < tpl.size(); ++t) {
    const char c = tpl[t];
    if (c == kSkinMark) {
      if (m.HaveSkin) {
        if (name.size() - n < m.SkinLength || !SameTextAt(name, m.SkinAt, n, m.SkinLength))
          return false;
        n += m.SkinLength;
        continue;
      }
      m.SkinAt = n;
      m.HaveSkin = true;
      auto tryLength = [&](size_t len) {
        m.SkinLength = len;
        return MatchFrom(tpl, t + 1, name, n + len, m);
      };
      const size_t left = name.size() - n;
      if (left >= kCodeLength && tryLength(kCodeLength)) return true;
      if (m.AnyCodeLength)
        for (size_t len = 1; len <= left; ++len)
          if (len != kCodeLength && tryLength(len)) return true;
      m.HaveSkin = false;
      return false;
    }
    if (c == kFaceMark) {
      if (m.HaveFace) {
        if (name.size() - n < m.FaceLength || !SameTextAt(name, m.FaceAt, n, m.FaceLength))
          return false;
        n += m.FaceLength;
        continue;
      }
      // Shortest face first.
      m.FaceAt = n;
      m.HaveFace = true;
      for (size_t len = 1; n + len <= name.size(); ++len) {
        m.FaceLength = len;
        if (MatchFrom(tpl, t + 1, name, n + len, m)) return true;
      }
      m.HaveFace = false;
      return false;
    }
    if (n == name.size() || Lower(name[n]) != Lower(c)) return false;
    ++n;
  }
  return n == name.size();
}

std::string IdentifierOf(int team, const std::string& face) {
  return (team >= 0 ? "t_" + std::to_string(team) : std::string()) + face;
}

}  // namespace

bool IsGameObjectName(const std::string& name) {
  if (name.empty() || name.size() > kMaxGameNameLength) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string ImportFileName(const DecodedTextureName& decoded) {
  return decoded.Code + std::to_string(decoded.Section) + decoded.Identifier + ".png";
}

TextureNameDecoder::TextureNameDecoder(const TModelo& model) : model_(model) {
  for (const auto& entry : model.Parts) {
    const TModeloPart& part = *entry.Part;
    const int number = part.SectionNumber();
    if (number > 9) continue;  // an imported file name holds one digit
    const std::string sectionText = std::to_string(number);
    struct Kind {
      const std::string* Pattern;
      bool Team, Face;
    };
    const std::array<Kind, 4> kinds{{{&part.FormatNoTeamNoFace, false, false},
                                     {&part.FormatTeamNoFace, true, false},
                                     {&part.FormatNoTeamFace, false, true},
                                     {&part.FormatTeamFace, true, true}}};
    for (const Kind& kind : kinds) {
      const bool anyLength = LowerCase(*kind.Pattern).find("%section") == std::string::npos;
      for (int team = kind.Team ? 0 : -1; team <= (kind.Team ? 3 : -1); ++team) {
        std::string tpl =
            ExpandTextureName(*kind.Pattern, std::string(1, kSkinMark), sectionText, team,
                              kind.Face ? std::string(1, kFaceMark) : std::string());
        if (tpl.size() > kMaxTemplateLength) continue;
        templates_.push_back({std::move(tpl), number, sectionText, team, kind.Face, anyLength});
      }
    }
  }
}

std::optional<DecodedTextureName> TextureNameDecoder::Decode(const std::string& name) const {
  if (!IsGameObjectName(name)) return std::nullopt;
  std::optional<DecodedTextureName> best;
  // Lower is better: a pattern naming no skin (it names this texture alone), a code of the
  // program's four characters, a shorter code, a shorter face; then the model's order.
  std::tuple<bool, bool, size_t, size_t> bestRank;
  for (const Template& t : templates_) {
    Match m;
    m.AnyCodeLength = t.AnyCodeLength;
    if (!MatchFrom(t.Text, 0, name, 0, m)) continue;
    const std::string face = m.HaveFace ? LowerCase(name.substr(m.FaceAt, m.FaceLength)) : "";
    if (t.Face && (!m.HaveFace || StartsWithText(face, "t_"))) continue;
    const std::string code = m.HaveSkin ? LowerCase(name.substr(m.SkinAt, m.SkinLength)) : "";
    DecodedTextureName d{code, t.Section, IdentifierOf(t.Team, face)};
    // Only a reading the compiler names the same way is taken; a four-character code must
    // also survive the picture file name Import Textures reads.
    if (!SameText(MakeTextureName(model_, code.empty() ? std::string("x") : code, t.SectionText,
                                  d.Identifier),
                  name))
      continue;
    if (code.size() == kCodeLength) {
      ImportName back = ParseImportName(ImportFileName(d));
      if (back.Code != d.Code || back.Section != d.Section ||
          back.Naming.Identifier != d.Identifier)
        continue;
    }
    const auto rank =
        std::make_tuple(m.HaveSkin, code.size() != kCodeLength, code.size(), face.size());
    if (!best || rank < bestRank) {
      best = d;
      bestRank = rank;
    }
  }
  return best;
}

std::optional<DecodedTextureName> DecodeTextureName(const TModelo& model, const std::string& name) {
  return TextureNameDecoder(model).Decode(name);
}

}  // namespace korvane
