#include "skinimport/texture_name_decoder.h"

#include <array>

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

struct Match {
  std::string Skin, Face;
  bool HaveSkin = false, HaveFace = false;
};

// Matches name[n..] against the template from t on; the skin mark takes exactly four
// characters, the face mark one or more, and repeated marks must repeat the same text.
bool MatchFrom(const std::string& tpl, size_t t, const std::string& name, size_t n, Match& m) {
  if (t == tpl.size()) return n == name.size();
  const char c = tpl[t];
  if (c == kSkinMark) {
    if (m.HaveSkin) {
      if (name.size() - n < m.Skin.size() || LowerCase(name.substr(n, m.Skin.size())) != m.Skin)
        return false;
      return MatchFrom(tpl, t + 1, name, n + m.Skin.size(), m);
    }
    if (name.size() - n < kCodeLength) return false;
    m.Skin = LowerCase(name.substr(n, kCodeLength));
    m.HaveSkin = true;
    if (MatchFrom(tpl, t + 1, name, n + kCodeLength, m)) return true;
    m.HaveSkin = false;
    return false;
  }
  if (c == kFaceMark) {
    if (m.HaveFace) {
      if (name.size() - n < m.Face.size() || LowerCase(name.substr(n, m.Face.size())) != m.Face)
        return false;
      return MatchFrom(tpl, t + 1, name, n + m.Face.size(), m);
    }
    // Shortest face first.
    for (size_t len = 1; n + len <= name.size(); ++len) {
      m.Face = LowerCase(name.substr(n, len));
      m.HaveFace = true;
      if (MatchFrom(tpl, t + 1, name, n + len, m)) return true;
    }
    m.HaveFace = false;
    return false;
  }
  if (n == name.size() || Lower(name[n]) != Lower(c)) return false;
  return MatchFrom(tpl, t + 1, name, n + 1, m);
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

std::optional<DecodedTextureName> DecodeTextureName(const TModelo& model, const std::string& name) {
  if (!IsGameObjectName(name)) return std::nullopt;
  std::optional<DecodedTextureName> best;
  size_t bestFace = 0;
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
      for (int team = kind.Team ? 0 : -1; team <= (kind.Team ? 3 : -1); ++team) {
        const std::string tpl =
            ExpandTextureName(*kind.Pattern, std::string(1, kSkinMark), sectionText, team,
                              kind.Face ? std::string(1, kFaceMark) : std::string());
        if (tpl.size() > kMaxTemplateLength || tpl.find(kSkinMark) == std::string::npos) continue;
        Match m;
        if (!MatchFrom(tpl, 0, name, 0, m)) continue;
        if (kind.Face && (!m.HaveFace || StartsWithText(m.Face, "t_"))) continue;
        DecodedTextureName d{m.Skin, number, IdentifierOf(team, m.Face)};
        // Only a reading the compiler names the same way, and that survives the picture file
        // name, is taken.
        if (!SameText(MakeTextureName(model, d.Code, sectionText, d.Identifier), name)) continue;
        ImportName back = ParseImportName(ImportFileName(d));
        if (back.Code != d.Code || back.Section != d.Section ||
            back.Naming.Identifier != d.Identifier)
          continue;
        if (!best || m.Face.size() < bestFace) {
          best = d;
          bestFace = m.Face.size();
        }
      }
    }
  }
  return best;
}

}  // namespace korvane
