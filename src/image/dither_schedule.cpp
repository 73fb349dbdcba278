#include "image/dither_schedule.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace korvane {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int IdleProcessors() {
  const int usable = UsableProcessors();
  // The fourth field is "runnable/total", this process's thread among the runnable.
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return usable;
  double ignored[3];
  int runnable = 0, total = 0;
  const bool read = std::fscanf(file, "%lf %lf %lf %d/%d", &ignored[0], &ignored[1], &ignored[2],
                                &runnable, &total) == 5;
  std::fclose(file);
  if (!read || runnable < 1) return usable;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const int idle =
      static_cast<int>(std::max<long>(1, (online > 0 ? online : usable) - (runnable - 1)));
  return std::min(usable, idle);
}

int DitherThreadCount(int maxThreads, int cap, int width, int height, int groups) {
  const int wanted = maxThreads > 0 ? maxThreads : IdleProcessors();
  const int64_t byPixels = int64_t{width} * height / 131072;
  return std::max(1, std::min({wanted, cap, groups / 8,
                               static_cast<int>(std::min<int64_t>(byPixels, 1 << 20))}));
}

RowProgress::RowProgress(int groups, int rowPixels)
    : slots_(new Slot[static_cast<size_t>(std::max(groups, 1))]), rowPixels_(rowPixels) {}

void RowProgress::WaitSlow(Slot& s, int pixels) const {
  // A chunk of a group takes a few microseconds; spinning about that long catches the common
  // case of a thread just behind without a system call.
  for (int spins = 0; spins < 256; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (s.Pixels.load(std::memory_order_acquire) >= pixels) return;
  }
  const int wakeAt = std::min(pixels + rowPixels_ / 4, rowPixels_);
  for (;;) {
    s.WakeAt.store(wakeAt, std::memory_order_seq_cst);
    const int now = s.Pixels.load(std::memory_order_seq_cst);
    if (now >= wakeAt) {
      s.WakeAt.store(kAwake, std::memory_order_relaxed);
      return;
    }
    // Returns once the count differs from now (woken, or on a spurious wake-up after a
    // publish that did not reach wakeAt): look again.
    s.Pixels.wait(now, std::memory_order_acquire);
    if (s.Pixels.load(std::memory_order_acquire) >= wakeAt) return;
  }
}

void RunOnThreads(int threads, const std::function<void(int)>& work) {
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(std::max(threads - 1, 0)));
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
}

}  // namespace korvane
