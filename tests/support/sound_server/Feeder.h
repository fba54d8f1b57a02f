#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sound_server/PulseConnection.h"
#include "tests/support/sound_server/SampleClock.h"

namespace audio::testing {

// Plays samples into a sink (by default the microphone sink) with low latency, and keeps for
// every sample the time the server rendered it. Sample 0 is the first one played; once the
// samples are played it goes on with silence (or, looping, with the samples again), so the
// positions keep counting. Its stream runs on a thread of its own; every method may be
// called from any thread.
class Feeder {
 public:
  // `latencyMs` is the stream's target length: small, so the feed keeps close to real time;
  // larger costs the server less (a sink renders in blocks of about a quarter of it).
  static std::unique_ptr<Feeder> Start(std::vector<int16_t> samples, std::string& whyNot,
                                       const std::string& sink = "orlenvo_mic", bool loop = false,
                                       int latencyMs = 30);
  ~Feeder();
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  // The samples played at `position` (beyond the end: silence, or the loop's next round).
  int16_t SampleValue(int64_t position) const;
  // When the server rendered the sample at `position`; none before it started.
  std::optional<Clock::time_point> TimeOfSample(int64_t position) const;
  // The position the server rendered at `time`; none before it started.
  std::optional<int64_t> SampleAt(Clock::time_point time) const;
  // Every sample given has been rendered.
  bool Finished() const;
  int Underruns() const { return underruns_; }

 private:
  Feeder() = default;
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  static void OnTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                      void* self);
  void Read();

  std::vector<int16_t> samples_;
  bool loop_ = false;
  int64_t written_ = 0;                            // on the loop's thread only
  std::optional<Clock::time_point> playingSince_;  // likewise
  std::atomic<int> underruns_ = 0;
  mutable std::mutex mutex_;
  SampleClock clock_{SampleRate};
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  pa_time_event* timer_ = nullptr;
};

}  // namespace audio::testing
