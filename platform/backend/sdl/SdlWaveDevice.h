#pragma once

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <string>

#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WaveHeaderQueue.h"

namespace platform::sdl {

// The code for SDL's reason why a device did not open: Allocated when the device is busy,
// else NoDevice.
WaveResult OpenFailureCode(const std::string& sdlError);

// The core of an SDL playback and capture device: the SDL device and its thread, the queue of
// headers (linked through their Next field, so queueing allocates nothing), queueing, Reset,
// the position, and the watch for a device that SDL has stopped. Each direction adds how its
// chunk moves (OnChunk) and the calls that are its own.
//
// SDL moves sound in chunks of 4096 frames (about 186 ms: few wake-ups of its thread). Within
// the last chunk the position goes by the time since SDL moved it, up to the sound it held,
// so a position checked every few milliseconds is about as fine as that.
//
// Threads: the public calls of the subclasses run on the GUI thread; the SDL callback on
// SDL's audio thread. Both take mutex_ around the queue. SDL's own device lock is held while
// the callback runs, so nothing here calls into SDL's device functions while holding mutex_.
class SdlWaveDevice {
 public:
  SdlWaveDevice(const SdlWaveDevice&) = delete;
  SdlWaveDevice& operator=(const SdlWaveDevice&) = delete;

 protected:
  SdlWaveDevice(SdlWaveSystem& system, bool capture, const WAVEFORMATEX& format, WaveNotify notify);
  ~SdlWaveDevice();

  // SDL's audio thread, under mutex_: moves one chunk of `len` bytes.
  virtual void OnChunk(Uint8* stream, uint32_t len) = 0;

  // Opens SDL device `deviceId` (-1: the default one); on failure the code and SDL's detail.
  WaveResult OpenSdl(int32_t deviceId, std::string& detail);
  // Stops the callbacks at once and has the SDL device closed off this thread; safe to
  // repeat. Never under mutex_.
  void CloseSdl();

  // Under mutex_.
  WAVEHDR* Pop() {
    offset_ = 0;
    return queue_.Pop();
  }
  void GiveBack(WAVEHDR* header) { GiveBackHeader(header, capture_, lost_, notify_); }
  void GiveBackAll();
  // On SDL's thread, once per callback: the chunk moved `moved` bytes from (into) buffers.
  void EndChunk(uint32_t moved);
  // Bytes played (recorded) by now: whole chunks, and of the last one what its time covers.
  uint64_t BytesByNow() const;
  // The position stands where it is now until SDL moves sound again (reset).
  void SettleChunk();
  // InvalidHandle once closed, DeviceLost once SDL has stopped the device.
  WaveResult Usable() const;

  WaveResult DoPrepare(WAVEHDR* header);
  WaveResult DoUnprepare(WAVEHDR* header);
  // Write and AddBuffer: queues the header behind the others.
  WaveResult DoQueue(WAVEHDR* header);
  // Stops recording (capture), gives every queued buffer back and settles the position.
  WaveResult DoReset();
  WaveResult DoClose();
  WaveResult DoGetPosition(uint64_t& samples);

  // GUI thread, on the watch timer.
  void Watch();

  SdlWaveSystem& system_;
  const bool capture_;
  const WAVEFORMATEX format_;
  const WaveNotify notify_;
  SDL_AudioDeviceID id_ = 0;
  uint8_t silence_ = 0;
  TimerId watch_ = 0;

  std::mutex mutex_;
  WaveHeaderQueue queue_;
  // Playback: headers whose last bytes went into the chunk SDL plays now. They stay queued
  // until the next callback, when that chunk has been played out.
  WaveHeaderQueue playing_;
  uint32_t offset_ = 0;  // playback: bytes of the head buffer already played
  uint64_t bytes_ = 0;   // bytes moved from (into) buffers since open, the last chunk's too
  std::chrono::steady_clock::time_point chunkAt_{};  // when SDL moved the last chunk
  uint32_t chunkBytes_ = 0;                          // what it moved from (into) buffers
  bool paused_ = false;  // playback: nothing is taken, and the position stands at pausedBytes_
  uint64_t pausedBytes_ = 0;
  bool started_ = false;  // capture: recording, from Start until Reset
  bool closed_ = false;
  bool lost_ = false;

 private:
  // SDL's audio thread.
  static void SDLCALL Callback(void* self, Uint8* stream, int len);
};

}  // namespace platform::sdl
