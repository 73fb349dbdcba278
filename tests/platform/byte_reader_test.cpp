#include "platform/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

// A seek may go past the end, as a file seek may; what is left is then nothing, never a count
// wrapped round to the largest size.
TEST(ByteReader, RemainingAfterEverySeek) {
  const std::vector<uint8_t> bytes(10, 7);
  struct Case {
    size_t seek;
    size_t remaining;
    bool atEnd;
  } cases[] = {{0, 10, false}, {4, 6, false}, {9, 1, false},
               {10, 0, true},  {11, 0, true}, {1000, 0, true}};
  for (const Case& c : cases) {
    ByteReader r(bytes);
    r.Seek(c.seek);
    EXPECT_EQ(r.Remaining(), c.remaining) << c.seek;
    EXPECT_EQ(r.AtEnd(), c.atEnd) << c.seek;
    if (c.remaining == 0) {
      EXPECT_THROW(r.ReadByte(), ReadError) << c.seek;
      EXPECT_THROW(r.Require(1), ReadError) << c.seek;
      EXPECT_THROW(r.RequireElements(1, 1), ReadError) << c.seek;
    } else {
      EXPECT_EQ(r.ReadByte(), 7) << c.seek;
    }
  }
}

}  // namespace
}  // namespace korvane
