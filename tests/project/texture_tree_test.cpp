/*
 * These tests pin down the order of nodes in the tree, the reading of captions and identifiers,
 * and the notices sent around changes. Nodes are sorted as they are inserted and again when a
 * caption changes, by a different rule on each level. Other commands rely on the caption helpers
 * to recover codes and faces.
 */
#include "project/texture_tree.h"

#include <gtest/gtest.h>

#include "models/model_description.h"

namespace korvane {
namespace {

std::unique_ptr<TObjetoTextura> Texture(const std::string& description,
                                        const std::string& identifier) {
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = description;
  t->Identifier = identifier;
  return t;
}

std::vector<std::string> Captions(const TreeNode* parent) {
  std::vector<std::string> out;
  for (const auto& c : parent->Children()) out.push_back(c->Caption());
  return out;
}

TEST(TextureTree, SortOrder) {
  ArbolTexturas tree;
  tree.AddProject("SoldierSkins_x (Soldier)");
  TreeNode* alpha = tree.AddSkin("alpha (alph)");
  tree.AddSkin("Zeta (zeta)");
  // Skins sort by character value, so the capital Z comes before the small a.
  EXPECT_EQ(Captions(tree.Project()), (std::vector<std::string>{"Zeta (zeta)", "alpha (alph)"}));

  TModeloPart arms, body;
  // Sections follow their number, not their name or the order of adding: Arms is added first with
  // 2 and ends up behind Body with 1.
  arms.Flags = 2;
  body.Flags = 1;
  tree.AddSection(alpha, "Arms", &arms);
  TreeNode* bodyNode = tree.AddSection(alpha, "Body", &body);
  EXPECT_EQ(Captions(alpha), (std::vector<std::string>{"Body", "Arms"}));

  tree.AddTexture(bodyNode, Texture("<Blue Team>Aaron", "t_1aaron"));
  tree.AddTexture(bodyNode, Texture("<Gold Team>", "t_3"));
  tree.AddTexture(bodyNode, Texture("Zed", "zed"));
  tree.AddTexture(bodyNode, Texture("<Red Team>Zack", "T_0zack"));
  tree.AddTexture(bodyNode, Texture("< Default >", ""));
  // Textures are grouped by team before name: those without a team, then red, blue and gold. Hence
  // Zack of the red team precedes Aaron of the blue one, and T_0 counts the same as t_0.
  EXPECT_EQ(Captions(bodyNode),
            (std::vector<std::string>{"< Default > ()", "Zed (zed)", "<Red Team>Zack (T_0zack)",
                                      "<Blue Team>Aaron (t_1aaron)", "<Gold Team> (t_3)"}));
}

TEST(TextureTree, CaptionsTeamsAndFinding) {
  EXPECT_EQ(SkinCodeOfCaption("Red Fox (abcd)"), "abcd");
  // The last group is the code: a description holding "(" stays whole.
  EXPECT_EQ(SkinCodeOfCaption("Odd (x) (abcd)"), "abcd");
  EXPECT_EQ(SkinDescriptionOfCaption("Odd (x) (abcd)"), "Odd (x)");
  // The closing parenthesis is missing, yet the description still ends at the last " (".
  EXPECT_EQ(SkinDescriptionOfCaption("Fox) (abcd"), "Fox)");
  EXPECT_EQ(SkinCodeOfCaption("no code"), "");
  EXPECT_EQ(SkinDescriptionOfCaption("Red Fox (abcd)"), "Red Fox");
  EXPECT_EQ(FaceKey("Big Head"), "bighead");
  EXPECT_EQ(FaceNameOfDescription("<Red Team>Big Head"), "Big Head");
  EXPECT_EQ(FaceNameOfDescription("Big Head"), "Big Head");
  EXPECT_EQ(TeamOfIdentifier("t_0bighead"), 1);
  // The team is the digit plus one, leaving 0 for no team: T_3 gives 4, and t_9 gives 0 because no
  // such team exists.
  EXPECT_EQ(TeamOfIdentifier("T_3"), 4);
  EXPECT_EQ(TeamOfIdentifier("t_9"), 0);
  EXPECT_EQ(TeamOfIdentifier(""), 0);
  EXPECT_STREQ(Team(3).Tag, "<Green Team>");
  EXPECT_EQ(Team(3).Swatch, (Rgb{0, 128, 0}));

  ArbolTexturas tree;
  tree.AddProject("P (soldier)");
  TreeNode* skin = tree.AddSkin("Red Fox (abcd)");
  EXPECT_EQ(tree.FindSkinByCode("abcd"), skin);
  EXPECT_EQ(tree.FindSkinByCode("ABCD"), nullptr);
  EXPECT_EQ(ArbolTexturas::FindChildByCaption(tree.Project(), "Red Fox (abcd)"), skin);
  EXPECT_EQ(ArbolTexturas::FindChildByCaption(nullptr, "x"), nullptr);
  EXPECT_EQ(tree.FirstSelected(), nullptr);
  tree.SelectOnly(skin);
  EXPECT_EQ(tree.FirstSelected(), skin);
}

TEST(TextureTree, ChangesAreAnnouncedAndCaptionsResort) {
  ArbolTexturas tree;
  int before = 0, after = 0;
  tree.OnAboutToChange = [&] { ++before; };
  tree.OnChanged = [&] { ++after; };
  tree.AddProject("P (x)");
  TreeNode* b = tree.AddSkin("b (bbbb)");
  tree.AddSkin("c (cccc)");
  // The rename moves the node behind "c (cccc)", and the pointer remains usable for the delete
  // that follows.
  tree.SetCaption(b, "d (bbbb)");
  EXPECT_EQ(Captions(tree.Project()), (std::vector<std::string>{"c (cccc)", "d (bbbb)"}));
  tree.Delete(b);
  EXPECT_EQ(tree.Project()->ChildCount(), 1u);
  tree.Clear();
  EXPECT_TRUE(tree.Empty());
  EXPECT_EQ(before, after);
  // One project, two skins, one caption, one delete and one clear make six changes, each with a
  // notice before and after.
  EXPECT_EQ(before, 6);
}

}  // namespace
}  // namespace korvane
