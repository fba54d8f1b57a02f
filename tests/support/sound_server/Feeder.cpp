/*
 * Plays samples into a sink and records which sample the server was rendering at which time.
 * OnWrite fills the server's requests from SampleValue, while OnTimer calls Read every 5 ms to
 * turn the stream's time into a position for clock_. Both run on the connection's loop thread and
 * other threads query clock_, so mutex_ guards it. The samples and the loop flag are set before
 * the stream exists and stay unchanged, so they are read without a lock.
 */
#include "tests/support/sound_server/Feeder.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace audio::testing {

namespace {

constexpr pa_usec_t kReadEveryUs = 5000;

uint32_t Bytes(int ms) {
  return SampleRate * 2 * static_cast<uint32_t>(ms) / 1000;
}

}  // namespace

std::unique_ptr<Feeder> Feeder::Start(std::vector<int16_t> samples, std::string& whyNot,
                                      const std::string& sink, bool loop, int latencyMs) {
  std::unique_ptr<Feeder> feeder(new Feeder);
  feeder->samples_ = std::move(samples);
  // Looping over nothing is treated as not looping; otherwise Finished would stay false for an
  // empty feed.
  feeder->loop_ = loop && !feeder->samples_.empty();
  feeder->connection_ = PulseConnection::Connect("orlenvo feeder", whyNot);
  if (!feeder->connection_) {
    return nullptr;
  }
  PulseConnection& c = *feeder->connection_;
  // Declared after feeder, so a failed return releases the lock first; ~Feeder then takes it anew
  // and destroys the connection it belongs to.
  PulseConnection::Lock lock(c);
  feeder->stream_ = c.NewStream("feed", whyNot);
  if (feeder->stream_ == nullptr) {
    return nullptr;
  }
  pa_stream_set_write_callback(feeder->stream_, &Feeder::OnWrite, feeder.get());
  pa_stream_set_underflow_callback(
      feeder->stream_, [](pa_stream*, void* self) { ++static_cast<Feeder*>(self)->underruns_; },
      feeder.get());
  // A small target length keeps the feed close to real time; the times come from the
  // server's own clock, not from when the samples were written.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = Bytes(std::max(latencyMs, 4));
  attributes.prebuf = static_cast<uint32_t>(-1);
  // At the default 30 ms the server asks for about 10 ms at a time; below 3 ms the division gives
  // 0 and is raised to 1.
  attributes.minreq = Bytes(std::max(latencyMs / 3, 1));
  attributes.fragsize = static_cast<uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  if (!c.ConnectStream(feeder->stream_, true, sink, attributes, flags, whyNot)) {
    return nullptr;
  }
  feeder->timer_ = pa_context_rttime_new(c.Context(), pa_rtclock_now() + kReadEveryUs,
                                         &Feeder::OnTimer, feeder.get());
  return feeder;
}

Feeder::~Feeder() {
  if (connection_) {
    {
      // With the loop locked no callback is running, so none can use the timer or stream while
      // they go. The block ends before the reset because the lock refers to the connection.
      PulseConnection::Lock lock(*connection_);
      if (timer_ != nullptr) {
        pa_threaded_mainloop_get_api(connection_->Loop())->time_free(timer_);
      }
      if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
      }
    }
    connection_.reset();
  }
}

int16_t Feeder::SampleValue(int64_t position) const {
  if (position < 0 || samples_.empty()) {
    return 0;
  }
  auto size = static_cast<int64_t>(samples_.size());
  if (position >= size && !loop_) {
    return 0;
  }
  // A loop of 100 samples plays sample 50 at position 250.
  return samples_[static_cast<size_t>(position % size)];
}

void Feeder::OnWrite(pa_stream* stream, size_t bytes, void* self) {
  auto* feeder = static_cast<Feeder*>(self);
  void* data = nullptr;
  size_t room = bytes;
  // The call may change `room`, so the count comes from what was granted, not from what was asked.
  if (pa_stream_begin_write(stream, &data, &room) < 0 || data == nullptr) {
    return;
  }
  auto* out = static_cast<int16_t*>(data);
  size_t count = room / 2;
  for (size_t i = 0; i < count; ++i) {
    out[i] = feeder->SampleValue(feeder->written_++);
  }
  pa_stream_write(stream, data, count * 2, nullptr, 0, PA_SEEK_RELATIVE);
}

void Feeder::OnTimer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* self) {
  auto* feeder = static_cast<Feeder*>(self);
  feeder->Read();
  // A time event fires once, so it is set up again for the next reading.
  pa_context_rttime_restart(feeder->connection_->Context(), event, pa_rtclock_now() + kReadEveryUs);
}

void Feeder::Read() {
  pa_usec_t usec = 0;
  Clock::time_point now = Clock::now();
  // Nothing has sounded before the first sample was played: no reading then.
  if (pa_stream_get_time(stream_, &usec) < 0 || usec == 0) {
    return;
  }
  // The first readings run ahead of the server while the stream settles into the sink (by up
  // to 40 ms on PulseAudio); the earliest samples take their times from the readings after.
  if (!playingSince_) {
    playingSince_ = now;
  }
  if (now - *playingSince_ < std::chrono::milliseconds(150)) {
    return;
  }
  std::lock_guard lock(mutex_);
  // Microseconds of stream time become a position in samples: 500000 gives half of SampleRate.
  clock_.Add(static_cast<double>(usec) * SampleRate / 1e6, now);
}

std::optional<Clock::time_point> Feeder::TimeOfSample(int64_t position) const {
  std::lock_guard lock(mutex_);
  return clock_.TimeOf(static_cast<double>(position));
}

std::optional<int64_t> Feeder::SampleAt(Clock::time_point time) const {
  std::lock_guard lock(mutex_);
  return clock_.PositionAt(time);
}

bool Feeder::Finished() const {
  if (loop_) {
    return false;
  }
  // Goes by the rendered position and not by written_, which runs ahead of it by what is still
  // buffered. No position yet counts as unfinished.
  std::optional<int64_t> now = SampleAt(Clock::now());
  return now && *now >= static_cast<int64_t>(samples_.size());
}

}  // namespace audio::testing
