#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sound_server/PulseConnection.h"
#include "tests/support/sound_server/SampleClock.h"

namespace audio::testing {

// Records a source (by default the monitor of the program's sink) with low latency and keeps
// every sample with the time the server rendered it (its arrival less the stream's latency),
// so what was heard can be set against when a button was pressed. Sample 0 is the first one
// recorded. While it records a monitor, it keeps that sink rendering in blocks of about 2 ms
// with a silent stream of its own: an idle null sink renders up to 2 s ahead, and a stream
// that comes then would wait for that block and its monitor would hear it late. Its stream runs on
// a thread of its own; every method may be called from any thread.
class MonitorRecorder {
 public:
  static std::unique_ptr<MonitorRecorder> Start(std::string& whyNot,
                                                const std::string& source = "orlenvo_out.monitor");
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // A copy of all recorded so far.
  std::vector<int16_t> Samples() const;
  size_t Size() const;
  // When the server rendered sample i; none before the first data came.
  std::optional<Clock::time_point> TimeOf(size_t i) const;
  // The sample rendered at `time` (it may not have arrived yet); none before the first data.
  std::optional<int64_t> IndexAt(Clock::time_point time) const;
  // The first non-zero sample rendered at or after `time`, among those recorded so far.
  std::optional<size_t> FirstNonZeroAfter(Clock::time_point time) const;
  // The last non-zero sample rendered before `time`.
  std::optional<size_t> LastNonZeroBefore(Clock::time_point time) const;
  // Waits until what was rendered up to `time` has arrived; false after `limit`.
  bool WaitUntilRecorded(Clock::time_point time, std::chrono::milliseconds limit) const;
  // Waits until the last `quiet` of what arrived is silence; false after `limit`.
  bool WaitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;
  // Data the server dropped because this recorder was slow (each time: a hole in the times).
  int Overflows() const { return overflows_; }

 private:
  MonitorRecorder() = default;
  static void OnRead(pa_stream* stream, size_t bytes, void* self);
  bool KeepSinkAwake(const std::string& sink, std::string& whyNot);

  mutable std::mutex mutex_;
  std::vector<int16_t> samples_;
  SampleClock clock_{SampleRate};
  std::optional<Clock::time_point> firstData_;  // on the loop's thread only
  std::atomic<int> overflows_ = 0;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  pa_stream* keeper_ = nullptr;
};

}  // namespace audio::testing
