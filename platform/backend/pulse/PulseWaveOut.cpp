#include <algorithm>
#include <optional>

#include "platform/backend/pulse/PulseDevice.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform::pulse {

namespace {

// The server holds about this much of the sound ahead of what plays, and asks for more in
// steps of the second: enough that a loaded machine does not run the server dry, few enough
// wake-ups that playing costs little. A take still starts at once, and Reset drops what the
// server holds.
constexpr pa_usec_t TargetLatencyUs = 100 * PA_USEC_PER_MSEC;
constexpr pa_usec_t RequestUs = 40 * PA_USEC_PER_MSEC;
// How far the server's clock is carried on after its last answer: a server that stopped
// answering has not played what the clock would say.
constexpr std::chrono::milliseconds ExtrapolationLimit{600};

// A playback stream. A written buffer goes to the server in the steps the server asks for;
// it is given back once the server's clock says its last byte has been played, so MM_WOM_DONE
// means heard. Each queued header keeps in Reserved the stream offset just past its last byte.
class PulseWaveOut final : public WaveDeviceFront<WaveOutDevice, PulseDevice> {
 public:
  using WaveDeviceFront::WaveDeviceFront;
  ~PulseWaveOut() override { DisconnectLocked(); }

  WaveResult Open(std::string& detail) {
    PulseLock lock(system_.Mainloop());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetLatencyUs, &spec_));
    // Playing begins with the first frame there, and after running dry it waits for more
    // rather than skipping what comes late.
    attr.prebuf = format_.BlockAlign;
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(RequestUs, &spec_));
    attr.fragsize = static_cast<uint32_t>(-1);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
    WaveResult r = Connect(attr, flags, detail);
    if (r == waveerr::NoError) {
      pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
    }
    return r;
  }

 private:
  void OnQueued(WAVEHDR* /*header*/) override {
    size_t room = pa_stream_writable_size(stream_);
    Feed(room == static_cast<size_t>(-1) ? 0 : room);
    if (!paused_) {
      Cork(false);
    }
    ArmWatch();
  }

  void OnRun() override {
    Cork(paused_);
    ArmWatch();
  }

  void OnReset() override {
    // What the server still holds is dropped: the sound stops now.
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) {
      pa_operation_unref(op);
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing != nullptr && timing->read_index_corrupt == 0 && timing->read_index >= 0) {
      sent_ = std::max<uint64_t>(Played(), static_cast<uint64_t>(timing->read_index));
    }
  }

  uint64_t BytesNow() override { return Played(); }

  // Sends up to `room` bytes of the queued sound that the server does not have yet.
  void Feed(size_t room) {
    HandOver(
        room,
        [this](const uint8_t* data, uint32_t count) {
          if (pa_stream_write(stream_, data, count, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            Lose(pa_strerror(pa_context_errno(system_.Context())));
            return false;
          }
          sent_ += count;
          return true;
        },
        [this](WAVEHDR* header) { header->Reserved = static_cast<uintptr_t>(sent_); });
  }

  // Bytes of the stream played by now, by the server's clock.
  uint64_t Played() {
    auto now = std::chrono::steady_clock::now();
    bool fresh = now - AliveAt() < ExtrapolationLimit;
    pa_usec_t usec = 0;
    if (fresh && pa_stream_get_time(stream_, &usec) >= 0) {
      played_ = std::max<uint64_t>(played_, pa_usec_to_bytes(usec, &spec_));
    }
    // Run dry, the server's clock stands a device latency short of the end; the end has
    // sounded once that latency has passed since it ran dry.
    if (dryAt_ && now >= *dryAt_ && dryBytes_ == sent_) {
      played_ = sent_;
    }
    played_ = std::min(played_, sent_);
    return played_;
  }

  static void OnUnderflow(pa_stream* stream, void* self) {
    auto* device = static_cast<PulseWaveOut*>(self);  // set from Open
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    pa_usec_t inDevice =
        timing != nullptr ? std::min<pa_usec_t>(timing->sink_usec, PA_USEC_PER_SEC) : 0;
    device->dryBytes_ = device->sent_;
    device->dryAt_ = std::chrono::steady_clock::now() + std::chrono::microseconds(inDevice);
    device->OnProgress();
    device->ArmWatch();
  }

  void OnServerRequest(size_t bytes) override {
    Feed(bytes);
    OnProgress();
  }

  void OnProgress() override {
    uint64_t played = Played();
    while (HeadHandedOver() && queue_.Head()->Reserved <= played) {
      GiveBack(queue_.Pop());
    }
  }

  std::chrono::microseconds NextCheck() override {
    std::chrono::microseconds next = TimingInterval;
    if (HeadHandedOver() && !corked_) {
      uint64_t played = Played();
      uint64_t end = queue_.Head()->Reserved;
      uint64_t left = end > played ? end - played : 0;
      // A millisecond late rather than early: then the server's clock has passed the end.
      auto until = std::chrono::microseconds(pa_bytes_to_usec(left, &spec_) + 1000);
      next = std::min(next, until);
    }
    return next;
  }

  uint64_t sent_ = 0;    // bytes sent to the server since open
  uint64_t played_ = 0;  // bytes played, by the server's clock
  // When the server ran dry, having been sent dryBytes_: all of it has sounded at dryAt_.
  std::optional<std::chrono::steady_clock::time_point> dryAt_;
  uint64_t dryBytes_ = 0;
};

}  // namespace

WaveResult PulseWaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                    const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<PulseWaveOut>(false, device, deviceId, format, notify);
}

}  // namespace platform::pulse
