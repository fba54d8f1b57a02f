#include "platform/backend/win32/Win32WaveThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "platform/backend/win32/Win32WaveCore.h"

namespace platform::win32 {

namespace {

// A round runs when winmm gives a buffer back or a device is called, and at the latest after
// this long, for the hang watch. While the system goes down, the closing devices are rounded
// on more often.
constexpr DWORD WatchWaitMs = 100;
constexpr DWORD ClosingWaitMs = 10;
constexpr std::chrono::milliseconds ExitWait{2000};
constexpr std::chrono::milliseconds WatchInterval{250};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct WaveThread::Shared {
  HANDLE event = nullptr;
  std::mutex mutex;
  std::condition_variable exited;
  std::vector<std::shared_ptr<WaveCore>> cores;
  bool stop = false;
  // The threads serve devices; false once the run thread has found none left.
  bool alive = false;
  // When the round in progress began; 0 between rounds.
  std::atomic<int64_t> roundSince{0};
  std::atomic<int> threads{0};
  std::condition_variable stopWatch;

  ~Shared() {
    if (event != nullptr) {
      CloseHandle(event);
    }
  }
};

WaveThread::WaveThread() : shared_(std::make_shared<Shared>()) {
  shared_->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

WaveThread::~WaveThread() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  SetEvent(shared_->event);
  shared_->stopWatch.notify_all();
  bool exited = shared_->exited.wait_for(lock, ExitWait, [this] { return !shared_->alive; });
  lock.unlock();
  Join(exited);
}

void WaveThread::Join(bool exited) {
  if (watch_.joinable()) {
    watch_.join();
  }
  // A sound system that hangs in a close keeps the thread; it holds its own state.
  if (thread_.joinable()) {
    if (exited) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
}

HANDLE WaveThread::Event() const {
  return shared_->event;
}

void WaveThread::Add(std::shared_ptr<WaveCore> core) {
  std::unique_lock lock(shared_->mutex);
  shared_->cores.push_back(std::move(core));
  if (shared_->alive) {
    return;
  }
  lock.unlock();
  // Threads that found no device left have ended, or are about to.
  Join(true);
  lock.lock();
  shared_->alive = true;
  shared_->threads += 2;
  thread_ = std::thread(Run, shared_);
  watch_ = std::thread(Watch, shared_);
}

int WaveThread::Running() const {
  return shared_->threads;
}

void WaveThread::Wake() {
  SetEvent(shared_->event);
}

void WaveThread::Run(const std::shared_ptr<Shared>& shared) {
  std::vector<std::shared_ptr<WaveCore>> cores;
  bool wait = true;
  for (;;) {
    if (wait) {
      WaitForSingleObject(shared->event, shared->stop ? ClosingWaitMs : WatchWaitMs);
    }
    {
      std::lock_guard lock(shared->mutex);
      if (shared->cores.empty()) {
        shared->alive = false;
        shared->exited.notify_all();
        shared->stopWatch.notify_all();
        break;
      }
      cores = shared->cores;
    }
    shared->roundSince = NowNs();
    std::vector<WaveCore*> finished;
    for (const std::shared_ptr<WaveCore>& core : cores) {
      if (!core->Service()) {
        finished.push_back(core.get());
      }
    }
    shared->roundSince = 0;
    cores.clear();
    wait = true;
    if (!finished.empty()) {
      std::lock_guard lock(shared->mutex);
      std::erase_if(shared->cores, [&](const std::shared_ptr<WaveCore>& core) {
        return std::find(finished.begin(), finished.end(), core.get()) != finished.end();
      });
      // The last device closed: the thread ends at once.
      wait = !shared->cores.empty();
    }
  }
  --shared->threads;
}

void WaveThread::Watch(const std::shared_ptr<Shared>& shared) {
  const int64_t limit = std::chrono::nanoseconds(StuckLimit).count();
  std::unique_lock lock(shared->mutex);
  while (!shared->stop && shared->alive) {
    // No round can have been in winmm for StuckLimit before the one in progress has: the watch
    // sleeps until then, or a whole StuckLimit while no round runs, rather than looking at a
    // short interval (each look is a wake of this thread).
    int64_t since = shared->roundSince;
    int64_t left = since == 0 ? limit : since + limit - NowNs();
    if (left > 0) {
      shared->stopWatch.wait_for(lock, std::chrono::nanoseconds(left));
      continue;
    }
    std::vector<std::shared_ptr<WaveCore>> cores = shared->cores;
    lock.unlock();
    for (const std::shared_ptr<WaveCore>& core : cores) {
      core->LoseStuck();
    }
    lock.lock();
    // Still stuck: the devices opened meanwhile are lost at the next look.
    shared->stopWatch.wait_for(lock, WatchInterval);
  }
  lock.unlock();
  --shared->threads;
}

}  // namespace platform::win32
