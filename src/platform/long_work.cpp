#include "platform/long_work.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane {

namespace {

// Threads that run work aside, kept for the next job: a project of thousands of textures reads
// each one aside, and starting a thread costs more than reading a small picture. A job never
// waits behind another: when every kept thread is busy a new one starts.
class AsideThreads {
 public:
  static AsideThreads& Instance() {
    // Never destroyed: threads still waiting for work when the process ends need no joining.
    static AsideThreads* threads = new AsideThreads;
    return *threads;
  }

  void Post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    // Every queued job has a thread of its own: a waiting one, or a new one.
    if (jobs_.size() <= idle_) {
      wake_.notify_one();
      return;
    }
    lock.unlock();
    std::thread([this] { Serve(); }).detach();
  }

  static bool OnAsideThread() { return onAsideThread_; }

 private:
  void Serve() {
    onAsideThread_ = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  size_t idle_ = 0;
  static thread_local bool onAsideThread_;
};

thread_local bool AsideThreads::onAsideThread_ = false;

}  // namespace

void RunAside(Dialogs& dialogs, const std::function<void()>& job) {
  // Work aside that itself sets work aside runs where it is: only the user's thread has
  // window events to let run.
  if (AsideThreads::OnAsideThread()) {
    job();
    return;
  }
  std::exception_ptr error;
  // The promise is shared with the posted job: it may still be finishing its set_value when
  // this thread has seen the result and returned.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  AsideThreads::Instance().Post([&job, &error, finished] {
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    finished->set_value();
  });
  while (done.wait_for(std::chrono::milliseconds(kEventIntervalMs)) != std::future_status::ready)
    dialogs.ProcessEvents();
  if (error) std::rethrow_exception(error);
}

LongWork::LongWork(Dialogs& dialogs, const std::string& message, int steps)
    : dialogs_(dialogs), steps_(steps) {
  dialogs_.SetBusyCursor(true);
  dialogs_.ShowProgress(message, steps_ > 0);
  if (steps_ > 0) dialogs_.SetProgress(0, steps_);
  dialogs_.ProcessEvents();
}

LongWork::~LongWork() {
  Close();
}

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
