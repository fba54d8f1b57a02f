#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio::testing {

// Writes sound into a FIFO that a pipe source of the server reads, in bursts: every burstMs
// all the samples of the last burstMs at once, silence when no feed is left. Its own thread.
class BurstyFeed {
 public:
  BurstyFeed(int fd, int burstMs);
  ~BurstyFeed();  // stops the thread and closes the FIFO
  BurstyFeed(const BurstyFeed&) = delete;
  BurstyFeed& operator=(const BurstyFeed&) = delete;

  // From the next burst on, these samples (replacing what was left of an earlier feed).
  void Feed(std::vector<int16_t> samples);

 private:
  void Run();
  bool WriteAll(const int16_t* samples, size_t count);

  int fd_;
  int burstMs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::vector<int16_t> feed_;
  size_t fed_ = 0;
  std::thread thread_;
};

}  // namespace audio::testing
