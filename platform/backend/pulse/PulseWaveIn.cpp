#include <sys/mman.h>

#include <algorithm>
#include <cstring>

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
// PipeWire begins every started capture with one graph cycle of digital silence before the
// first sound. Exact zeros at the very start, up to this much, are that cycle and not the
// recording's: a live source is never exactly silent for long, a muted one loses no sound.
constexpr pa_usec_t LeadingPaddingUs = 100 * PA_USEC_PER_MSEC;

// Bytes of the system's own pages, mapped apart from the heap: only the pages written become
// resident, and all go back to the system with it. The backlog is longer than any take and
// mostly never written; on the heap it would be resident whole and stay so after its close.
class MappedBytes {
 public:
  MappedBytes() = default;
  ~MappedBytes() { Free(); }
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;

  bool Allocate(size_t size) {
    Free();
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
      return false;
    }
    data_ = static_cast<uint8_t*>(pages);
    size_ = size;
    return true;
  }
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  void Free() {
    if (data_ != nullptr) {
      munmap(data_, size_);
      data_ = nullptr;
      size_ = 0;
    }
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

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
    if (!backlog_.Allocate(pa_usec_to_bytes(BacklogUs, &spec_))) {
      detail = "no memory for the recording's backlog";
      Disconnect();
      return waveerr::NoMemory;
    }
    return waveerr::NoError;
  }

 private:
  void OnQueued(WAVEHDR* /*header*/) override { FromBacklog(); }

  void OnRun() override {
    if (corked_) {
      padding_ = pa_usec_to_bytes(LeadingPaddingUs, &spec_);  // a recording begins
    }
    Cork(false);
  }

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
        auto* bytes = static_cast<const uint8_t*>(data);
        size_t skipped = SkipLeadingPadding(bytes, count);
        Take(bytes != nullptr ? bytes + skipped : nullptr, count - skipped);
      }
      pa_stream_drop(stream_);
    }
  }

  // How many of the first bytes after Start are the server's silence; from the first sound on,
  // none. A hole (`data` null) is the recording's, as silence.
  size_t SkipLeadingPadding(const uint8_t* data, size_t count) {
    if (padding_ == 0 || data == nullptr) {
      padding_ = 0;
      return 0;
    }
    size_t limit = std::min(count, padding_);
    limit -= limit % format_.BlockAlign;
    size_t skipped = 0;
    while (skipped < limit && data[skipped] == Silence()) {
      ++skipped;
    }
    skipped -= skipped % format_.BlockAlign;
    padding_ = skipped == limit && limit < padding_ ? padding_ - skipped : 0;
    return skipped;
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

  MappedBytes backlog_;  // a ring of what waits for a buffer
  size_t backlogStart_ = 0;
  size_t backlogCount_ = 0;
  uint64_t recorded_ = 0;  // bytes moved into buffers since open
  size_t padding_ = 0;     // bytes of leading silence still to be skipped
};

}  // namespace

WaveResult PulseWaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                   const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<PulseWaveIn>(true, device, deviceId, format, notify);
}

}  // namespace platform::pulse
