// korvane-cli starts fast because it needs no Qt library (render runs korvane-render) and
// opens libzip and libtiff only when an archive or a TIFF picture is used: none is among the
// libraries it is linked to.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(StartupLibraries, NoQtZipOrTiffLibraryAtStart) {
  const std::string command = std::string("readelf -d '") + KORVANE_CLI_PATH + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()))
    if (std::string(line).find("(NEEDED)") != std::string::npos) needed += line;
  if (needed.empty()) GTEST_SKIP() << "readelf is not available";
  EXPECT_EQ(needed.find("libQt"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libzip"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libtiff"), std::string::npos) << needed;
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
}

}  // namespace
