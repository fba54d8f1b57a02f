#include "tests/support/sound_server/BurstyFeed.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "tests/support/sound_server/PulseConnection.h"

namespace audio::testing {

BurstyFeed::BurstyFeed(int fd, int burstMs) : fd_(fd), burstMs_(burstMs) {
  thread_ = std::thread([this] { Run(); });
}

BurstyFeed::~BurstyFeed() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  close(fd_);
}

void BurstyFeed::Feed(std::vector<int16_t> samples) {
  std::lock_guard lock(mutex_);
  feed_ = std::move(samples);
  fed_ = 0;
}

void BurstyFeed::Run() {
  // A server that died makes writes fail with EPIPE: the signal stays with this thread, where
  // it is blocked and taken away again, so the process (and what it starts) keeps its own.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  const size_t perBurst = static_cast<size_t>(SampleRate) * static_cast<size_t>(burstMs_) / 1000;
  std::vector<int16_t> burst(perBurst);
  auto due = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stop_) {
    due += std::chrono::milliseconds(burstMs_);
    if (wake_.wait_until(lock, due, [this] { return stop_; })) {
      break;
    }
    size_t n = std::min(perBurst, feed_.size() - fed_);
    std::copy_n(feed_.begin() + static_cast<ptrdiff_t>(fed_), n, burst.begin());
    std::fill(burst.begin() + static_cast<ptrdiff_t>(n), burst.end(), int16_t{0});
    fed_ += n;
    lock.unlock();
    bool written = WriteAll(burst.data(), burst.size());
    lock.lock();
    if (!written) {
      break;
    }
  }
  timespec none{};
  sigtimedwait(&pipeSignal, nullptr, &none);
}

bool BurstyFeed::WriteAll(const int16_t* samples, size_t count) {
  const char* bytes = reinterpret_cast<const char*>(samples);
  size_t left = count * sizeof(int16_t);
  while (left > 0) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) {
        return false;
      }
    }
    // The FIFO is non-blocking: a hung server must not keep this thread from stopping.
    pollfd ready{fd_, POLLOUT, 0};
    if (poll(&ready, 1, 50) <= 0) {
      continue;
    }
    ssize_t n = write(fd_, bytes, left);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace audio::testing
