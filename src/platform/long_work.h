// Long work on the user's thread, told through Dialogs: the busy pointer and the progress
// window for as long as a LongWork lives (also when an exception ends it), the bar's steps,
// and the heavy pieces run aside so the window keeps painting while they run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/dialogs.h"

namespace korvane {

// How often the user's thread lets the window's events run while a piece runs aside.
inline constexpr int kEventIntervalMs = 20;

// Runs job on a worker thread while this thread lets window events run every
// kEventIntervalMs; returns when job has ended, rethrowing what it threw. The job must touch
// only what nothing on the window's side reads or writes meanwhile (its own result, data
// the window only reads), and must not call Dialogs.
void RunAside(Dialogs& dialogs, const std::function<void()>& job);

template <class Job>
auto ComputeAside(Dialogs& dialogs, Job&& job) -> std::invoke_result_t<Job&> {
  using Result = std::invoke_result_t<Job&>;
  if constexpr (std::is_void_v<Result>) {
    RunAside(dialogs, job);
  } else {
    std::optional<Result> result;
    RunAside(dialogs, [&] { result.emplace(job()); });
    return std::move(*result);
  }
}

class LongWork {
 public:
  // steps > 0 shows the bar, counted in those steps.
  LongWork(Dialogs& dialogs, const std::string& message, int steps = 0);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // done of the steps are finished; lets the window's events run.
  void Step(int done);
  // Closes the progress window and restores the pointer before the scope ends (a message
  // the user must read comes next); later calls do nothing.
  void Close();

  template <class Job>
  auto Aside(Job&& job) {
    return ComputeAside(dialogs_, std::forward<Job>(job));
  }

 private:
  Dialogs& dialogs_;
  int steps_;
  bool open_ = true;
};

}  // namespace korvane
