#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend/pulse/PulseDevice.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform::pulse {

namespace {

// The server hands over what was recorded in pieces of about this length.
constexpr pa_usec_t FragmentUs = 20 * PA_USEC_PER_MSEC;
// What arrives while no buffer is queued is kept, up to this much: longer than any take.
constexpr pa_usec_t BacklogUs = 16 * PA_USEC_PER_SEC;
// What the server holds for us while we are late to read. Left to PipeWire, a moment's delay
// here lost sound: a hole of silence, then a jump.
constexpr pa_usec_t ServerHoldUs = 2 * PA_USEC_PER_SEC;

// A capture stream. Recording begins at Start: the server's stream is uncorked then, so the
// first frame recorded is the sound at that moment. Sound the server delivers while no buffer
// is queued waits in a backlog and goes into the next buffers added, in order; a source that
// delivers in bursts loses nothing.
class PulseWaveIn final : public WaveDeviceFront<WaveInDevice, PulseDevice> {
 public:
  using WaveDeviceFront::WaveDeviceFront;
  ~PulseWaveIn() override { DisconnectLocked(); }

  WaveResult Open(std::string& detail) {
    PulseLock lock(system_.Mainloop());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(ServerHoldUs, &spec_));
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(FragmentUs, &spec_));
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (WaveResult r = Connect(attr, flags, detail)) {
      return r;
    }
    // Allocated once here: nothing is allocated while recording.
    backlog_.resize(pa_usec_to_bytes(BacklogUs, &spec_));
    return waveerr::NoError;
  }

 private:
  void OnQueued(WAVEHDR* /*header*/) override { FromBacklog(); }

  void OnRun() override { Cork(false); }

  void OnReset() override {
    Cork(true);
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) {
      pa_operation_unref(op);
    }
    backlogStart_ = backlogCount_ = 0;
  }

  uint64_t BytesNow() override { return recorded_; }

  void OnServerRequest(size_t /*bytes*/) override {
    const void* data = nullptr;
    size_t count = 0;
    while (!lost_ && pa_stream_readable_size(stream_) > 0) {
      if (pa_stream_peek(stream_, &data, &count) < 0) {
        Lose(pa_strerror(pa_context_errno(system_.Context())));
        return;
      }
      if (count == 0) {
        break;
      }
      // Sound from before Start, or after Reset, is not the recording's.
      if (started_) {
        Take(static_cast<const uint8_t*>(data), count);
      }
      pa_stream_drop(stream_);
    }
  }

  // `data` null: a hole the server left in the recording, taken as silence.
  void Take(const uint8_t* data, size_t count) {
    FromBacklog();
    while (count > 0 && backlogCount_ == 0 && !queue_.Empty()) {
      size_t used = Fill(data, count);
      if (data != nullptr) {
        data += used;
      }
      count -= used;
    }
    // No buffer to take the rest: it waits.
    while (count > 0 && backlogCount_ < backlog_.size()) {
      size_t at = (backlogStart_ + backlogCount_) % backlog_.size();
      size_t run = std::min({count, backlog_.size() - at, backlog_.size() - backlogCount_});
      if (data != nullptr) {
        std::memcpy(backlog_.data() + at, data, run);
        data += run;
      } else {
        std::memset(backlog_.data() + at, Silence(), run);
      }
      backlogCount_ += run;
      count -= run;
    }
  }

  void FromBacklog() {
    while (backlogCount_ > 0 && !queue_.Empty()) {
      size_t run = std::min(backlogCount_, backlog_.size() - backlogStart_);
      size_t used = Fill(backlog_.data() + backlogStart_, run);
      backlogStart_ = (backlogStart_ + used) % backlog_.size();
      backlogCount_ -= used;
    }
  }

  // Copies into the head buffer; a full one goes back to the caller. Returns bytes used.
  size_t Fill(const uint8_t* data, size_t count) {
    WAVEHDR* head = queue_.Head();
    uint32_t room = head->BufferLength - head->BytesRecorded;
    auto used = static_cast<uint32_t>(std::min<size_t>(room, count));
    if (data != nullptr) {
      std::memcpy(head->Data + head->BytesRecorded, data, used);
    } else {
      std::memset(head->Data + head->BytesRecorded, Silence(), used);
    }
    head->BytesRecorded += used;
    recorded_ += used;
    if (head->BytesRecorded >= head->BufferLength) {
      GiveBack(queue_.Pop());
    }
    return used;
  }

  std::vector<uint8_t> backlog_;  // a ring of what waits for a buffer
  size_t backlogStart_ = 0;
  size_t backlogCount_ = 0;
  uint64_t recorded_ = 0;  // bytes moved into buffers since open
};

}  // namespace

WaveResult PulseWaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                   const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<PulseWaveIn>(true, device, deviceId, format, notify);
}

}  // namespace platform::pulse
