/*
 * Small text helpers for picking out fields, splitting, trimming and comparing, plus a power
 * function. Case handling covers only ASCII letters and ignores the locale, so other bytes pass
 * through unchanged and must match exactly.
 */
#include "util/strings.h"

#include <cmath>

namespace korvane {

double Power(double base, double exponent) {
  // A zero base gives 0 for any exponent, 0 included, and keeps log(0) out of the formula. A
  // negative base gives NaN.
  if (base == 0.0) return 0.0;
  return std::exp(exponent * std::log(base));
}

int SeparatorPosition(int n, std::string_view separator, std::string_view text,
                      const std::function<void()>& pendingEvents) {
  // n counts from 0 but the result counts from 1, leaving 0 for "not found": in "a,b,c" separator
  // 1 is at 4.
  if (separator.empty() || n < 0) return 0;
  size_t from = 0;
  for (int found = 0;; ++found) {
    if (pendingEvents) pendingEvents();
    size_t at = text.find(separator, from);
    if (at == std::string_view::npos) return 0;
    if (found == n) return static_cast<int>(at) + 1;
    from = at + separator.size();
  }
}

std::string Field(std::string_view text, char separator, int n) {
  // Fields count from 0. A missing field and an empty one both give an empty string.
  if (n < 0) return {};
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) return {};
    start = at + 1;
  }
  size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

std::string Rest(std::string_view text, char separator, int n) {
  if (n < 0) return {};
  size_t start = 0;
  // Skips n + 1 separators: for "a,b,c" and n 0 the result is "b,c".
  for (int i = 0; i <= n; ++i) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) return {};
    start = at + 1;
  }
  return std::string(text.substr(start));
}

void Split(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
  // An empty separator would match without advancing, so the loop would never end. Entries are
  // appended; what the list already holds stays.
  if (separator.empty()) {
    list.emplace_back(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      list.emplace_back(text.substr(start));
      return;
    }
    list.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

static char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::string Trim(std::string_view text) {
  // The casts keep bytes from 0x80 up, as in UTF-8 text, from being trimmed as if they were below
  // a blank.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace korvane
