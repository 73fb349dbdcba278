/*
 * Splits a line into words in one pass over its characters. Two flags carry the state: quoted
 * between double quotes, and inWord once a word has begun, even if it is still empty.
 */
#include "util/command_words.h"

namespace korvane {

std::vector<std::string> SplitCommandWords(std::string_view line) {
  if (line.size() > kMaxCommandLine)
    throw CommandWordsError("the line is longer than " + std::to_string(kMaxCommandLine) +
                            " bytes");
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\0' || c == '\n' || c == '\r')
      throw CommandWordsError("the line holds a control character");
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before reuse.
      word.clear();
      inWord = false;
    } else if (c == '"') {
      // Setting inWord lets "" give an empty word. A quote may also open inside a word: a"b c"d is
      // the single word ab cd.
      quoted = inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw CommandWordsError("a quote is not closed");
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace korvane
