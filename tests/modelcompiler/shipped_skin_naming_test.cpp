#include "modelcompiler/shipped_skin_naming.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

ShippedSkins Cow() {
  ShippedSkins s;
  s.SkinName = "WarCow";
  s.FaceName = "WarCowFace";
  s.TeamSkin = "T_cow_";
  s.FixedTextures = {{2, "cowpack"}};
  s.TextureNames = {"warcow", "warcowface", "atomiccow", "cowpack", "t_cow_0", "t_cow_1"};
  return s;
}

TEST(ShippedSkinNaming, TexturesNamedOutrightGetTheirPatterns) {
  const ShippedNaming n = DeriveShippedNaming(Cow(), {1, 2}, {1, 2});
  ASSERT_EQ(n.Sections.size(), 2u);
  EXPECT_EQ(n.Sections.at(1).NoTeamNoFace, "%SKIN%");
  EXPECT_FALSE(n.Sections.at(1).Team);  // the team textures replace the pack
  EXPECT_EQ(n.Sections.at(2).NoTeamNoFace, "cowpack");
  EXPECT_TRUE(n.Sections.at(2).Team);
  EXPECT_EQ(n.TalkNoTeamNoFace, "%SKIN%Face");
}

// Without a texture named as the default skin the default patterns stay, whatever else the
// class says: the stock scheme names textures skin + section number.
TEST(ShippedSkinNaming, NothingWithoutATextureNamedAsTheSkin) {
  ShippedSkins stock = Cow();
  stock.TextureNames = {"warcow1", "warcow2", "warcow2t_0", "cowpack", "t_cow_0"};
  EXPECT_TRUE(DeriveShippedNaming(stock, {1, 2}, {1, 2}).Empty());
  ShippedSkins unknown = Cow();
  unknown.TextureNames.clear();
  EXPECT_TRUE(DeriveShippedNaming(unknown, {1, 2}, {1, 2}).Empty());
}

}  // namespace
}  // namespace korvane
