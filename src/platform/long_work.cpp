/*
 * Runs a job on a worker thread while the calling thread keeps pumping window events, and brackets
 * long work with a busy pointer and progress window that LongWork opens on construction and closes
 * once.
 */
#include "platform/long_work.h"

#include <chrono>
#include <exception>
#include <future>
#include <thread>

namespace korvane {

void RunAside(Dialogs& dialogs, const std::function<void()>& job) {
  std::exception_ptr error;
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread worker([&] {
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    // Set on both outcomes, since a job that threw must still end the wait; error is read only
    // after the join.
    finished.set_value();
  });
  while (done.wait_for(std::chrono::milliseconds(kEventIntervalMs)) != std::future_status::ready)
    dialogs.ProcessEvents();
  worker.join();
  if (error) std::rethrow_exception(error);
}

LongWork::LongWork(Dialogs& dialogs, const std::string& message, int steps)
    : dialogs_(dialogs), steps_(steps) {
  dialogs_.SetBusyCursor(true);
  dialogs_.ShowProgress(message, steps_ > 0);
  if (steps_ > 0) dialogs_.SetProgress(0, steps_);
  dialogs_.ProcessEvents();
}

LongWork::~LongWork() { Close(); }

void LongWork::Step(int done) {
  if (!open_) return;
  if (steps_ > 0) dialogs_.SetProgress(done, steps_);
  dialogs_.ProcessEvents();
}

void LongWork::Close() {
  if (!open_) return;
  // Cleared first so the destructor finds nothing to close after an explicit Close.
  open_ = false;
  dialogs_.CloseProgress();
  dialogs_.SetBusyCursor(false);
}

}  // namespace korvane
