#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace korvane {
namespace {

TEST(Random, GuidsDiffer) {
  std::set<Guid> seen;
  for (int i = 0; i < 64; ++i) seen.insert(NewGuid());
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Random, SeededGeneratorIsRepeatableAndInRange) {
  ClockRandom a(12345), b(12345);
  std::vector<uint32_t> first, second;
  for (int i = 0; i < 100; ++i) {
    first.push_back(a.Next(1000));
    second.push_back(b.Next(1000));
  }
  EXPECT_EQ(first, second);
  for (uint32_t v : first) EXPECT_LT(v, 1000u);

  // The step is x' = 134775813 x + 1 and a range takes the high bits of x' * range.
  ClockRandom c(0);
  EXPECT_EQ(c.NextUInt32(), 1u);
  EXPECT_EQ(c.NextUInt32(), 134775814u);
  ClockRandom d(1);
  EXPECT_EQ(d.Next(100), static_cast<uint32_t>((uint64_t{134775814} * 100) >> 32));
  ClockRandom e(7);
  EXPECT_EQ(e.Next(1), 0u);
}

}  // namespace
}  // namespace korvane
