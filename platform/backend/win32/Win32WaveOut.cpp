#include "platform/backend/win32/Win32WaveOut.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32WaveCore.h"

namespace platform::win32 {

namespace {

// winmm playing nothing for this long while it holds sound: the device is gone.
constexpr std::chrono::milliseconds PlaybackHangLimit{3000};

}  // namespace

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
    samples = nativeBytes_ / format_.BlockAlign;
    return waveerr::NoError;
  }

 private:
  MMRESULT NativeOpen(UINT deviceId, const ::WAVEFORMATEX& format, HANDLE event) override {
    return waveOutOpen(&handle_, deviceId, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                       CALLBACK_EVENT);
  }
  MMRESULT NativePrepare(::WAVEHDR& header) override {
    return waveOutPrepareHeader(handle_, &header, sizeof header);
  }
  MMRESULT NativeUnprepare(::WAVEHDR& header) override {
    return waveOutUnprepareHeader(handle_, &header, sizeof header);
  }
  MMRESULT NativeQueue(::WAVEHDR& header) override {
    return waveOutWrite(handle_, &header, sizeof header);
  }
  MMRESULT NativeRun(bool run) override {
    return run ? waveOutRestart(handle_) : waveOutPause(handle_);
  }
  MMRESULT NativeReset() override { return waveOutReset(handle_); }
  MMRESULT NativeClose() override { return waveOutClose(handle_); }
  MMRESULT NativePosition(uint64_t& bytes) override {
    MMTIME time{};
    time.wType = TIME_BYTES;
    MMRESULT r = waveOutGetPosition(handle_, &time, sizeof time);
    bytes = r == MMSYSERR_NOERROR ? BytesOf(time) : 0;
    return r;
  }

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

  HWAVEOUT handle_ = nullptr;  // the device thread's
  uint64_t filled_ = 0;
  uint64_t written_ = 0;  // bytes written since open, as Reserved counts them
  uint64_t heard_ = 0;
  WAVEHDR* unsent_ = nullptr;  // the first queued header not wholly in chunks
  uint32_t offset_ = 0;        // bytes of it already in chunks
  bool paused_ = false;
};

Win32WaveOut::Win32WaveOut(const WAVEFORMATEX& format, WaveNotify notify,
                           std::shared_ptr<WaveErrorDetails> details)
    : core_(std::make_shared<WaveOutCore>(format, notify, std::move(details))) {}

Win32WaveOut::~Win32WaveOut() {
  core_->Abandon();
}

WaveResult Win32WaveOut::Open(WaveThread& thread, int32_t deviceId, std::string& detail) {
  return core_->Open(thread, deviceId, detail);
}

WaveResult Win32WaveOut::Prepare(WAVEHDR* header) {
  return core_->Prepare(header);
}
WaveResult Win32WaveOut::Unprepare(WAVEHDR* header) {
  return core_->Unprepare(header);
}
WaveResult Win32WaveOut::Write(WAVEHDR* header) {
  return core_->Write(header);
}
WaveResult Win32WaveOut::Pause() {
  return core_->SetPaused(true);
}
WaveResult Win32WaveOut::Restart() {
  return core_->SetPaused(false);
}
WaveResult Win32WaveOut::Reset() {
  return core_->Reset();
}
WaveResult Win32WaveOut::Close() {
  return core_->Close();
}
WaveResult Win32WaveOut::GetPosition(uint64_t& samples) {
  return core_->GetPosition(samples);
}

}  // namespace platform::win32
