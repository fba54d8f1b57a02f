#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32WaveCore.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/WaveDeviceFront.h"
#include "platform/services/WaveOpening.h"

namespace platform::win32 {

namespace {

// winmm playing nothing for this long while it holds sound: the device is gone.
constexpr std::chrono::milliseconds PlaybackHangLimit{3000};

// The ring's parts: [back_, sent_) with winmm, [sent_, filled_) filled and waiting for the
// device thread, the rest free. Each queued header keeps in Reserved the offset of the
// written sound just past its last byte; heard_ is the offset winmm has played out to.
class WaveOutCore final : public WaveCore {
 public:
  WaveOutCore(const WAVEFORMATEX& format, WaveNotify notify,
              std::shared_ptr<WaveErrorDetails> details)
      : WaveCore(false, format, notify, std::move(details), PlaybackHangLimit) {}

  WaveResult Write(WAVEHDR* header) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = CheckQueueable(header)) {
      return r;
    }
    written_ += Playable(header);
    header->Reserved = static_cast<uintptr_t>(written_);
    queue_.Push(header);
    if (unsent_ == nullptr) {
      unsent_ = header;
      offset_ = 0;
    }
    Fill();
    GiveBackHeard();
    Wake();
    return waveerr::NoError;
  }

  WaveResult SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = Usable()) {
      return r;
    }
    if (paused && !paused_) {
      shown_ = std::max(shown_, nativeBytes_);
    }
    paused_ = paused;
    Wake();
    return waveerr::NoError;
  }

  WaveResult Reset() {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    if (!lost_) {
      // What winmm holds is dropped on the device thread; what it has not got yet, now.
      NewEpoch();
      filled_ = sent_;
      heard_ = written_;
    }
    unsent_ = nullptr;
    offset_ = 0;
    GiveBackAll();
    Wake();
    return waveerr::NoError;
  }

  WaveResult GetPosition(uint64_t& samples) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = Usable()) {
      return r;
    }
    // Paused, it stands where it stood at the pause, though winmm's own position is read only
    // after the device thread has paused winmm.
    if (!paused_) {
      shown_ = std::max(shown_, nativeBytes_);
    }
    samples = shown_ / format_.BlockAlign;
    return waveerr::NoError;
  }

 private:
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
      Wake();
    }
  }
  bool WantRunning() const override { return !paused_; }
  void OnLost() override {
    unsent_ = nullptr;
    offset_ = 0;
    filled_ = sent_;
  }

  // Whole sample frames only, so that a short buffer never shifts the frames of the next one.
  uint32_t Playable(const WAVEHDR* header) const {
    return header->BufferLength - header->BufferLength % format_.BlockAlign;
  }

  // Copies the written sound that no chunk holds yet into the free chunks.
  void Fill() {
    while (unsent_ != nullptr && filled_ - back_ < ChunkCount) {
      WaveChunk& chunk = Chunk(filled_);
      uint32_t length = 0;
      while (unsent_ != nullptr && length < chunkBytes_) {
        uint32_t count = std::min(Playable(unsent_) - offset_, chunkBytes_ - length);
        std::memcpy(chunk.data.data() + length, unsent_->Data + offset_, count);
        length += count;
        offset_ += count;
        if (offset_ == Playable(unsent_)) {
          unsent_ = unsent_->Next;
          offset_ = 0;
        }
      }
      if (length == 0) {
        break;
      }
      chunk.length = length;
      ++filled_;
    }
  }

  void GiveBackHeard() {
    while (!queue_.Empty() && queue_.Head()->Reserved <= heard_) {
      WAVEHDR* header = queue_.Pop();
      if (header == unsent_) {
        unsent_ = header->Next;
        offset_ = 0;
      }
      GiveBack(header);
    }
  }

  uint64_t filled_ = 0;
  uint64_t written_ = 0;  // bytes written since open, as Reserved counts them
  uint64_t heard_ = 0;
  uint64_t shown_ = 0;         // the position as GetPosition last told it, in bytes
  WAVEHDR* unsent_ = nullptr;  // the first queued header not wholly in chunks
  uint32_t offset_ = 0;        // bytes of it already in chunks
  bool paused_ = false;
};

// A playback device on winmm. What is written is copied into the device's own chunks, which
// go to winmm in turn; a buffer comes back once winmm has played out the last chunk that
// holds its sound.
class Win32WaveOut final : public WaveDeviceFront<WaveOutDevice, SharedWaveCore<WaveOutCore>> {
 public:
  Win32WaveOut(const WAVEFORMATEX& format, WaveNotify notify,
               std::shared_ptr<WaveErrorDetails> details)
      : WaveDeviceFront(format, notify, std::move(details)) {}

  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail) {
    return core_->Open(thread, deviceId, detail);
  }
  WaveResult Write(WAVEHDR* header) override { return core_->Write(header); }
  WaveResult Pause() override { return core_->SetPaused(true); }
  WaveResult Restart() override { return core_->SetPaused(false); }
  WaveResult Reset() override { return core_->Reset(); }
  WaveResult GetPosition(uint64_t& samples) override { return core_->GetPosition(samples); }
};

}  // namespace

WaveResult Win32WaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                    const WAVEFORMATEX& format, WaveNotify notify) {
  device.reset();
  if (WaveResult r = CheckFormat(false, format)) {
    return r;
  }
  return OpenAndHandOver(
      false, device, std::make_unique<Win32WaveOut>(format, notify, details_),
      [&](Win32WaveOut& made, std::string& detail) {
        return made.Open(*thread_, deviceId, detail);
      },
      notify, *details_);
}

}  // namespace platform::win32
