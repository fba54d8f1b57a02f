#include <cstring>

#include "platform/backend/sdl/SdlWaveDevice.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform::sdl {

namespace {

// A playback device. A written buffer is copied into the chunks SDL asks for; it is given
// back at the next callback after its last bytes went into a chunk, once that chunk has
// been played out.
class SdlWaveOut final : public WaveDeviceFront<WaveOutDevice, SdlWaveDevice> {
 public:
  using WaveDeviceFront::WaveDeviceFront;
  ~SdlWaveOut() override { CloseSdl(); }

  WaveResult Open(int32_t deviceId, std::string& detail) {
    WaveResult result = OpenSdl(deviceId, detail);
    if (result == waveerr::NoError) {
      // SDL plays silence while nothing is queued, so its thread can run from the start.
      RunSdl();
    }
    return result;
  }

 private:
  void OnChunk(Uint8* stream, uint32_t len) override {
    // The chunk of the last callback has been played out: its finished buffers are done.
    while (HeadHandedOver()) {
      GiveBack(queue_.Pop());
    }
    size_t done = 0;
    if (!paused_ && !lost_) {
      HandOver(
          len,
          [&](const uint8_t* data, uint32_t count) {
            std::memcpy(stream + done, data, count);
            done += count;
            return true;
          },
          [](WAVEHDR*) {});
    }
    bytes_ += done;
    EndChunk(static_cast<uint32_t>(done));
    std::memset(stream + done, silence_, len - done);
  }
};

}  // namespace

WaveResult SdlWaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                  const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<SdlWaveOut>(false, device, deviceId, format, notify);
}

}  // namespace platform::sdl
