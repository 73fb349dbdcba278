#include "image/dither_schedule.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace korvane {
namespace {

TEST(DitherSchedule, ThreadsFollowTheWorkAndTheAsk) {
  const struct {
    int Max, Width, Height, Groups, Threads;
  } cases[] = {
      {8, 256, 256, 128, 1},     // below 128K pixels a second thread never starts
      {8, 1024, 1024, 512, 8},   // eight 128K-pixel parts
      {3, 1024, 1024, 512, 3},   // the caller's limit
      {8, 4096, 32, 16, 1},      // two groups per thread at most would be too few
      {8, 2048, 2048, 1024, 8},  // the cap
      {1, 2048, 2048, 1024, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DitherThreadCount(c.Max, 8, c.Width, c.Height, c.Groups), c.Threads)
        << c.Max << " asked, " << c.Width << "x" << c.Height;
  // Asking for none means the processors the process may use and that are idle now: never
  // more than the affinity allows, never none.
  const int automatic = DitherThreadCount(0, 64, 8192, 8192, 4096);
  EXPECT_GE(automatic, 1);
  EXPECT_LE(automatic, UsableProcessors());
}

TEST(DitherSchedule, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t old;
  ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
  EXPECT_EQ(UsableProcessors(), CPU_COUNT(&old));
  // Narrowed to one processor (as taskset does), in a thread of its own so the test's other
  // threads keep theirs.
  int narrowed = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &old)) {
        CPU_SET(cpu, &one);
        break;
      }
    if (sched_setaffinity(0, sizeof one, &one) == 0) narrowed = UsableProcessors();
  }).join();
  if (narrowed) {
    EXPECT_EQ(narrowed, 1);
  }
  EXPECT_EQ(DitherThreadCount(0, 8, 1, 1, 1), 1);
}

TEST(DitherSchedule, AWaiterWakesOnceTheGroupAboveIsFarEnoughAhead) {
  // A slow writer publishing pixel by pixel, a reader waiting for each in turn: every wait
  // ends, and no wait ends before its pixels are published.
  constexpr int kRow = 4000;
  RowProgress progress(2, kRow);
  std::atomic<int> published{0};
  std::atomic<bool> early{false};
  std::thread writer([&] {
    for (int x = 1; x <= kRow; ++x) {
      if (x % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      published.store(x);
      progress.Publish(0, x);
    }
  });
  for (int need = 1; need <= kRow; need += 37) {
    progress.WaitFor(0, need);
    if (published.load() < need) early = true;
  }
  progress.WaitFor(0, kRow);
  writer.join();
  EXPECT_FALSE(early);
}

}  // namespace
}  // namespace korvane
