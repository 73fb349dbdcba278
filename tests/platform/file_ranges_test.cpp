/*
 * Checks reading parts of an open file by offset and size. A range is first held against the size
 * found on opening, then the read itself notices a file that has become shorter since. Most
 * failures are compared by message, which tells these two cases apart, as well as files of the
 * wrong kind.
 */
#include "platform/file_ranges.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// Without an exception the result is a text that matches no expected message, so a missing error
// fails the comparison. Exceptions of other types pass through.
std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const FileError& e) {
    return e.what();
  }
  return "no error";
}

TEST(FileRanges, ReadsExactlyTheRangeAskedFor) {
  test::TempDir dir;
  const std::string file = dir.File("data.bin");
  test::WriteFileText(file, "0123456789");
  files::FileRanges ranges(file);
  EXPECT_EQ(ranges.Size(), 10u);
  EXPECT_EQ(ranges.Read(2, 3), (std::vector<uint8_t>{'2', '3', '4'}));
  EXPECT_EQ(ranges.Read(0, 10).size(), 10u);
  // An empty range exactly at the end is still inside the file; one starting at 11 is refused in
  // the next test.
  EXPECT_TRUE(ranges.Read(10, 0).empty());
}

// The range is checked before anything is allocated, so a huge size claimed by a damaged
// table costs nothing.
TEST(FileRanges, RefusesRangesOutsideTheFile) {
  test::TempDir dir;
  const std::string file = dir.File("data.bin");
  test::WriteFileText(file, "0123456789");
  files::FileRanges ranges(file);
  // 8+3 ends at 11, one past the end, and 11+0 starts past it. UINT64_MAX+2 wraps round to 1, so a
  // check that simply added the two would let it through.
  struct Case {
    uint64_t Offset, Size;
  } cases[] = {{8, 3}, {11, 0}, {0, uint64_t{1} << 62}, {UINT64_MAX, 2}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ranges.Holds(c.Offset, c.Size)) << c.Offset << "+" << c.Size;
    EXPECT_NE(
        ErrorOf([&] { ranges.Read(c.Offset, c.Size); }).find("lie outside the file (10 bytes)"),
        std::string::npos);
  }
}

TEST(FileRanges, SaysWhenTheFileShrankSinceItWasOpened) {
  test::TempDir dir;
  const std::string file = dir.File("data.bin");
  test::WriteFileText(file, "0123456789");
  files::FileRanges ranges(file);
  std::filesystem::resize_file(file, 4);
  // The range ends at byte 8, inside the 10 bytes seen on opening, so it passes the range check.
  // Only the read finds the end at 4.
  EXPECT_EQ(
      ErrorOf([&] { ranges.Read(2, 6); }),
      "Cannot read " + file + ": the file ends early, at 4 bytes, before the 6 bytes at offset 2");
}

TEST(FileRanges, OpensOnlyRegularFiles) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening alone must fail, before any read is asked for.
  EXPECT_EQ(ErrorOf([&] { files::FileRanges ranges(fifo); }),
            "Cannot read " + fifo + ": not a regular file");
  EXPECT_EQ(ErrorOf([] { files::FileRanges ranges("/dev/zero"); }),
            "Cannot read /dev/zero: not a regular file");
  EXPECT_NE(ErrorOf([&] { files::FileRanges ranges(dir.File("missing")); }).find("No such file"),
            std::string::npos);
}

}  // namespace
}  // namespace korvane
