/*
 * Checks names against the game's limits and strips text down to characters it accepts. The checks
 * return a complete sentence to show the user, or nothing when the name will do.
 */
#include "util/game_names.h"

namespace korvane {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Shown(char c) {
  if (c == ' ') return "a blank";
  // The cast keeps bytes from 0x80 up from counting as control characters where char is signed.
  if (static_cast<unsigned char>(c) < 0x20) return "a control character";
  return "\"" + std::string(1, c) + "\"";
}

}  // namespace

std::optional<std::string> NameLengthProblem(const std::string& kind, const std::string& name) {
  if (name.size() <= kMaxGameNameLength) return std::nullopt;
  return "The " + kind + " \"" + name + "\" has " + std::to_string(name.size()) +
         " characters; the game reads names of at most " + std::to_string(kMaxGameNameLength) +
         " characters.";
}

std::optional<std::string> PackageNameProblem(const std::string& name) {
  const std::string rule =
      " The game accepts only letters, digits and \"_\" in a package name, starting with a letter.";
  // The empty test must come before name[0] is looked at. Length is tested next, so an overlong
  // name is reported for that alone.
  if (name.empty()) return "The package name is empty." + rule;
  if (auto tooLong = NameLengthProblem("package name", name)) return tooLong;
  if (!IsAsciiLetter(name[0]))
    return "The package name \"" + name + "\" starts with " + Shown(name[0]) + "." + rule;
  for (char c : name)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_')
      return "The package name \"" + name + "\" holds " + Shown(c) + "." + rule;
  return std::nullopt;
}

std::string GameNamePart(const std::string& text) {
  // The result can be empty, start with a digit or exceed the length limit; "a.b c" gives "abc".
  std::string out;
  for (char c : text)
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_') out += c;
  return out;
}

}  // namespace korvane
