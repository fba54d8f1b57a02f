#include <algorithm>
#include <cstring>

#include "platform/backend/sdl/SdlWaveDevice.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform::sdl {

namespace {

class SdlWaveOut final : public WaveDeviceFront<WaveOutDevice, SdlWaveDevice> {
 public:
  SdlWaveOut(SdlWaveSystem& system, const WAVEFORMATEX& format, WaveNotify notify)
      : WaveDeviceFront(system, false, format, notify) {}
  ~SdlWaveOut() override { CloseSdl(); }

  WaveResult Open(int32_t deviceId, std::string& detail) {
    WaveResult result = OpenSdl(deviceId, detail);
    if (result == waveerr::NoError) {
      // SDL plays silence while nothing is queued, so its thread can run from the start.
      SDL_PauseAudioDevice(id_, 0);
    }
    return result;
  }

  WaveResult Write(WAVEHDR* header) override { return DoQueue(header); }
  WaveResult Pause() override { return SetPaused(true); }
  WaveResult Restart() override { return SetPaused(false); }
  WaveResult Reset() override { return DoReset(); }
  WaveResult GetPosition(uint64_t& samples) override { return DoGetPosition(samples); }

 private:
  WaveResult SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    if (WaveResult r = Usable()) {
      return r;
    }
    if (paused && !paused_) {
      // What SDL holds of the chunk still plays out, but the position stands from here.
      pausedBytes_ = BytesByNow();
    }
    paused_ = paused;
    return waveerr::NoError;
  }

  // Bytes of the header that are played: whole sample frames only, so that a short buffer
  // never shifts the frames of the next one.
  uint32_t Playable(const WAVEHDR* header) const {
    return header->BufferLength - header->BufferLength % format_.BlockAlign;
  }

  void OnChunk(Uint8* stream, uint32_t len) override {
    // The chunk of the last callback has been played out: its finished buffers are done.
    while (!playing_.Empty()) {
      GiveBack(playing_.Pop());
    }
    uint32_t done = 0;
    while (!paused_ && !lost_ && !queue_.Empty() && done < len) {
      WAVEHDR* head = queue_.Head();
      uint32_t count = std::min(Playable(head) - offset_, len - done);
      std::memcpy(stream + done, head->Data + offset_, count);
      done += count;
      offset_ += count;
      bytes_ += count;
      if (offset_ >= Playable(head)) {
        playing_.Push(Pop());
      }
    }
    EndChunk(done);
    std::memset(stream + done, silence_, len - done);
  }
};

}  // namespace

WaveResult SdlWaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                  const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<SdlWaveOut>(false, device, deviceId, format, notify);
}

}  // namespace platform::sdl
