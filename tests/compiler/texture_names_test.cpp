/*
 * Checks how a texture's name is built from a pattern, and how the pattern is chosen.
 * ExpandTextureName fills in the placeholders, ParseTextureIdentifier splits an identifier into
 * team and face, and MakeTextureName uses that split to pick one of a model part's four patterns.
 */
#include "compiler/texture_names.h"

#include <gtest/gtest.h>

#include "models/model_description.h"

namespace korvane {
namespace {

TEST(TextureNames, ExpandPatterns) {
  // Placeholders match in any case, and unknown ones vanish. SECTION0 is the section less one, so
  // 3 gives 2, and a section that is no number gives 0. A placeholder left open at the end is
  // still filled in, while a lone closing percent sign is dropped.
  struct Case {
    const char* pattern;
    const char* section;
    int team;
    const char* face;
    const char* want;
  } cases[] = {
      {"%SKIN%%SECTION%T_%TEAM%%FACE%", "2", 1, "F", "abcd2T_1F"},
      {"%SKIN%%SECTION0%", "1", -1, "", "abcd0"},
      {"%SKIN%%SECTION0%", "x", -1, "", "abcd0"},
      {"%SKIN%%SECTION0%%SECTION%", "3", -1, "", "abcd22"},
      {"%skin%_%teamname%", "1", 2, "", "abcd_Green"},
      {"%SKIN%%FACE", "1", -1, "Ivan", "abcdIvan"},
      {"plain", "1", -1, "", "plain"},
      {"a%FOO%b", "1", -1, "", "ab"},
      {"%TEAMNAME%x", "1", -1, "", "x"},
      {"%TEAMNAME%x", "1", 7, "", "x"},
      {"", "1", -1, "", ""},
      {"100%", "1", -1, "", "100"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandTextureName(c.pattern, "abcd", c.section, c.team, c.face), c.want) << c.pattern;
}

TEST(TextureNames, IdentifiersAndPatternChoice) {
  EXPECT_EQ(ParseTextureIdentifier("t_2").Team, 2);
  EXPECT_EQ(ParseTextureIdentifier("T_2").Team, 2);
  EXPECT_EQ(ParseTextureIdentifier("t_1Ivan").Face, "Ivan");
  // Without a digit after the prefix there is no team, which is reported as -1.
  EXPECT_EQ(ParseTextureIdentifier("t_x").Team, -1);
  EXPECT_EQ(ParseTextureIdentifier("Ivan").Face, "Ivan");
  EXPECT_EQ(ParseTextureIdentifier("").Team, -1);

  TModelo model;
  model.Name = "Soldier";
  model.Parts.push_back({"Body", std::make_unique<TModeloPart>()});
  TModeloPart& p = *model.Parts.back().Part;
  p.Flags = 2;
  p.FormatNoTeamNoFace = "%SKIN%%SECTION%";
  p.FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  p.FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
  p.FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  EXPECT_EQ(MakeTextureName(model, "abcd", "2", "t_1F"), "abcd2T_1F");
  EXPECT_EQ(MakeTextureName(model, "abcd", "2", "t_1"), "abcd2T_1");
  EXPECT_EQ(MakeTextureName(model, "abcd", "2", "F"), "abcd2F");
  EXPECT_EQ(MakeTextureName(model, "abcd", "2", ""), "abcd2");
  EXPECT_THROW(MakeTextureName(model, "abcd", "3", ""), std::runtime_error);
}

}  // namespace
}  // namespace korvane
