/*
 * Pins the exact text produced by the formatting functions and the input accepted by the number
 * parsers. The decimal separator used by FormatLocale is shared state set through
 * SetLocaleDecimalSeparator, whereas Format keeps the point whatever is set.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

TEST(Format, Patterns) {
  struct Case {
    // A precision on an integer or hex number is a minimum count of digits, so 7 becomes 07 or
    // 007. A number before a colon picks the argument by position from 0, hex digits are upper
    // case, and a negative value that rounds to zero loses its sign.
    std::string got, want;
  } cases[] = {
      {Format("%d", {42}), "42"},
      {Format("%dx%d", {256, 128}), "256x128"},
      {Format("%s (%dx%d)", {"Body", 64, 64}), "Body (64x64)"},
      {Format("%.2f", {1.005}), "1.00"},  // the binary value of 1.005 is just below
      {Format("%.2f", {2.5}), "2.50"},
      {Format("%1.3f", {-0.0004}), "0.000"},
      {Format("%1.5f", {3.14159265}), "3.14159"},
      {Format("%-2.2x", {0x5a}), "5A"},
      {Format("%-2.2x", {7}), "07"},
      {Format("%-4x|", {0xab}), "AB  |"},
      {Format("%s;%.2f;%d", {"a", 0.5, -3}), "a;0.50;-3"},
      {Format("Exception processing package %0:s\r\n%1:s", {"x.u", "boom"}),
       "Exception processing package x.u\r\nboom"},
      {Format("100%%", {}), "100%"},
      {Format("%.3d", {7}), "007"},
      {Format("%5d|%-5d|", {12, 12}), "   12|12   |"},
      {Format("%x", {-1}), "FFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, LocaleSeparatorOnlyWhereAsked) {
  SetLocaleDecimalSeparator(',');
  EXPECT_EQ(FormatLocale("%.2f", {1.5}), "1,50");
  EXPECT_EQ(Format("%.2f", {1.5}), "1.50");
  EXPECT_EQ(FormatGeneral(1.25, LocaleDecimalSeparator()), "1,25");
  // Puts the point back, as the setting would otherwise carry over into later tests of the same
  // process.
  SetLocaleDecimalSeparator('.');
  EXPECT_EQ(FormatLocale("%.2f", {1.5}), "1.50");
}

TEST(Format, GeneralNotation) {
  EXPECT_EQ(FormatGeneral(1.5), "1.5");
  EXPECT_EQ(FormatGeneral(2), "2");
  EXPECT_EQ(FormatGeneral(-0.25), "-0.25");
  EXPECT_EQ(FormatGeneral(0), "0");
  EXPECT_EQ(FormatGeneral(100), "100");
  EXPECT_EQ(FormatGeneral(0.1), "0.1");
  // Fifteen significant digits are kept, which is also why 0.7f, widened to double, shows its
  // float error below.
  EXPECT_EQ(FormatGeneral(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(FormatGeneral(123456.789), "123456.789");
  EXPECT_EQ(FormatGeneral(0.0001), "0.0001");
  EXPECT_EQ(FormatGeneral(1e-6), "1E-6");
  EXPECT_EQ(FormatGeneral(1.5e20), "1.5E20");
  EXPECT_EQ(FormatGeneral(static_cast<double>(0.7f)), "0.699999988079071");
}

TEST(Format, ParseNumbers) {
  int i = 0;
  EXPECT_TRUE(ParseInteger("123", i));
  EXPECT_EQ(i, 123);
  EXPECT_TRUE(ParseInteger("-7", i));
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(ParseInteger("+7", i));
  // 18446744073709551620 is 2^64 + 4 and would wrap to 4 in unchecked arithmetic.
  for (const char* bad : {"", "-", " 1", "1 ", "1.0", "0x10", "12a", "99999999999",
                          "18446744073709551620", "9223372036854775808"})
    EXPECT_FALSE(ParseInteger(bad, i)) << bad;
  int64_t big = 0;
  EXPECT_TRUE(ParseInteger("-9223372036854775808", big));
  EXPECT_EQ(big, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(ParseInteger("18446744073709551620", big));
  double d = 0;
  EXPECT_TRUE(ParseFloat("1.5", d));
  EXPECT_EQ(d, 1.5);
  // A comma is taken as the decimal separator as well.
  EXPECT_TRUE(ParseFloat("-2,25", d));
  EXPECT_EQ(d, -2.25);
  EXPECT_TRUE(ParseFloat("3", d));
  EXPECT_TRUE(ParseFloat("1e3", d));
  EXPECT_EQ(d, 1000);
  for (const char* bad : {"", "abc", "1.5x", "1..2", " 1"}) EXPECT_FALSE(ParseFloat(bad, d)) << bad;
}

}  // namespace
}  // namespace korvane
