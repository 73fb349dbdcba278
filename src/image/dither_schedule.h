// How the ditherer shares one picture among threads: how many it starts, and how the thread
// of each group of rows waits for the group above to move far enough ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvane {

// The processors this process may run on (its affinity mask, which taskset, cgroups and
// containers narrow), at least 1.
int UsableProcessors();
// Of those, about how many are idle now (from the kernel's count of runnable tasks), at least 1.
int IdleProcessors();

// Threads for a picture of width x height in groups of rows: at most maxThreads (0: the idle
// processors - the groups wait for each other, so one thread that loses its processor holds up
// every other; on a busy machine fewer threads finish sooner and spend less), at most cap, one per
// 128K pixels and at most one per eight groups (smaller shares gained nothing on a busy machine,
// where a thread that loses its core holds up every row after its own); at least 1.
int DitherThreadCount(int maxThreads, int cap, int width, int height, int groups);

// Pixels finished in each group's last row. A thread that needs more than the group above
// has finished spins for about as long as that group takes for a chunk, then sleeps on the
// counter (a futex) until the group above is well ahead (a quarter of the row further, or at
// its end): waiting costs no processor time a working thread could use, and each sleep buys a
// long stretch of work instead of one chunk.
class RowProgress {
 public:
  RowProgress(int groups, int rowPixels);
  void Publish(int group, int pixels) {
    Slot& s = slots_[static_cast<size_t>(group)];
    s.Pixels.store(pixels, std::memory_order_seq_cst);
    // Paired with the waiter's store of WakeAt then load of Pixels: either the waiter sees the
    // new count or this sees what it waits for, so no wake-up is lost.
    if (pixels >= s.WakeAt.load(std::memory_order_seq_cst) &&
        s.WakeAt.exchange(kAwake, std::memory_order_seq_cst) != kAwake)
      s.Pixels.notify_all();
  }
  void WaitFor(int group, int pixels) const {
    Slot& s = slots_[static_cast<size_t>(group)];
    if (s.Pixels.load(std::memory_order_acquire) >= pixels) return;
    WaitSlow(s, pixels);
  }

 private:
  static constexpr int kAwake = 0x7FFFFFFF;
  // One cache line each, so that a thread polling one group does not slow the threads
  // writing the others.
  struct alignas(64) Slot {
    std::atomic<int> Pixels{0};
    std::atomic<int> WakeAt{kAwake};
  };
  void WaitSlow(Slot& s, int pixels) const;
  std::unique_ptr<Slot[]> slots_;
  int rowPixels_;
};

// work(0) on the calling thread and work(1) .. work(threads - 1) on new ones; returns when all
// have.
void RunOnThreads(int threads, const std::function<void(int)>& work);

}  // namespace korvane
