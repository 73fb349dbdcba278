#include "compiler/project_gaps.h"

#include <gtest/gtest.h>

#include "compiler/compile_fixture.h"
#include "models/model_description.h"
#include "project/texture_tree.h"

namespace korvane {
namespace {

using Kind = ProjectGap::Kind;

// The findings as data, checked without a message box: the kind and place of each gap and
// each missing texture, for a section's needs and the textures it has.
TEST(ProjectGaps, FindingsAsData) {
  struct Case {
    const char* what;
    uint32_t needs;
    std::vector<const char*> identifiers;  // textures of skin abcd's Body; nullptr: no skin
    std::vector<Kind> gaps;
    std::vector<std::string> wanted;
  } cases[] = {
      {"complete", TModeloPart::NeedsDefault, {""}, {}, {}},
      {"no skins", 0, {nullptr}, {Kind::NoSkins}, {}},
      {"a section without textures", 0, {}, {Kind::NoTextures}, {"any texture"}},
      {"needs a default and every team",
       TModeloPart::NeedsDefault | TModeloPart::NeedsTeam,
       {"t_0"},
       {Kind::NoDefault, Kind::MissingTeams},
       {"< Default >", "<Blue Team>", "<Green Team>", "<Gold Team>"}},
      {"needs a face and team faces",
       TModeloPart::NeedsFace | TModeloPart::NeedsTeamFace,
       {"", "t_1big", "T_3big"},
       {Kind::NoFace, Kind::MissingTeamFaces},
       {"< Default > with a face", "<Red Team> with a face", "<Green Team> with a face"}},
      {"an empty section that needs a default",
       TModeloPart::NeedsDefault,
       {},
       {Kind::NoTextures},
       {"< Default >"}},
  };
  for (const Case& c : cases) {
    test::CompileFixture f(c.needs);
    const bool noSkin = c.identifiers.size() == 1 && c.identifiers[0] == nullptr;
    if (!noSkin) {
      TreeNode* skin = f.Skin("abcd");
      int seed = 1;
      for (const char* id : c.identifiers) f.Texture(skin, id, seed++);
    }
    const ProjectGaps gaps = FindProjectGaps(f.tree);
    EXPECT_EQ(gaps.Complete(), c.gaps.empty()) << c.what;
    ASSERT_EQ(gaps.Gaps.size(), c.gaps.size()) << c.what;
    for (size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(gaps.Gaps[i].What, c.gaps[i]) << c.what << " " << i;
      EXPECT_EQ(gaps.Gaps[i].Place, noSkin ? "" : "Skin abcd (abcd).Body") << c.what;
    }
    ASSERT_EQ(gaps.Missing.size(), c.wanted.size()) << c.what;
    for (size_t i = 0; i < c.wanted.size(); ++i) {
      EXPECT_EQ(gaps.Missing[i].Place, "Skin abcd (abcd).Body") << c.what;
      EXPECT_EQ(gaps.Missing[i].Wanted, c.wanted[i]) << c.what;
    }
  }
}

// A section whose names hold no skin code (a fixed texture, team textures named after the
// model) is the same for every skin: a skin without textures there lacks nothing while
// another skin holds them.
TEST(ProjectGaps, ASectionTheSkinsShare) {
  for (const bool shared : {true, false}) {
    test::CompileFixture f(TModeloPart::AllowsTeam);
    TModeloPart& body = *f.model.Parts[0].Part;
    if (shared) {
      body.FormatNoTeamNoFace = "pack";
      body.FormatTeamNoFace = "T_pack_%TEAM%";
    }
    f.Texture(f.Skin("abcd"), "", 1);
    f.Skin("efgh");
    const ProjectGaps gaps = FindProjectGaps(f.tree);
    EXPECT_EQ(gaps.Complete(), shared);
    EXPECT_EQ(gaps.Missing.size(), shared ? 0u : 1u);
  }
  // No skin holds them: the skin is told, as for any section.
  test::CompileFixture none;
  none.model.Parts[0].Part->FormatNoTeamNoFace = "pack";
  none.Skin("abcd");
  EXPECT_EQ(FindProjectGaps(none.tree).Gaps.size(), 1u);
}

}  // namespace
}  // namespace korvane
