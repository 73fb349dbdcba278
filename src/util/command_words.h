// A command line written as one line of text (a job list's line): words split at spaces and
// tabs, a word in double quotes kept whole with its spaces, \" and \\ inside quotes standing
// for themselves. What a shell user writes, without the shell's expansions.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CommandWordsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A line longer than this is refused rather than split.
inline constexpr size_t kMaxCommandLine = 64 * 1024;

// Throws CommandWordsError for an unclosed quote, a line longer than kMaxCommandLine or one
// holding a NUL or line break.
std::vector<std::string> SplitCommandWords(std::string_view line);

}  // namespace korvane
