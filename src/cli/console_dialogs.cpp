/*
 * Console side of the program's dialogs: text bound for a terminal loses its carriage returns, and
 * a question is settled at once from the preset Answer or, without one, by declining.
 */
#include "cli/console_dialogs.h"

#include <cstdio>

namespace korvane::cli {

std::string ConsoleText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r" goes only when "\n" follows it; a lone one, or one ending the text, is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

MsgResult ConsoleDialogs::MessageBox(const std::string& text, const std::string& title,
                                     MsgIcon icon, MsgButtons buttons) {
  // Counted before the Quiet test, so an error that is not printed still counts.
  if (icon == MsgIcon::Error) ++Errors;
  if (buttons == MsgButtons::Ok) {
    if (!Quiet) std::fprintf(stderr, "%s: %s\n", title.c_str(), ConsoleText(text).c_str());
    return MsgResult::Ok;
  }
  std::fprintf(stderr, "%s: %s\n", title.c_str(), ConsoleText(text).c_str());
  if (Answer) {
    std::fprintf(stderr, "  answered %s from the command line\n", *Answer ? "Yes" : "No");
    return *Answer ? MsgResult::Yes : MsgResult::No;
  }
  // Reached only without a preset answer.
  Unanswered = title;
  if (buttons == MsgButtons::YesNo) {
    std::fprintf(stderr, "  answered No (give --yes to go on)\n");
    return MsgResult::No;
  }
  std::fprintf(stderr, "  answered Cancel (give --yes to go on)\n");
  return MsgResult::Cancel;
}

void ConsoleDialogs::ShowProgress(const std::string& message, bool) {
  if (!Quiet) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace korvane::cli
