#include <algorithm>
#include <cstring>

#include "platform/backend/sdl/SdlWaveDevice.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform::sdl {

namespace {

class SdlWaveIn final : public WaveDeviceFront<WaveInDevice, SdlWaveDevice> {
 public:
  using WaveDeviceFront::WaveDeviceFront;
  ~SdlWaveIn() override { CloseSdl(); }

  // SDL's thread stays paused until recording starts and has a buffer to record into:
  // nothing of the input is read before the stream can take it.
  WaveResult Open(int32_t deviceId, std::string& detail) { return OpenSdl(deviceId, detail); }

 private:
  // GUI thread, outside mutex_ (SDL takes its device lock here). While SDL's thread is
  // paused nothing else touches the queue.
  void AfterChange() override {
    if (!running_ && started_ && !queue_.Empty()) {
      RunSdl();
    }
  }

  void OnChunk(Uint8* stream, uint32_t len) override {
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
        GiveBack(queue_.Pop());
      }
    }
    EndChunk(used);
  }
};

}  // namespace

WaveResult SdlWaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                 const WAVEFORMATEX& format, WaveNotify notify) {
  return OpenDevice<SdlWaveIn>(true, device, deviceId, format, notify);
}

}  // namespace platform::sdl
