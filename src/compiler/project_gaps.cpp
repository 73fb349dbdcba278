/*
 * Compares each section's textures with what its model part requires and turns the result into a
 * question. FindProjectGaps walks the nodes and fills two lists: Gaps, the reasons, which alone
 * decide whether the project is complete, and Missing, the single textures shown as detail. Each
 * Missing entry comes from a section that also has a gap, so testing Gaps is enough.
 */
#include "compiler/project_gaps.h"

#include <set>

#include "models/model_description.h"
#include "platform/dialogs.h"
#include "project/texture_tree.h"
#include "util/strings.h"

namespace korvane {

std::string ProjectGap::Text() const {
  switch (What) {
    case Kind::NoSkins:
      return "There isn't any skins in the project.";
    case Kind::NoTextures:
      return Place + " does not have enough textures.";
    case Kind::NoDefault:
      return Place + " needs a default texture.";
    case Kind::NoFace:
      return Place + " needs a face texture.";
    case Kind::MissingTeams:
      return Place + " needs all default team textures.";
    case Kind::MissingTeamFaces:
      return Place + " needs all team textures with face.";
  }
  return Place;
}

ProjectGaps FindProjectGaps(const ArbolTexturas& tree) {
  ProjectGaps found;
  // The sections whose textures the skins share, where some skin holds them: one skin holding
  // them serves all.
  std::set<const TModeloPart*> sharedHeld;
  // This needs a pass of its own: the skin that holds a shared section may come after one whose
  // copy is empty.
  for (TreeNode* node : tree.Nodes())
    if (node->Level() == 2 && node->Part() && node->ChildCount() > 0 &&
        node->Part()->SharedBySkins())
      sharedHeld.insert(node->Part());
  int skins = 0;
  std::string skinCaption;
  for (TreeNode* node : tree.Nodes()) {
    if (node->Level() == 1) {
      ++skins;
      // Sections take the caption of the last skin met, so the walk relies on a skin's node coming
      // before those of its sections.
      skinCaption = node->Caption();
      continue;
    }
    if (node->Level() != 2) continue;
    // Such a section is passed over completely and adds to neither list.
    if (node->ChildCount() == 0 && sharedHeld.count(node->Part())) continue;
    const std::string place = skinCaption + "." + node->Caption();
    auto gap = [&](ProjectGap::Kind kind) { found.Gaps.push_back({kind, place}); };
    if (node->ChildCount() == 0) gap(ProjectGap::Kind::NoTextures);
    // What the identifiers show: empty is the default, "T_2" alone is the third team's plain
    // texture, "T_2" with more after it is that team's with a face, and anything else is a face
    // without a team.
    bool hasDefault = false, hasFace = false, plain[4] = {}, withFace[4] = {};
    for (const auto& child : node->Children()) {
      if (!child->Texture()) continue;
      const std::string& id = child->Texture()->Identifier;
      if (id.empty()) {
        hasDefault = true;
        continue;
      }
      bool team = false;
      for (int t = 0; t < 4; ++t)
        if (id.size() >= 3 && SameText(id.substr(0, 3), "T_" + std::to_string(t))) {
          team = true;
          (id.size() == 3 ? plain : withFace)[t] = true;
        }
      // A team's texture does not count as the plain face that NeedsFace asks for.
      if (!team) hasFace = true;
    }
    const TModeloPart* part = node->Part();
    // Remembered to tell below whether this section added any entry of its own.
    const size_t missingBefore = found.Missing.size();
    auto lack = [&](const char* tag, const char* what) {
      found.Missing.push_back({place, tag + std::string(what)});
    };
    auto lackTeams = [&](const bool(&has)[4], const char* what) {
      // Team(0) is the tag for no team, so array index 0 to 3 stands for Team(1) to Team(4).
      for (int t = 0; t < 4; ++t)
        if (!has[t]) lack(Team(t + 1).Tag, what);
    };
    auto all = [](const bool(&v)[4]) { return v[0] && v[1] && v[2] && v[3]; };
    // An empty section already has its NoTextures gap, so its requirements give no further
    // reasons. They are still listed in Missing: an empty section needing a default and all plain
    // teams gives one gap and five entries.
    if (part && node->ChildCount() > 0) {
      if (part->Has(TModeloPart::NeedsDefault) && !hasDefault) gap(ProjectGap::Kind::NoDefault);
      if (part->Has(TModeloPart::NeedsFace) && !hasFace) gap(ProjectGap::Kind::NoFace);
      if (part->Has(TModeloPart::NeedsTeam) && !all(plain)) gap(ProjectGap::Kind::MissingTeams);
      if (part->Has(TModeloPart::NeedsTeamFace) && !all(withFace))
        gap(ProjectGap::Kind::MissingTeamFaces);
    }
    if (part) {
      if (part->Has(TModeloPart::NeedsDefault) && !hasDefault) lack(Team(0).Tag, "");
      if (part->Has(TModeloPart::NeedsFace) && !hasFace) lack(Team(0).Tag, " with a face");
      if (part->Has(TModeloPart::NeedsTeam)) lackTeams(plain, "");
      if (part->Has(TModeloPart::NeedsTeamFace)) lackTeams(withFace, " with a face");
    }
    // An empty section with no listed requirement, or with no part, would otherwise have a reason
    // but no line in the list.
    if (node->ChildCount() == 0 && found.Missing.size() == missingBefore)
      found.Missing.push_back({place, "any texture"});
  }
  if (skins == 0) found.Gaps.push_back({ProjectGap::Kind::NoSkins, ""});
  return found;
}

std::string ProjectGapsQuestion(const ProjectGaps& gaps) {
  std::string question;
  for (const ProjectGap& gap : gaps.Gaps) question += gap.Text() + "\r\n";
  // The list goes between the reasons and the question, so the question stays the box's last line.
  if (!gaps.Missing.empty()) {
    // Enough lines to act on; a box taller than the screen helps nobody.
    constexpr size_t kShown = 12;
    // With 15 entries the list shows 12 and then "... and 3 more"; with exactly 12 there is no
    // such line.
    question += "\r\nMissing textures:";
    for (size_t i = 0; i < gaps.Missing.size() && i < kShown; ++i)
      question += "\r\n" + gaps.Missing[i].Text();
    if (gaps.Missing.size() > kShown)
      question += "\r\n... and " + std::to_string(gaps.Missing.size() - kShown) + " more";
    question += "\r\n";
  }
  return question + "\r\nDo you want to continue?";
}

bool CheckProjectComplete(const ArbolTexturas& tree, Dialogs& dialogs) {
  const ProjectGaps gaps = FindProjectGaps(tree);
  if (gaps.Complete()) return true;
  // Any answer other than Yes stops the compile.
  return dialogs.MessageBox(ProjectGapsQuestion(gaps), "Error, project is incomplete!",
                            MsgIcon::Error, MsgButtons::YesNo) == MsgResult::Yes;
}

}  // namespace korvane
