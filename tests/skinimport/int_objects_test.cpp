/*
 * Checks how the text of an INT file becomes a list of texture objects. DecodeIntText turns raw
 * bytes into 8-bit text, ParseIntTextures picks the texture lines out of that text, and
 * ReadIntTextures starts from a path. The tests feed the first two by hand to pin down syntax and
 * encodings, then read a shipped file and a missing one.
 */
#include "skinimport/int_objects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace korvane {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Of the nine object lines four count. The others are dropped for their class, the leading
// semicolon, the missing end of the line's parenthesis, or standing under another section. Case
// and spaces around the signs do not matter.
TEST(IntObjects, TextureLinesOfThePublicSection) {
  const std::string text =
      "[Public]\r\n"
      "Object=(Name=soldierSkins_x.abcd1,Class=Texture,Description=\"Red Fox\")\r\n"
      "Object=(Name=soldierSkins_x.abcd2,Class=Texture)\r\n"
      "object = ( Name=soldierSkins_x.abcd3Joe , class=texture , description=Joe, the one )\n"
      "Object=(Name=soldierSkins_x.abcd4,Class=Texture,Description=\"A, B\")\n"
      "Object=(Name=Botpack.Foo,Class=Class,MetaClass=Botpack.TournamentPlayer)\n"
      "; Object=(Name=x.commented,Class=Texture)\n"
      "Object=(Name=broken\n"
      "[Other]\n"
      "Object=(Name=soldierSkins_x.elsewhere,Class=Texture)\n";
  auto objects = ParseIntTextures(text);
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0].Package, "soldierSkins_x");
  EXPECT_EQ(objects[0].Name, "abcd1");
  EXPECT_TRUE(objects[0].HasDescription);
  EXPECT_EQ(objects[0].Description, "Red Fox");
  // A missing description is told apart from an empty one by this flag.
  EXPECT_FALSE(objects[1].HasDescription);
  EXPECT_EQ(objects[2].Name, "abcd3Joe");
  // An unquoted description ends at the next comma, as the game reads it.
  EXPECT_EQ(objects[2].Description, "Joe");
  EXPECT_EQ(objects[3].Description, "A, B");
}

TEST(IntObjects, ByteOrderMarksAndCodePage) {
  const std::string line =
      "[Public]\nObject=(Name=p.caf,Class=Texture,Description=\"Caf\xc3\xa9 \xe2\x82\xac "
      "\xe4\xb8\x80\")\n";
  auto utf8 = ParseIntTextures(DecodeIntText(Bytes("\xEF\xBB\xBF" + line)));
  ASSERT_EQ(utf8.size(), 1u);
  // The result is in the Windows-1252 code page: é becomes E9, the euro sign 80, and the Chinese
  // character, which has no place there, a question mark.
  EXPECT_EQ(utf8[0].Description, "Caf\xe9 \x80 ?");

  // FF FE marks little-endian UTF-16, so the loop appends the low byte of each unit first: the
  // euro sign, 20AC, goes in as AC 20.
  std::vector<uint8_t> utf16{0xFF, 0xFE};
  for (char16_t c : std::u16string(
           u"[Public]\nObject=(Name=p.t,Class=Texture,Description=\"\u00e9\u20ac\")\n")) {
    utf16.push_back(static_cast<uint8_t>(c & 0xFF));
    utf16.push_back(static_cast<uint8_t>(c >> 8));
  }
  auto wide = ParseIntTextures(DecodeIntText(utf16));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].Description, "\xe9\x80");

  // Plain 8-bit text stays as it is.
  auto plain = ParseIntTextures(
      DecodeIntText(Bytes("[public]\nObject=(Name=p.t,Class=Texture,Description=\xe9)\n")));
  ASSERT_EQ(plain.size(), 1u);
  // A lone E9 is not valid UTF-8; without a mark the byte must pass through unchanged.
  EXPECT_EQ(plain[0].Description, "\xe9");
}

TEST(IntObjects, ShippedSkinFile) {
  KORVANE_REQUIRE_FIXTURES();
  const std::filesystem::path file = test::SharedFixtures() / "ut99/SoldierSkins.int";
  auto objects = ReadIntTextures(file.string());
  ASSERT_GT(objects.size(), 10u);
  EXPECT_EQ(objects[0].Package, "SoldierSkins");
  EXPECT_EQ(objects[0].Name, "blkt1");
  EXPECT_EQ(objects[0].Description, "Marine");
}

TEST(IntObjects, UnreadableFileIsAClearError) {
  try {
    ReadIntTextures("/nonexistent/x.int");
    FAIL();
  } catch (const std::runtime_error& e) {
    // Only the start of the message is fixed, so a reason may follow it.
    EXPECT_NE(std::string(e.what()).find("The INT file \"/nonexistent/x.int\" cannot be read"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace korvane
