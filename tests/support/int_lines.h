// The object lines of an INT file, for comparing one the program wrote with the original.
#pragma once

#include <string>
#include <vector>

#include "util/strings.h"

namespace korvane::test {

// Every "Object=" line in file order, lower-cased (the game reads names in any case).
inline std::vector<std::string> IntObjectLines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text + "\n") {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (StartsWithText(line, "Object=")) out.push_back(LowerCase(line));
    line.clear();
  }
  return out;
}

}  // namespace korvane::test
