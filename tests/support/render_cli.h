// What the korvane-cli render tests share: the demo written into a folder, the arguments
// that render its project, and the skip for builds or machines that cannot draw.
#pragma once

#include <string>
#include <vector>

#include "demo/demo_writer.h"
#include "support/cli_runner.h"

namespace korvane::test {

struct DemoHome {
  TempDir dir;
  DemoOutput demo = WriteDemo(dir.File("home"));
  std::string Out(const std::string& name) const { return dir.File(name); }
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"render", demo.Project, "--home", demo.ProgramFolder};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

inline const std::vector<std::string> kNoWine = {"WINEPREFIX=/nonexistent"};

}  // namespace korvane::test

// A build without the Qt renderer has no render command; a machine without EGL or an X
// server has nothing to draw with.
#define SKIP_WITHOUT_RENDER(result)                                                           \
  if ((result).Code == 2 && (result).Err.find("unknown command") != std::string::npos)        \
    GTEST_SKIP() << "korvane-cli has no render command in this build";                        \
  if ((result).Code == 1 && (result).Err.find("no OpenGL to draw with") != std::string::npos) \
  GTEST_SKIP() << "neither EGL nor an X server offers OpenGL here: " << (result).Err
