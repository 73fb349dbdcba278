/*
 * Runs small made-up skins through MakeIntLine and compares the lines with exact text. The Skin
 * helper hands one IntSkinState from texture to texture, so what a texture gets depends on the
 * ones before it in the skin. BuildIntFile is checked apart, for its header and the order of its
 * lines.
 */
#include "compiler/int_writer.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct Tex {
  const char* Description;
  const char* Identifier;
  bool NoInt = false;
};

// Runs one skin's textures in tree order and returns the lines.
std::vector<std::string> Skin(const std::vector<Tex>& textures, const IntSettings& settings,
                              const char* skinDescription = "Red Fox") {
  // Fresh for each call, so a description used in one skin does not count as used in the next.
  IntSkinState state;
  std::vector<std::string> lines;
  bool first = true;
  int n = 0;
  for (const auto& t : textures) {
    IntLineInput in{t.Description, t.Identifier, first, skinDescription, t.NoInt};
    // The number goes up even when a texture gives no line, so a name tells the place in the tree:
    // a lone second line is still tex1.
    auto line = MakeIntLine(in, "SoldierSkins_fox", "tex" + std::to_string(n++), settings, state);
    if (line) lines.push_back(*line);
    first = false;
  }
  return lines;
}

TEST(IntWriter, DescriptionRules) {
  auto lines = Skin({{"< Default >", ""},
                     {"< Default >", ""},
                     {"<Red Team>Ivan", "t_0Ivan"},
                     {"<Blue Team>ivan", "t_1ivan"}},
                    {});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Object=(Name=SoldierSkins_fox.tex0,Class=Texture,Description=\"Red Fox\")");
  EXPECT_EQ(lines[1], "Object=(Name=SoldierSkins_fox.tex1,Class=Texture)");
  EXPECT_EQ(lines[2], "Object=(Name=SoldierSkins_fox.tex2,Class=Texture,Description=\"Ivan\")");
  EXPECT_EQ(lines[3], "Object=(Name=SoldierSkins_fox.tex3,Class=Texture)") << "same face, any case";
}

TEST(IntWriter, SameFaceInTwoSkinsAndReducedOrAms) {
  EXPECT_EQ(Skin({{"x", "a"}}, {})[0], Skin({{"x", "a"}}, {})[0]);
  // With either setting on, a repeated face loses its whole line; with both off it would keep one
  // without a description.
  auto reduced =
      Skin({{"<Red Team>Ivan", "t_0Ivan"}, {"<Red Team>Ivan", "t_0Ivan"}}, {true, false});
  ASSERT_EQ(reduced.size(), 1u);
  EXPECT_NE(reduced[0].find("Description=\"Ivan\""), std::string::npos);
  EXPECT_EQ(Skin({{"<Red Team>Ivan", "i"}, {"<Red Team>Ivan", "i"}}, {false, true}).size(), 1u);
  EXPECT_TRUE(Skin({{"<Red Team>", "i"}}, {true, false}).empty());
  EXPECT_EQ(BuildIntFile({}), "[Public]\r\n");
}

TEST(IntWriter, NoIntSectionNeverWrites) {
  EXPECT_TRUE(Skin({{"<Red Team>Ivan", "t", true}}, {}).empty());
  // The description is still used up, so a later texture of the skin with it gets none.
  auto lines = Skin({{"<Red Team>Ivan", "t", true}, {"<Red Team>Ivan", "t"}}, {});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Object=(Name=SoldierSkins_fox.tex1,Class=Texture)");
}

// Lines of an opened package keep their places; lines the program made follow in tree order.
TEST(IntWriter, PlacedLinesComeFirstInTheirOrder) {
  // The places 0, 1 and 2 put c, e and b first; a and d, at -1, follow as given.
  EXPECT_EQ(BuildIntFile({{"a", -1}, {"b", 2}, {"c", 0}, {"d", -1}, {"e", 1}}),
            "[Public]\r\nc\r\ne\r\nb\r\na\r\nd\r\n");
  EXPECT_EQ(BuildIntFile({{"x", -1}, {"y", -1}}), "[Public]\r\nx\r\ny\r\n");
}

}  // namespace
}  // namespace korvane
