/*
 * Records a source into one growing vector of samples and pairs sample indexes with render times.
 * Start connects the stream; from then on OnRead, on the loop's thread, appends each fragment and
 * feeds the clock, while the query and wait methods read both from other threads. mutex_ guards
 * that shared data and is separate from the loop's lock, which guards the PulseAudio calls.
 */
#include "tests/support/sound_server/MonitorRecorder.h"

#include <algorithm>
#include <thread>

namespace audio::testing {

using namespace std::chrono_literals;

std::unique_ptr<MonitorRecorder> MonitorRecorder::Start(std::string& whyNot,
                                                        const std::string& source) {
  std::unique_ptr<MonitorRecorder> recorder(new MonitorRecorder);
  recorder->samples_.reserve(SampleRate * 60);
  recorder->connection_ = PulseConnection::Connect("orlenvo monitor recorder", whyNot);
  if (!recorder->connection_) {
    return nullptr;
  }
  PulseConnection& c = *recorder->connection_;
  // Declared after recorder, so on an early return the lock is released before the recorder's
  // destructor takes it again and frees the loop.
  PulseConnection::Lock lock(c);
  recorder->stream_ = c.NewStream("monitor", whyNot);
  if (recorder->stream_ == nullptr) {
    return nullptr;
  }
  // Set before the stream connects, so the first fragment already finds its callback. The raw
  // pointer stays valid because moving the unique_ptr does not move the recorder.
  pa_stream_set_read_callback(recorder->stream_, &MonitorRecorder::OnRead, recorder.get());
  pa_stream_set_overflow_callback(
      recorder->stream_,
      [](pa_stream*, void* self) { ++static_cast<MonitorRecorder*>(self)->overflows_; },
      recorder.get());
  // Fragments of 5 ms: the data arrives soon after it was rendered.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(-1);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(-1);
  // 220 bytes, or 110 samples.
  attributes.fragsize = SampleRate * 2 / 200;
  auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  if (!c.ConnectStream(recorder->stream_, false, source, attributes, flags, whyNot)) {
    return nullptr;
  }
  // The source orlenvo_out.monitor belongs to the sink orlenvo_out, so cutting the suffix gives
  // the sink to keep awake. A source without the suffix gets no keeper.
  const std::string monitor = ".monitor";
  if (source.size() > monitor.size() &&
      source.compare(source.size() - monitor.size(), monitor.size(), monitor) == 0 &&
      !recorder->KeepSinkAwake(source.substr(0, source.size() - monitor.size()), whyNot)) {
    return nullptr;
  }
  return recorder;
}

bool MonitorRecorder::KeepSinkAwake(const std::string& sink, std::string& whyNot) {
  keeper_ = connection_->NewStream("keep awake", whyNot);
  if (keeper_ == nullptr) {
    return false;
  }
  pa_stream_set_write_callback(
      keeper_,
      [](pa_stream* stream, size_t bytes, void*) {
        void* data = nullptr;
        // The call lends a buffer and may change bytes to the size it really has, so the fill and
        // the write use the updated count.
        if (pa_stream_begin_write(stream, &data, &bytes) >= 0 && data != nullptr) {
          std::fill_n(static_cast<char*>(data), bytes, 0);
          pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
        }
      },
      nullptr);
  // A sink renders ahead by its latency, and its monitor hands on a block as soon as it is
  // rendered, so its readings are early by up to a block: the blocks are kept to about 2 ms.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  // Integer division gives 352 bytes (176 samples) here and 88 bytes (44 samples) for minreq.
  attributes.tlength = SampleRate * 2 / 125;  // 8 ms
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = SampleRate * 2 / 500;  // 2 ms
  attributes.fragsize = static_cast<uint32_t>(-1);
  return connection_->ConnectStream(keeper_, true, sink, attributes, PA_STREAM_ADJUST_LATENCY,
                                    whyNot);
}

MonitorRecorder::~MonitorRecorder() {
  if (connection_) {
    {
      PulseConnection::Lock lock(*connection_);
      for (pa_stream* stream : {stream_, keeper_}) {
        if (stream != nullptr) {
          pa_stream_disconnect(stream);
          pa_stream_unref(stream);
        }
      }
    }
    // The lock's scope has to end first: this frees the loop that the lock would still have to
    // unlock.
    connection_.reset();
  }
}

void MonitorRecorder::OnRead(pa_stream* stream, size_t, void* self) {
  auto* recorder = static_cast<MonitorRecorder*>(self);
  for (;;) {
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means the buffer is drained and there is nothing to drop. Null data with a byte
    // count is a hole, which must still be dropped.
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
      return;
    }
    // Taken before the mutex, so waiting for a reader does not make the reading late.
    Clock::time_point now = Clock::now();
    // The stream's time is the position the source renders now: the first sample of this
    // fragment was rendered as long before as the samples between.
    pa_usec_t streamUs = 0;
    bool timed = pa_stream_get_time(stream, &streamUs) >= 0;
    {
      std::lock_guard lock(recorder->mutex_);
      size_t first = recorder->samples_.size();
      size_t count = bytes / 2;
      if (data != nullptr) {
        const auto* samples = static_cast<const int16_t*>(data);
        recorder->samples_.insert(recorder->samples_.end(), samples, samples + count);
      } else {
        // Zeros fill the hole so that later indexes stay in step with the stream's time.
        recorder->samples_.insert(recorder->samples_.end(), count, int16_t{0});  // a hole
      }
      // The stream's first readings are off by up to 20 ms until its timing has settled; the
      // earliest samples take their times from the readings after.
      if (!recorder->firstData_) {
        recorder->firstData_ = now;
      }
      if (timed && now - *recorder->firstData_ >= std::chrono::milliseconds(150)) {
        // With the stream at 1.20 s and first = 22050 (1.00 s), lag is 0.20 s: this fragment's
        // first sample was rendered 0.20 s before now.
        double lag = static_cast<double>(streamUs) / 1e6 - static_cast<double>(first) / SampleRate;
        recorder->clock_.Add(
            static_cast<double>(first),
            now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lag)));
      }
    }
    pa_stream_drop(stream);
  }
}

std::vector<int16_t> MonitorRecorder::Samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

size_t MonitorRecorder::Size() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

// None until OnRead has added a reading, at least 150 ms after the first data. An index past the
// end is extrapolated.
std::optional<Clock::time_point> MonitorRecorder::TimeOf(size_t i) const {
  std::lock_guard lock(mutex_);
  return clock_.TimeOf(static_cast<double>(i));
}

// Negative for a time before sample 0, and past the end of samples_ for one not yet recorded, so
// check the range before indexing.
std::optional<int64_t> MonitorRecorder::IndexAt(Clock::time_point time) const {
  std::lock_guard lock(mutex_);
  return clock_.PositionAt(time);
}

std::optional<size_t> MonitorRecorder::FirstNonZeroAfter(Clock::time_point time) const {
  std::lock_guard lock(mutex_);
  std::optional<int64_t> at = clock_.PositionAt(time);
  if (!at) {
    return std::nullopt;
  }
  for (auto i = static_cast<size_t>(std::max<int64_t>(*at, 0)); i < samples_.size(); ++i) {
    if (samples_[i] != 0) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<size_t> MonitorRecorder::LastNonZeroBefore(Clock::time_point time) const {
  std::lock_guard lock(mutex_);
  std::optional<int64_t> at = clock_.PositionAt(time);
  if (!at || *at <= 0) {
    return std::nullopt;
  }
  // The position is an exclusive bound: for 100 the first sample looked at is 99.
  for (size_t i = std::min(static_cast<size_t>(*at), samples_.size()); i > 0; --i) {
    if (samples_[i - 1] != 0) {
      return i - 1;
    }
  }
  return std::nullopt;
}

bool MonitorRecorder::WaitUntilRecorded(Clock::time_point time,
                                        std::chrono::milliseconds limit) const {
  Clock::time_point end = Clock::now() + limit;
  for (;;) {
    {
      // The scope frees the mutex before the sleep; otherwise OnRead could not append the data
      // awaited here.
      std::lock_guard lock(mutex_);
      std::optional<int64_t> at = clock_.PositionAt(time);
      if (at && *at < static_cast<int64_t>(samples_.size())) {
        return true;
      }
    }
    if (Clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
}

bool MonitorRecorder::WaitForSilence(std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds limit) const {
  // 100 ms gives 2205 samples. A recording shorter than the window does not count as silent.
  auto window = static_cast<size_t>(quiet.count()) * SampleRate / 1000;
  Clock::time_point end = Clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (samples_.size() >= window &&
          std::all_of(samples_.end() - static_cast<ptrdiff_t>(window), samples_.end(),
                      [](int16_t s) { return s == 0; })) {
        return true;
      }
    }
    if (Clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace audio::testing
