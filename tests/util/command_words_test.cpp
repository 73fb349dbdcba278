// Job-list lines split into words as a shell user expects, and refused when damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/command_words.h"

namespace korvane {
namespace {

TEST(CommandWords, SplitsAtBlanksAndKeepsQuotedWordsWhole) {
  // Quotes join what touches them into one word, and an empty pair still makes a word. A backslash
  // escapes only a quote or another backslash inside quotes; elsewhere it stays, which keeps
  // Windows paths intact.
  const struct {
    std::string Line;
    std::vector<std::string> Words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a.kvr -o out.png", {"a.kvr", "-o", "out.png"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"\"my skins/a.kvr\" --skin \"Steel Guard\"", {"my skins/a.kvr", "--skin", "Steel Guard"}},
      {"pre\"fix part\"post", {"prefix partpost"}},
      {"\"\"", {""}},
      {"\"say \\\"hi\\\" \\\\ there\"", {"say \"hi\" \\ there"}},
      {"back\\slash \"a\\b\"", {"back\\slash", "a\\b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandWords(c.Line), c.Words) << c.Line;
}

TEST(CommandWords, RefusesDamagedLines) {
  // In the second case the backslash escapes the last quote, so the word stays open. The length
  // given with "a\0b" keeps the text from ending at its zero byte.
  const struct {
    std::string Line;
    const char* Message;
  } cases[] = {
      {"a \"open", "a quote is not closed"},
      {"\"a\\\"", "a quote is not closed"},
      {std::string("a\0b", 3), "the line holds a control character"},
      {"a\nb", "the line holds a control character"},
      {std::string(kMaxCommandLine + 1, 'x'), "the line is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    try {
      SplitCommandWords(c.Line);
      ADD_FAILURE() << "accepted: " << c.Line.substr(0, 20);
    } catch (const CommandWordsError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The limit is inclusive: exactly kMaxCommandLine bytes still pass.
  EXPECT_EQ(SplitCommandWords(std::string(kMaxCommandLine, 'x')).size(), 1u);
}

}  // namespace
}  // namespace korvane
