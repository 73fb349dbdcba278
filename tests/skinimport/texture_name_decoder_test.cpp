/*
 * Feeds texture names to DecodeTextureName against small models built in memory and compares the
 * code, section and identifier it returns. Model turns four name patterns and a list of section
 * numbers into a TModelo, and Check decodes one name and then sends the result back through
 * MakeTextureName, so that reading and naming must undo each other apart from letter case. The
 * test of shared textures compares the decoded fields alone, without that way back. Two short
 * tests at the end cover the file name built from a decoded name and the rule for which object
 * names are accepted.
 */
#include "skinimport/texture_name_decoder.h"

#include <gtest/gtest.h>

#include "compiler/texture_names.h"
#include "models/model_description.h"
#include "util/strings.h"

namespace korvane {
namespace {

// One pattern for each combination of team and face. The tests fill it by position, so a changed
// field order would silently give patterns to the wrong combination.
struct Patterns {
  const char* NoTeamNoFace;
  const char* NoTeamFace;
  const char* TeamNoFace;
  const char* TeamFace;
};
constexpr Patterns kDefault{"%SKIN%%SECTION%", "%SKIN%%SECTION%%FACE%", "%SKIN%%SECTION%T_%TEAM%",
                            "%SKIN%%SECTION%T_%TEAM%%FACE%"};

std::unique_ptr<TModelo> Model(const Patterns& p, std::initializer_list<int> sections) {
  auto model = std::make_unique<TModelo>();
  model->Name = "Soldier";
  model->Prefix = "soldier";
  for (int n : sections) {
    auto part = std::make_unique<TModeloPart>();
    // The section number travels in Flags, and this number is what the tests expect back as
    // Section. The "S" name given to the part below is not compared.
    part->Flags = static_cast<uint32_t>(n);
    part->FormatNoTeamNoFace = p.NoTeamNoFace;
    part->FormatNoTeamFace = p.NoTeamFace;
    part->FormatTeamNoFace = p.TeamNoFace;
    part->FormatTeamFace = p.TeamFace;
    model->Parts.push_back({"S" + std::to_string(n), std::move(part)});
  }
  return model;
}

struct Case {
  const char* Name;
  bool Found;
  const char* Code;
  int Section;
  const char* Identifier;
};

// A failed ASSERT_EQ returns from Check alone, so the caller's loop still runs its remaining
// cases. SCOPED_TRACE adds the texture name to each failure message.
void Check(const TModelo& model, const Case& c) {
  SCOPED_TRACE(c.Name);
  auto d = DecodeTextureName(model, c.Name);
  ASSERT_EQ(d.has_value(), c.Found);
  // Names that must be refused are done at this point, as there is no reading to turn back into a
  // name.
  if (!d) return;
  EXPECT_EQ(d->Code, c.Code);
  EXPECT_EQ(d->Section, c.Section);
  EXPECT_EQ(d->Identifier, c.Identifier);
  // The compiler names the reading as the package did.
  EXPECT_TRUE(
      SameText(MakeTextureName(model, d->Code, std::to_string(d->Section), d->Identifier), c.Name));
}

// A team comes back as part of the identifier. "abcd2T_1" fits %SKIN%%SECTION%T_%TEAM% as abcd, 2
// and 1, which gives "t_1"; "abcd2t_1bighead" adds a face and gives "t_1bighead". Codes and
// identifiers come back in lower case, as "Boss4Xan" shows.
TEST(DecodeTextureName, DefaultPatterns) {
  const auto model = Model(kDefault, {1, 2, 3, 4, 5});
  const Case cases[] = {
      {"abcd1", true, "abcd", 1, ""},
      {"abcd2T_1", true, "abcd", 2, "t_1"},
      {"abcd2t_1bighead", true, "abcd", 2, "t_1bighead"},
      {"Boss4Xan", true, "boss", 4, "xan"},
      {"blkt5Malcom", true, "blkt", 5, "malcom"},
      {"abcd3T_3", true, "abcd", 3, "t_3"},
      {"abcd3t_9", false, "", 0, ""},  // a face may not start with t_, and team 9 has no tag
      {"abcd9", false, "", 0, ""},     // no section 9
      {"abc1", false, "", 0, ""},      // codes have four characters
      {"abcd", false, "", 0, ""},
      {"abcd1 big", false, "", 0, ""},  // not a name the game takes
      {"abcd1.x", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const Case& c : cases) Check(*model, c);
}

TEST(DecodeTextureName, PatternsWithOtherKeys) {
  // %SECTION0% counts from zero, so "abcd0" is section 1 and "abcd1" section 2, while %SECTION% in
  // the team patterns counts from one. %TEAMNAME% is turned into the number: Green gives "t_2" and
  // Gold "t_3". Purple names no team, so that name is refused.
  const auto zeroBased = Model({"%SKIN%%SECTION0%", "%SKIN%%SECTION0%%FACE%",
                                "%SKIN%_%TEAMNAME%%SECTION%", "%SKIN%%SECTION%x%TEAM%%FACE%"},
                               {1, 2});
  const Case cases[] = {
      {"abcd0", true, "abcd", 1, ""},         {"abcd1", true, "abcd", 2, ""},
      {"abcd0joe", true, "abcd", 1, "joe"},   {"abcd_Green2", true, "abcd", 2, "t_2"},
      {"abcd_Gold1", true, "abcd", 1, "t_3"}, {"abcd2x1ann", true, "abcd", 2, "t_1ann"},
      {"abcd_Purple1", false, "", 0, ""},
  };
  for (const Case& c : cases) Check(*zeroBased, c);
}

TEST(DecodeTextureName, AFaceBeforeTheSection) {
  const auto model = Model({"%SKIN%%SECTION%", "%SKIN%%FACE%%SECTION%", "%SKIN%%SECTION%T_%TEAM%",
                            "%SKIN%%SECTION%T_%TEAM%%FACE%"},
                           {1});
  // The face sits between code and section: the four characters "abcd" are the code, the final "1"
  // the section, and "xy" is what remains for the face.
  Check(*model, {"abcdxy1", true, "abcd", 1, "xy"});
  Check(*model, {"abcd1", true, "abcd", 1, ""});
}

// A model naming textures after the whole skin name, with a fixed texture and team textures
// shared by its skins (as the bonus pack's Nali Cow does).
TEST(DecodeTextureName, WholeSkinNamesAndSharedTextures) {
  auto model = Model({"%SKIN%", "%SKIN%%SECTION%%FACE%", "%SKIN%%SECTION%T_%TEAM%",
                      "%SKIN%%SECTION%T_%TEAM%%FACE%"},
                     {2});
  auto pack = Model(
      {"cowpack", "%SKIN%%SECTION%%FACE%", "T_cow_%TEAM%", "%SKIN%%SECTION%T_%TEAM%%FACE%"}, {3});
  auto talk =
      Model({"%SKIN%Face", "%SKIN%5%FACE%", "%SKIN%5T_%TEAM%", "%SKIN%5T_%TEAM%%FACE%"}, {5});
  // Moves the single part out of each helper model, leaving one model with sections 2, 3 and 5
  // that each have their own patterns. The helpers must not be used for decoding afterwards, since
  // their parts are gone.
  for (auto* from : {&pack, &talk}) model->Parts.push_back(std::move((*from)->Parts.front()));
  // Section 2's bare %SKIN% could take nearly any name whole, so these cases fix which reading
  // wins. "AtomicCowFace" could be the code "atomiccowface" in section 2, but %SKIN%Face yields
  // the shorter "atomiccow" in section 5. "T_Cow_2" and "cowpack" go to the patterns without a
  // skin, with an empty code.
  const Case cases[] = {
      {"WarCow", true, "warcow", 2, ""},
      {"abcd", true, "abcd", 2, ""},
      {"AtomicCowFace", true, "atomiccow", 5, ""},  // the shorter code
      {"T_Cow_2", true, "", 3, "t_2"},              // names no skin
      {"cowpack", true, "", 3, ""},
      {"COW-face", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = DecodeTextureName(*model, c.Name);
    // Unlike the same assertion in Check, a failure here ends the whole test, because it stands in
    // the test body itself.
    ASSERT_EQ(d.has_value(), c.Found);
    if (!d) continue;
    EXPECT_EQ(d->Code, c.Code);
    EXPECT_EQ(d->Section, c.Section);
    EXPECT_EQ(d->Identifier, c.Identifier);
  }
}

TEST(DecodeTextureName, ImportFileNameReadsBack) {
  EXPECT_EQ(ImportFileName({"abcd", 2, "t_1bighead"}), "abcd2t_1bighead.png");
  EXPECT_EQ(ImportFileName({"abcd", 1, ""}), "abcd1.png");
}

TEST(IsGameObjectName, LettersDigitsUnderscore) {
  EXPECT_TRUE(IsGameObjectName("abcd1T_0"));
  // The length limit lies between these two lines: 63 characters pass and 64 do not.
  EXPECT_TRUE(IsGameObjectName(std::string(63, 'a')));
  EXPECT_FALSE(IsGameObjectName(std::string(64, 'a')));
  EXPECT_FALSE(IsGameObjectName(""));
  EXPECT_FALSE(IsGameObjectName("a b"));
  EXPECT_FALSE(IsGameObjectName("a-b"));
  // A single byte above the ASCII range. It is negative where char is signed, and must still not
  // count as a letter.
  EXPECT_FALSE(IsGameObjectName("caf\xe9"));
}

}  // namespace
}  // namespace korvane
