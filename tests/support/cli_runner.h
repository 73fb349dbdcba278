// Runs korvane-cli as a user does (no input, output captured) for the end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvane::test {

struct CliResult {
  // -1 also stands for a command whose shell did not exit normally.
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// env: "NAME=value" settings put before the command.
inline CliResult RunCli(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}) {
  TempDir capture;
  std::string command;
  for (const std::string& e : env) command += ShellQuote(e) + " ";
  // The shell does not take a fully quoted NAME=value as an assignment, so the env program has to
  // set them.
  if (!env.empty()) command = "env " + command;
  command += ShellQuote(KORVANE_CLI_PATH);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(capture.File("out")) + " 2>" + ShellQuote(capture.File("err")) +
             " </dev/null";
  int status = std::system(command.c_str());
  CliResult r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFileText(capture.File("out"));
  r.Err = ReadFileText(capture.File("err"));
  return r;
}

}  // namespace korvane::test
