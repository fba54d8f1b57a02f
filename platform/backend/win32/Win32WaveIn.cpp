#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32WaveCore.h"
#include "platform/backend/win32/Win32WaveSystem.h"

namespace platform::win32 {

namespace {

// A capture device on winmm. winmm records into the device's own chunks, which are copied
// into the added buffers in order; a full buffer comes back at once.
//
// The ring's parts: [taken_, back_) recorded and waiting for an added buffer, [back_, sent_)
// with winmm, the rest free (the device thread hands those to winmm at once). Recording
// begins at Start; sound recorded while no buffer is added waits in the recorded chunks, and
// is lost only when winmm has no free chunk left.
class WaveInCore final : public WaveCore {
 public:
  WaveInCore(const WAVEFORMATEX& format, WaveNotify notify,
             std::shared_ptr<WaveErrorDetails> details)
      : WaveCore(true, format, notify, std::move(details)) {}

 private:
  void OnQueued(WAVEHDR* /*header*/) override { Drain(); }
  void OnReset() override {
    // What winmm recorded and still holds is dropped on the device thread.
    NewEpoch();
    taken_ = back_;
  }
  uint64_t BytesNow() override { return recorded_; }

  uint64_t SendLimit() const override { return taken_ + ChunkCount; }
  void OnBack(WaveChunk& chunk, bool current) override {
    // Sound from before a Reset is not the recording's.
    chunk.length = current && started_ ? chunk.native.dwBytesRecorded : 0;
    chunk.length -= chunk.length % format_.BlockAlign;
    chunk.taken = 0;
  }
  void AfterBack() override {
    if (Drain()) {
      RoundAgain();
    }
  }
  bool WantRunning() const override { return started_; }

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
};

}  // namespace

WaveResult Win32WaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                   const WAVEFORMATEX& format, WaveNotify notify) {
  return Open<WinmmDevice<WaveInDevice, WaveInCore>>(true, device, deviceId, format, notify);
}

}  // namespace platform::win32
