/*
 * Checks the string helpers at their edges: empty text, missing separators, indices past the end
 * and letters outside ASCII.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Strings, PowerThroughLogarithms) {
  EXPECT_DOUBLE_EQ(Power(2, 10), 1024.0);
  EXPECT_NEAR(Power(10, 0.5), 3.16227766, 1e-8);
  EXPECT_EQ(Power(0, 5), 0.0);
  // Zero has no logarithm, so a base of 0 is a case of its own; std::pow would give 1 here.
  EXPECT_EQ(Power(0, 0), 0.0);  // 0 whatever the exponent
}

TEST(Strings, SeparatorPosition) {
  // Separators are counted from 0 but positions from 1, which leaves 0 free to mean that there is
  // no such separator.
  EXPECT_EQ(SeparatorPosition(0, "|", "ab|cd|ef"), 3);
  EXPECT_EQ(SeparatorPosition(1, "|", "ab|cd|ef"), 6);
  EXPECT_EQ(SeparatorPosition(2, "|", "ab|cd|ef"), 0);
  EXPECT_EQ(SeparatorPosition(0, "::", "a::b"), 2);
  EXPECT_EQ(SeparatorPosition(0, "|", ""), 0);
  int steps = 0;
  SeparatorPosition(1, "|", "a|b|c", [&] { ++steps; });
  EXPECT_GT(steps, 0);
}

TEST(Strings, FieldAndRest) {
  // Past the last field both results are empty, so the field alone can't tell a missing field from
  // an empty one.
  struct Case {
    const char* text;
    int n;
    const char* field;
    const char* rest;
  } cases[] = {
      {"a,b,c", 0, "a", "b,c"}, {"a,b,c", 1, "b", "c"}, {"a,b,c", 2, "c", ""}, {"a,b,c", 3, "", ""},
      {"abc", 0, "abc", ""},    {"", 0, "", ""},        {"a,", 1, "", ""},     {",x", 0, "", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Field(c.text, ',', c.n), c.field) << c.text << " field " << c.n;
    EXPECT_EQ(Rest(c.text, ',', c.n), c.rest) << c.text << " rest " << c.n;
  }
}

TEST(Strings, SplitAppendsWithoutClearing) {
  std::vector<std::string> list{"keep"};
  Split("a#b", "#", list);
  EXPECT_EQ(list, (std::vector<std::string>{"keep", "a", "b"}));
  list.clear();
  // A separator at the end yields a final empty item, and empty text yields one empty item, not
  // none.
  Split("a#", "#", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", ""}));
  list.clear();
  Split("", "#", list);
  EXPECT_EQ(list, (std::vector<std::string>{""}));
  list.clear();
  Split("x<>y<>z", "<>", list);
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Strings, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(SameText("SoldierSkins", "soldierskins"));
  // The bytes are É and é in code page 1252.
  EXPECT_FALSE(SameText("\xC9", "\xE9"));  // 1252 letters outside ASCII keep their case
  EXPECT_TRUE(StartsWithText("CommandoSkins", "commando"));
  EXPECT_TRUE(EndsWithText("Model.KVREZ", ".kvrez"));
  EXPECT_EQ(Trim("  a b \t"), "a b");
}

}  // namespace
}  // namespace korvane
