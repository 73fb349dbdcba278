/*
 * Shares the indices among threads through one atomic counter, so no index is taken twice; the
 * calling thread works too and then joins the others, so the captured locals outlive their use.
 */
#include "util/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

void ParallelFor(size_t count, const std::function<void(size_t)>& job) {
  // hardware_concurrency may return 0 when the count is unknown, hence the 1.
  const size_t threads = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    for (size_t i; !failed && (i = next++) < count;) {
      // An exception leaving a pool thread would end the program, so it is stored for the caller.
      try {
        job(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace korvane
