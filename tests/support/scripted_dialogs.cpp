/*
 * Plays the user in headless tests: each prompt is logged first, then answered from the front of
 * the queue for its kind. Because logging comes first, a prompt without an answer still leaves its
 * title and text in Log. Message boxes handle their queue themselves, since their fallback depends
 * on the buttons; the other prompts share Take. Progress calls use no answers and only update the
 * public state.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace korvane::test {

namespace {
// A question nobody scripted fails the test: through gtest inside a gtest test, and by
// stopping the program elsewhere (Qt Test programs do not see gtest failures).
void ReportUnanswered(const std::string& what) {
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    // ADD_FAILURE does not end the test, so the callers still have to return a fallback value.
    ADD_FAILURE() << "ScriptedDialogs: no answer queued for " << what;
    return;
  }
  std::fprintf(stderr, "ScriptedDialogs: no answer queued for %s\n", what.c_str());
  std::abort();
}

// The fallback T{} is an empty file list or an empty optional. A test can also queue an empty
// optional on purpose, which counts as an answer and reports nothing.
template <typename T>
T Take(std::deque<T>& queue, const std::string& what) {
  if (queue.empty()) {
    ReportUnanswered(what);
    return T{};
  }
  // Moved out before pop_front, which destroys the element.
  T v = std::move(queue.front());
  queue.pop_front();
  return v;
}
}  // namespace

MsgResult ScriptedDialogs::MessageBox(const std::string& text, const std::string& title,
                                      MsgIcon icon, MsgButtons buttons) {
  Log.push_back({"message", title, text, icon, buttons});
  // A box with only OK asks nothing, so it must not use up an answer meant for a later question.
  if (buttons == MsgButtons::Ok) return MsgResult::Ok;
  if (Answers.empty()) {
    ReportUnanswered("question \"" + title + "\": " + text);
    return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
  }
  MsgResult r = Answers.front();
  Answers.pop_front();
  return r;
}

std::vector<std::string> ScriptedDialogs::OpenFiles(const FileDialogOptions& options) {
  Log.push_back(
      {"open", options.Title, options.Filter, MsgIcon::None, MsgButtons::Ok, options.InitialDir});
  return Take(OpenAnswers, "open dialog \"" + options.Title + "\"");
}

std::optional<std::string> ScriptedDialogs::SaveFile(const FileDialogOptions& options) {
  Log.push_back(
      {"save", options.Title, options.Filter, MsgIcon::None, MsgButtons::Ok, options.InitialDir});
  return Take(SaveAnswers, "save dialog \"" + options.Title + "\"");
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(const std::string& title,
                                                         const std::string& initialDir) {
  Log.push_back({"folder", title, initialDir});
  return Take(FolderAnswers, "folder dialog \"" + title + "\"");
}

std::optional<std::string> ScriptedDialogs::ChooseFolderWithPrompt(
    const FolderDialogOptions& options) {
  // Without a prompt the plain overload does the logging, so the box's Text is the folder alone,
  // with no "|". Both paths draw on FolderAnswers.
  if (options.Prompt.empty()) return ChooseFolder(options.Title, options.InitialDir);
  Log.push_back({"folder", options.Title, options.InitialDir + "|" + options.Prompt});
  return Take(FolderAnswers, "folder dialog \"" + options.Title + "\"");
}

std::optional<std::string> ScriptedDialogs::InputBox(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initialValue) {
  Log.push_back({"input", title, prompt + "|" + initialValue});
  return Take(InputAnswers, "input box \"" + title + "\"");
}

// The initial colour is not logged.
std::optional<Rgb> ScriptedDialogs::ChooseColor(Rgb) {
  Log.push_back({"color", "", ""});
  return Take(ColorAnswers, "colour dialog");
}

void ScriptedDialogs::ShowProgress(const std::string& message, bool) {
  Log.push_back({"progress", "", message});
  ProgressOpen = true;
}

// Updates are not logged; only the latest pair is kept, and it remains readable after
// CloseProgress.
void ScriptedDialogs::SetProgress(int position, int maximum) {
  ProgressPosition = position;
  ProgressMaximum = maximum;
}

void ScriptedDialogs::CloseProgress() {
  ProgressOpen = false;
}

std::vector<ShownBox> ScriptedDialogs::Messages() const {
  std::vector<ShownBox> out;
  for (const auto& b : Log)
    if (b.Kind == "message") out.push_back(b);
  return out;
}

}  // namespace korvane::test
