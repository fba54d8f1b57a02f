#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32WaveCore.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/WaveDeviceFront.h"
#include "platform/services/WaveOpening.h"

namespace platform::win32 {

namespace {

// winmm recording nothing for this long while it holds buffers: the device is gone. Longer
// than for playback: a monitor source may deliver its first sound only after two seconds.
constexpr std::chrono::milliseconds CaptureHangLimit{5000};

// The ring's parts: [taken_, back_) recorded and waiting for an added buffer, [back_, sent_)
// with winmm, the rest free (the device thread hands those to winmm at once). Recording
// begins at Start; sound recorded while no buffer is added waits in the recorded chunks, and
// is lost only when winmm has no free chunk left.
class WaveInCore final : public WaveCore {
 public:
  WaveInCore(const WAVEFORMATEX& format, WaveNotify notify,
             std::shared_ptr<WaveErrorDetails> details)
      : WaveCore(true, format, notify, std::move(details), CaptureHangLimit) {}

  WaveResult AddBuffer(WAVEHDR* header) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = CheckQueueable(header)) {
      return r;
    }
    header->BytesRecorded = 0;
    queue_.Push(header);
    if (Drain()) {
      Wake();
    }
    return waveerr::NoError;
  }

  WaveResult Start() {
    std::lock_guard lock(mutex_);
    if (WaveResult r = Usable()) {
      return r;
    }
    started_ = true;
    Wake();
    return waveerr::NoError;
  }

  WaveResult Reset() {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    started_ = false;
    if (!lost_) {
      // What winmm recorded and still holds is dropped on the device thread.
      NewEpoch();
      taken_ = back_;
    }
    GiveBackAll();
    Wake();
    return waveerr::NoError;
  }

  WaveResult GetPosition(uint64_t& samples) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = Usable()) {
      return r;
    }
    samples = recorded_ / format_.BlockAlign;
    return waveerr::NoError;
  }

 private:
  uint64_t SendLimit() const override { return taken_ + ChunkCount; }
  void OnBack(WaveChunk& chunk, bool current) override {
    // Sound from before a Reset is not the recording's.
    chunk.length = current && started_ ? chunk.native.dwBytesRecorded : 0;
    chunk.length -= chunk.length % format_.BlockAlign;
    chunk.taken = 0;
  }
  void AfterBack() override {
    if (Drain()) {
      Wake();
    }
  }
  bool WantRunning() const override { return started_; }
  void OnLost() override {
    // What the device did not record is silence, not whatever the buffer held before.
    uint8_t silence = format_.BitsPerSample == 8 ? 0x80 : 0;
    for (WAVEHDR* h = queue_.Head(); h != nullptr; h = h->Next) {
      std::memset(h->Data + h->BytesRecorded, silence, h->BufferLength - h->BytesRecorded);
    }
  }

  // Moves recorded sound into the added buffers, giving back the full ones. True when a
  // chunk became free.
  bool Drain() {
    bool freed = false;
    while (taken_ < back_) {
      WaveChunk& chunk = Chunk(taken_);
      if (chunk.taken < chunk.length) {
        if (queue_.Empty()) {
          break;
        }
        WAVEHDR* head = queue_.Head();
        uint32_t count =
            std::min(head->BufferLength - head->BytesRecorded, chunk.length - chunk.taken);
        std::memcpy(head->Data + head->BytesRecorded, chunk.data.data() + chunk.taken, count);
        head->BytesRecorded += count;
        chunk.taken += count;
        recorded_ += count;
        if (head->BytesRecorded >= head->BufferLength) {
          GiveBack(queue_.Pop());
        }
        continue;
      }
      ++taken_;
      freed = true;
    }
    return freed;
  }

  uint64_t taken_ = 0;
  uint64_t recorded_ = 0;  // bytes moved into buffers since open
  bool started_ = false;
};

// A capture device on winmm. winmm records into the device's own chunks, which are copied
// into the added buffers in order; a full buffer comes back at once.
class Win32WaveIn final : public WaveDeviceFront<WaveInDevice, SharedWaveCore<WaveInCore>> {
 public:
  Win32WaveIn(const WAVEFORMATEX& format, WaveNotify notify,
              std::shared_ptr<WaveErrorDetails> details)
      : WaveDeviceFront(format, notify, std::move(details)) {}

  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail) {
    return core_->Open(thread, deviceId, detail);
  }
  WaveResult AddBuffer(WAVEHDR* header) override { return core_->AddBuffer(header); }
  WaveResult Start() override { return core_->Start(); }
  WaveResult Reset() override { return core_->Reset(); }
  WaveResult GetPosition(uint64_t& samples) override { return core_->GetPosition(samples); }
};

}  // namespace

WaveResult Win32WaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                   const WAVEFORMATEX& format, WaveNotify notify) {
  device.reset();
  if (WaveResult r = CheckFormat(true, format)) {
    return r;
  }
  return OpenAndHandOver(
      true, device, std::make_unique<Win32WaveIn>(format, notify, details_),
      [&](Win32WaveIn& made, std::string& detail) { return made.Open(*thread_, deviceId, detail); },
      notify, *details_);
}

}  // namespace platform::win32
