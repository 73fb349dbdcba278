/*
 * Turns numbers and text into strings by a pattern, and parses numbers back. Format and
 * FormatLocale share DoFormat and differ only in the decimal separator they pass. DoFormat scans
 * the pattern, gathers each conversion into a Shape, picks its argument and hands both to Convert,
 * which checks the argument's type and throws std::invalid_argument on a mismatch. The parsers
 * report failure by returning false and leave the output untouched.
 */
#include "util/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace korvane {

namespace {

// Shared by the whole process without a lock, so it has to be set before other threads start
// formatting.
char g_decimalSeparator = '.';

std::string FixedDigits(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  if (decimals < 0) decimals = 0;
  // The cap keeps the result within buf: the largest double has 309 digits before the point, and
  // with a sign, the point and 60 decimals that makes 371 characters.
  if (decimals > 60) decimals = 60;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  std::string s(buf, res.ptr);
  // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals gives "0.00", not
  // "-0.00".
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string WithSeparator(std::string s, char separator) {
  if (separator != '.')
    for (char& c : s)
      if (c == '.') c = separator;
  return s;
}

// One parsed conversion. A width or precision of -1 means that the pattern gave none, which
// differs from a precision of 0.
struct Shape {
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

// Pads with blanks only and never cuts: text already wider than the width passes unchanged.
std::string Pad(std::string s, const Shape& shape) {
  if (shape.width > 0 && static_cast<int>(s.size()) < shape.width) {
    std::string pad(shape.width - s.size(), ' ');
    s = shape.left ? s + pad : pad + s;
  }
  return s;
}

std::string Convert(const FormatArg& arg, const Shape& shape, char separator) {
  const auto& v = arg.Value();
  switch (shape.type) {
    case 'd':
    case 'u': {
      if (!std::holds_alternative<int64_t>(v))
        throw std::invalid_argument("Format: %d needs an integer");
      int64_t n = std::get<int64_t>(v);
      // %u keeps the low 32 bits, so -1 prints as 4294967295.
      if (shape.type == 'u') n = static_cast<uint32_t>(n);
      bool neg = n < 0;
      // Negating as unsigned also works for the smallest int64_t, whose magnitude does not fit in
      // int64_t.
      uint64_t mag = neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
      std::string digits = std::to_string(mag);
      // Zeros are added before the sign is put on, so -5 with precision 3 gives "-005".
      if (shape.precision > static_cast<int>(digits.size()))
        digits.insert(0, shape.precision - digits.size(), '0');
      return Pad(neg ? "-" + digits : digits, shape);
    }
    case 'x': {
      if (!std::holds_alternative<int64_t>(v))
        throw std::invalid_argument("Format: %x needs an integer");
      int64_t n = std::get<int64_t>(v);
      // A value that fits in 32 bits, signed or unsigned, prints as 32 bits: -1 gives FFFFFFFF
      // rather than sixteen digits. Values outside that range print all 64 bits.
      uint64_t u =
          (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<uint32_t>::max())
              ? static_cast<uint32_t>(n)
              : static_cast<uint64_t>(n);
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, u, 16);
      std::string digits(buf, res.ptr);
      for (char& c : digits)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
      if (shape.precision > static_cast<int>(digits.size()))
        digits.insert(0, shape.precision - digits.size(), '0');
      return Pad(digits, shape);
    }
    case 's': {
      std::string s;
      if (std::holds_alternative<std::string_view>(v))
        s = std::string(std::get<std::string_view>(v));
      else
        throw std::invalid_argument("Format: %s needs a text");
      // For text the precision is a maximum length in bytes: "abcdef" with .3 gives "abc".
      if (shape.precision >= 0 && static_cast<int>(s.size()) > shape.precision)
        s.resize(shape.precision);
      return Pad(s, shape);
    }
    case 'f':
    case 'g': {
      double d;
      if (std::holds_alternative<double>(v))
        d = std::get<double>(v);
      else if (std::holds_alternative<int64_t>(v))
        d = static_cast<double>(std::get<int64_t>(v));
      else
        throw std::invalid_argument("Format: %f needs a number");
      // %f writes 2 decimals when no precision is given; %g takes no account of the precision.
      if (shape.type == 'f')
        return Pad(
            WithSeparator(FixedDigits(d, shape.precision < 0 ? 2 : shape.precision), separator),
            shape);
      return Pad(FormatGeneral(d, separator), shape);
    }
    default:
      throw std::invalid_argument(std::string("Format: unknown conversion %") + shape.type);
  }
}

std::string DoFormat(std::string_view pattern, std::initializer_list<FormatArg> args,
                     char separator) {
  std::vector<const FormatArg*> list;
  // Only pointers are kept; the arguments belong to the caller's initializer list, which outlives
  // this call.
  for (const auto& a : args) list.push_back(&a);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    auto readNumber = [&](int& target) {
      size_t s = j;
      int n = 0;
      // Stopping once n reaches 100000 keeps it below 1000000, so the int cannot overflow. Without
      // a digit the target keeps its value.
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && n < 100000)
        n = n * 10 + (pattern[j++] - '0');
      if (j > s) target = n;
      return j > s;
    };
    Shape shape;
    int index = -1;
    {
      // Leading digits may be an argument index or a width, and only a following ':' tells which.
      // Otherwise j goes back and the digits are read again as the width: "%1:5d" has index 1 and
      // width 5, "%5d" just width 5.
      size_t save = j;
      int n = -1;
      if (readNumber(n) && j < pattern.size() && pattern[j] == ':') {
        index = n;
        ++j;
      } else {
        j = save;
      }
    }
    if (j < pattern.size() && pattern[j] == '-') {
      shape.left = true;
      ++j;
    }
    readNumber(shape.width);
    if (j < pattern.size() && pattern[j] == '.') {
      ++j;
      // A dot without digits means precision 0, so "%.f" prints no decimals.
      shape.precision = 0;
      readNumber(shape.precision);
    }
    if (j >= pattern.size()) throw std::invalid_argument("Format: incomplete conversion");
    // Setting this bit turns an upper-case letter into lower case, so %D works like %d.
    shape.type = static_cast<char>(pattern[j] | 0x20);
    size_t argIndex = index >= 0 ? static_cast<size_t>(index) : next;
    if (argIndex >= list.size()) throw std::invalid_argument("Format: too few arguments");
    // An explicit index also moves the running position: in "%1:s %s" the second conversion takes
    // argument 2.
    next = argIndex + 1;
    out += Convert(*list[argIndex], shape, separator);
    i = j;
  }
  return out;
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return DoFormat(pattern, args, '.');
}

std::string FormatLocale(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return DoFormat(pattern, args, g_decimalSeparator);
}

char LocaleDecimalSeparator() {
  return g_decimalSeparator;
}
void SetLocaleDecimalSeparator(char separator) {
  g_decimalSeparator = separator;
}

std::string FormatFixed(double value, int decimals) {
  return FixedDigits(value, decimals);
}

std::string FormatGeneral(double value, char decimalSeparator) {
  // Comparing with 0.0 also catches negative zero, which would otherwise print a sign.
  if (value == 0.0) return "0";
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  char buf[64];
  // 15 significant digits in scientific form tell the decimal exponent after rounding.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);
  size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  std::string mantissa = sci.substr(0, e);
  bool neg = mantissa[0] == '-';
  if (neg) mantissa.erase(0, 1);
  // Collects the significant digits without point or trailing zeros; together with the exponent
  // they decide the layout. 1234.5 gives digits 12345 and exponent 3, so four digits go before the
  // separator.
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // The exponent is the one after rounding: 999999999999999.9 rounds up to exponent 15 and prints
  // as "1E15".
  if (exponent >= 15 || std::fabs(value) < 0.00001) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += decimalSeparator + digits.substr(1);
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out = "0";
    out += decimalSeparator;
    // 0.05 has exponent -2, so one zero goes between the separator and the 5.
    out += std::string(-exponent - 1, '0') + digits;
  } else {
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      // Puts back the zeros stripped from a whole number: 1200 has digits 12 and exponent 3, so
      // two are added.
      out = digits + std::string(intDigits - digits.size(), '0');
    } else {
      out = digits.substr(0, intDigits) + decimalSeparator + digits.substr(intDigits);
    }
  }
  return neg ? "-" + out : out;
}

bool ParseInteger(std::string_view text, int64_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  if (i >= text.size()) return false;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    // A negative number may be one larger in magnitude, which admits the smallest int64_t. The
    // test runs before the multiplication, so value never wraps.
    const uint64_t limit =
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0);
    const auto digit = static_cast<unsigned>(c - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = neg ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

bool ParseInteger(std::string_view text, int& out) {
  int64_t v;
  if (!ParseInteger(text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseFloat(std::string_view text, double& out) {
  std::string s(text);
  // Both separators become '.', so a number with two of them, such as "1,234.5", stops the parser
  // early and fails the test that the whole text was used.
  for (char& c : s)
    if (c == ',') c = '.';
  const char* b = s.data();
  const char* e = s.data() + s.size();
  // std::from_chars accepts no leading plus sign, so it is skipped first.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  double v;
  auto res = std::from_chars(b, e, v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != e) return false;
  out = v;
  return true;
}

std::string FormatShortest(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace korvane
