// korvane-cli starts fast because it needs no Qt library (render runs korvane-render) and
// opens libzip and the picture libraries only when an archive or a picture of their kind is
// used: none is among the libraries it is linked to.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(StartupLibraries, NoQtZipOrPictureLibraryAtStart) {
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
  for (const char* library : {"libtiff", "libjpeg", "libpng", "libgif"})
    EXPECT_EQ(needed.find(library), std::string::npos) << library << " in " << needed;
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
}

}  // namespace
