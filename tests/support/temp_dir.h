// A fresh temporary folder per test, removed afterwards; helpers to read and write files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// ../shared/fixtures beside the repository, or empty when absent (tests then skip).
std::filesystem::path SharedFixtures();

}  // namespace korvane::test

// Skips the current test with a message when the shared fixtures are absent.
#define KORVANE_REQUIRE_FIXTURES()                                                      \
  do {                                                                                  \
    if (::korvane::test::SharedFixtures().empty())                                      \
      GTEST_SKIP() << "shared fixtures folder not found (" KORVANE_SHARED_FIXTURES ")"; \
  } while (0)
