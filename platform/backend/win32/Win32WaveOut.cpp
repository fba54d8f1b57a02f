#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32WaveCore.h"
#include "platform/backend/win32/Win32WaveSystem.h"

namespace platform::win32 {

namespace {

// A playback device on winmm. What is written is copied into the device's own chunks, which
// go to winmm in turn; a buffer comes back once winmm has played out the last chunk that
// holds its sound.
//
// The ring's parts: [back_, sent_) with winmm, [sent_, filled_) filled and waiting for the
// device thread, the rest free. Each queued header keeps in Reserved the offset of the
// written sound just past its last byte; heard_ is the offset winmm has played out to.
class WaveOutCore final : public WaveCore {
 public:
  WaveOutCore(const WAVEFORMATEX& format, WaveNotify notify,
              std::shared_ptr<WaveErrorDetails> details)
      : WaveCore(false, format, notify, std::move(details)) {}

 private:
  void OnQueued(WAVEHDR* header) override {
    written_ += Playable(header);
    header->Reserved = static_cast<uintptr_t>(written_);
    Fill();
    GiveBackHeard();
  }
  void OnReset() override {
    // What winmm holds is dropped on the device thread; what it has not got yet, now.
    NewEpoch();
    filled_ = sent_;
    filling_ = 0;
    heard_ = written_;
  }
  void OnLost() override {
    filled_ = sent_;
    filling_ = 0;
  }
  uint64_t BytesNow() override { return nativeBytes_; }

  uint64_t SendLimit() const override { return filled_; }
  void OnBack(WaveChunk& chunk, bool current) override {
    if (current) {
      heard_ += chunk.length;
    }
  }
  void AfterBack() override {
    GiveBackHeard();
    uint64_t before = filled_;
    Fill();
    if (filled_ != before) {
      RoundAgain();
    }
  }
  bool WantRunning() const override { return !paused_; }

  // Copies the written sound that no chunk holds yet into the free chunks, a chunk taking what
  // one call finds (whole chunks but for the last).
  void Fill() {
    size_t room = (ChunkCount - (filled_ - back_)) * chunkBytes_;
    HandOver(
        room,
        [&](const uint8_t* data, uint32_t count) {
          while (count > 0) {
            WaveChunk& chunk = Chunk(filled_);
            uint32_t part = std::min(count, chunkBytes_ - filling_);
            std::memcpy(chunk.data.data() + filling_, data, part);
            filling_ += part;
            data += part;
            count -= part;
            if (filling_ == chunkBytes_) {
              CloseChunk();
            }
          }
          return true;
        },
        [](WAVEHDR* /*header*/) {});
    if (filling_ > 0) {
      CloseChunk();
    }
  }
  void CloseChunk() {
    Chunk(filled_).length = filling_;
    ++filled_;
    filling_ = 0;
  }

  void GiveBackHeard() {
    while (HeadHandedOver() && queue_.Head()->Reserved <= heard_) {
      GiveBack(queue_.Pop());
    }
  }

  uint64_t filled_ = 0;
  uint32_t filling_ = 0;  // bytes copied into chunk filled_ so far
  uint64_t written_ = 0;  // bytes written since open, as Reserved counts them
  uint64_t heard_ = 0;
};

}  // namespace

WaveResult Win32WaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                    const WAVEFORMATEX& format, WaveNotify notify) {
  return Open<WinmmDevice<WaveOutDevice, WaveOutCore>>(false, device, deviceId, format, notify);
}

}  // namespace platform::win32
