// What the game accepts as a name: the engine keeps names in 64-byte buffers and splits
// "Package.Object" at dots, so package names are plain identifiers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

// 63 characters and the terminator.
inline constexpr size_t kMaxGameNameLength = 63;

// Why `kind` (for example "texture name") `name` is too long for the game, or nothing.
std::optional<std::string> NameLengthProblem(const std::string& kind, const std::string& name);

// Why the game cannot use name as a package name (only letters, digits and "_", starting with
// a letter, at most kMaxGameNameLength characters), naming the first offending character, or
// nothing.
std::optional<std::string> PackageNameProblem(const std::string& name);

// The characters of text the game keeps in an object name (letters, digits and "_"), in order;
// everything else would end the name early in an INT entry or split it into a group.
std::string GameNamePart(const std::string& text);

}  // namespace korvane
