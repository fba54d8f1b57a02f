#include <algorithm>
#include <cstring>

#include "platform/backend/sdl/SdlWaveDevice.h"

namespace platform::sdl {

namespace {

class SdlWaveIn final : public WaveInDevice, SdlWaveDevice {
 public:
  SdlWaveIn(SdlWaveSystem& system, const WAVEFORMATEX& format, WaveNotify notify)
      : SdlWaveDevice(system, true, format, notify) {}
  ~SdlWaveIn() override { CloseSdl(); }

  WaveResult Open(int32_t deviceId, std::string& detail) {
    // SDL's thread stays paused until recording starts and has a buffer to record into:
    // nothing of the input is read before the stream can take it.
    return OpenSdl(deviceId, &SdlWaveIn::Callback, detail);
  }

  WaveResult Prepare(WAVEHDR* header) override { return DoPrepare(header); }
  WaveResult Unprepare(WAVEHDR* header) override { return DoUnprepare(header); }

  WaveResult AddBuffer(WAVEHDR* header) override {
    {
      std::lock_guard lock(mutex_);
      if (WaveResult r = CheckQueueable(header)) {
        return r;
      }
      header->BytesRecorded = 0;
      queue_.Push(header);
    }
    ResumeIfReady();
    return waveerr::NoError;
  }

  WaveResult Start() override {
    {
      std::lock_guard lock(mutex_);
      if (WaveResult r = Usable()) {
        return r;
      }
      started_ = true;
    }
    ResumeIfReady();
    return waveerr::NoError;
  }

  WaveResult Reset() override {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    started_ = false;
    GiveBackAll();
    SettleChunk();
    return waveerr::NoError;
  }

  WaveResult Close() override { return DoClose(); }
  WaveResult GetPosition(uint64_t& samples) override { return DoGetPosition(samples); }

 private:
  // GUI thread, outside mutex_ (SDL takes its device lock here).
  void ResumeIfReady() {
    if (!sdlRunning_ && started_ && !queue_.Empty() && id_ != 0) {
      SDL_PauseAudioDevice(id_, 0);
      sdlRunning_ = true;
    }
  }

  // SDL's audio thread.
  static void SDLCALL Callback(void* self, Uint8* stream, int len) {
    static_cast<SdlWaveIn*>(static_cast<SdlWaveDevice*>(self))
        ->Record(stream, static_cast<uint32_t>(len));
  }

  void Record(const Uint8* stream, uint32_t len) {
    std::lock_guard lock(mutex_);
    uint32_t used = 0;
    // Sound that arrives while no buffer is queued is lost, as with any capture device.
    while (started_ && !lost_ && !queue_.Empty() && used < len) {
      WAVEHDR* head = queue_.Head();
      uint32_t count = std::min(head->BufferLength - head->BytesRecorded, len - used);
      std::memcpy(head->Data + head->BytesRecorded, stream + used, count);
      head->BytesRecorded += count;
      used += count;
      bytes_ += count;
      if (head->BytesRecorded >= head->BufferLength) {
        GiveBack(Pop());
      }
    }
    EndChunk(used);
  }

  bool started_ = false;     // under mutex_
  bool sdlRunning_ = false;  // GUI thread only
};

}  // namespace

WaveResult SdlWaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                 const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<SdlWaveIn>(true, device, deviceId, format, notify);
}

}  // namespace platform::sdl
