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

// Where the skin code and the face lie in the name being matched.
struct Match {
  size_t SkinAt = 0, FaceAt = 0, FaceLength = 0;
  bool HaveSkin = false, HaveFace = false;
};

bool SameTextAt(const std::string& name, size_t a, size_t b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (Lower(name[a + i]) != Lower(name[b + i])) return false;
  return true;
}

// Matches name[n..] against the template from t on; the skin mark takes exactly four
// characters, the face mark one or more, and repeated marks must repeat the same text.
bool MatchFrom(const std::string& tpl, size_t t, const std::string& name, size_t n, Match& m) {
  for (; t < tpl.size(); ++t) {
    const char c = tpl[t];
    if (c == kSkinMark) {
      if (m.HaveSkin) {
        if (name.size() - n < kCodeLength || !SameTextAt(name, m.SkinAt, n, kCodeLength))
          return false;
        n += kCodeLength;
        continue;
      }
      if (name.size() - n < kCodeLength) return false;
      m.SkinAt = n;
      m.HaveSkin = true;
      if (MatchFrom(tpl, t + 1, name, n + kCodeLength, m)) return true;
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
      for (int team = kind.Team ? 0 : -1; team <= (kind.Team ? 3 : -1); ++team) {
        std::string tpl =
            ExpandTextureName(*kind.Pattern, std::string(1, kSkinMark), sectionText, team,
                              kind.Face ? std::string(1, kFaceMark) : std::string());
        if (tpl.size() > kMaxTemplateLength || tpl.find(kSkinMark) == std::string::npos) continue;
        templates_.push_back({std::move(tpl), number, sectionText, team, kind.Face});
      }
    }
  }
}

std::optional<DecodedTextureName> TextureNameDecoder::Decode(const std::string& name) const {
  if (!IsGameObjectName(name)) return std::nullopt;
  std::optional<DecodedTextureName> best;
  size_t bestFace = 0;
  for (const Template& t : templates_) {
    Match m;
    if (!MatchFrom(t.Text, 0, name, 0, m)) continue;
    const std::string face = m.HaveFace ? LowerCase(name.substr(m.FaceAt, m.FaceLength)) : "";
    if (t.Face && (!m.HaveFace || StartsWithText(face, "t_"))) continue;
    DecodedTextureName d{LowerCase(name.substr(m.SkinAt, kCodeLength)), t.Section,
                         IdentifierOf(t.Team, face)};
    // Only a reading the compiler names the same way, and that survives the picture file
    // name, is taken.
    if (!SameText(MakeTextureName(model_, d.Code, t.SectionText, d.Identifier), name)) continue;
    ImportName back = ParseImportName(ImportFileName(d));
    if (back.Code != d.Code || back.Section != d.Section || back.Naming.Identifier != d.Identifier)
      continue;
    if (!best || face.size() < bestFace) {
      best = d;
      bestFace = face.size();
    }
  }
  return best;
}

std::optional<DecodedTextureName> DecodeTextureName(const TModelo& model, const std::string& name) {
  return TextureNameDecoder(model).Decode(name);
}

}  // namespace korvane
