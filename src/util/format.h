// Formatting with the pattern language the program's messages and files use:
// %[index:][-][width][.precision]type with types d u x s f g %, where %x prints upper-case
// digits and precision on d/x is a minimum digit count. Format always writes "." as the
// decimal separator; FormatLocale writes the user's (see SetLocaleDecimalSeparator).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

class FormatArg {
 public:
  FormatArg(int v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(static_cast<double>(v)) {}
  FormatArg(const char* v) : value_(std::string_view(v)) {}
  FormatArg(std::string_view v) : value_(v) {}
  FormatArg(const std::string& v) : value_(std::string_view(v)) {}

  const std::variant<int64_t, double, std::string_view>& Value() const { return value_; }

 private:
  std::variant<int64_t, double, std::string_view> value_;
};

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);
std::string FormatLocale(std::string_view pattern, std::initializer_list<FormatArg> args);

// The decimal separator of the user's locale; the desktop program sets it at start-up.
char LocaleDecimalSeparator();
void SetLocaleDecimalSeparator(char separator);

// Fixed notation with the given decimals, "." always.
std::string FormatFixed(double value, int decimals);
// General notation: up to 15 significant digits, no trailing zeros, exponent only for very
// large or very small magnitudes ("1.5", "2", "1E-6"). decimalSeparator defaults to ".".
std::string FormatGeneral(double value, char decimalSeparator = '.');
// The shortest text that reads back as the same float ("." always; "nan", "inf", "-inf").
std::string FormatShortest(float value);

// Optional sign and decimal digits, nothing else (no blanks).
bool ParseInteger(std::string_view text, int64_t& out);
bool ParseInteger(std::string_view text, int& out);
// Decimal number with either "." or "," as the separator, optional sign and exponent.
bool ParseFloat(std::string_view text, double& out);

}  // namespace korvane
