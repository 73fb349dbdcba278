// korvane-cli demo: write the bundled demo (mesh package, model extension, example project)
// into a program folder and say how to open and compile it.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "demo/demo_writer.h"

namespace korvane::cli {

namespace {

// A path as one shell word, so the printed commands can be pasted as they are.
std::string ShellWord(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) ||
          std::string("/._-+,:=@%").find(c) != std::string::npos))
      plain = false;
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

int RunDemo(const std::vector<std::string>& args) {
  std::string folder;
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::fputs(
          "Usage: korvane-cli demo DIR\n"
          "Writes the demo player model and an example project into DIR, the program folder\n"
          "to run korvane or korvane-cli with (--home DIR). DIR must be new, empty or hold an\n"
          "earlier demo.\n",
          stdout);
      return kExitOk;
    }
    if (!a.empty() && a[0] == '-') throw UsageError("unknown option \"" + a + "\" for demo");
    if (!folder.empty()) throw UsageError("demo takes one folder");
    folder = a;
  }
  if (folder.empty()) throw UsageError("demo needs a folder to write into (korvane-cli demo DIR)");

  DemoOutput out;
  try {
    out = WriteDemo(folder);
  } catch (const DemoError& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", e.what());
    return kExitFailure;
  }
  for (const std::string& file : out.Written) std::printf("wrote %s\n", file.c_str());
  const std::string home = ShellWord(out.ProgramFolder), project = ShellWord(out.Project);
  std::printf(
      "\nDemo project: %s\n"
      "Open it:      korvane --home %s %s\n"
      "Compile it:   korvane-cli compile %s --home %s\n",
      out.Project.c_str(), home.c_str(), project.c_str(), project.c_str(), home.c_str());
  return kExitOk;
}

}  // namespace korvane::cli
