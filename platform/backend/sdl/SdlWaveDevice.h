#pragma once

#include <SDL.h>

#include <chrono>
#include <string>

#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WaveDeviceCore.h"

namespace platform::sdl {

// The code for SDL's reason why a device did not open: Allocated when the device is busy,
// else NoDevice.
WaveResult OpenFailureCode(const std::string& sdlError);

// What an SDL playback and capture device share on the wave-device core: the SDL device and
// its callback, the position, and the watch for a device that SDL has stopped or that stopped
// calling back. Each direction adds how its chunk moves (OnChunk) and what is its own.
//
// SDL moves sound in chunks of 4096 frames (about 186 ms: few wake-ups of its thread). Within
// the last chunk the position goes by the time since SDL moved it, up to the sound it held,
// so a position checked every few milliseconds is about as fine as that.
//
// Threads: the public calls run on the GUI thread, the SDL callback on SDL's audio thread;
// both take mutex_. SDL's own device lock is held while the callback runs, so nothing here
// calls into SDL's device functions while holding mutex_.
class SdlWaveDevice : public WaveDeviceCore {
 protected:
  SdlWaveDevice(bool capture, SdlWaveSystem& system, const WAVEFORMATEX& format, WaveNotify notify);
  ~SdlWaveDevice() override;

  // SDL's audio thread, under mutex_: moves one chunk of `len` bytes.
  virtual void OnChunk(Uint8* stream, uint32_t len) = 0;

  // Opens SDL device `deviceId` (-1: the default one); on failure the code and SDL's detail.
  WaveResult OpenSdl(int32_t deviceId, std::string& detail);
  // Lets SDL's thread call back; GUI thread, never under mutex_.
  void RunSdl();
  // Stops the callbacks at once and has the SDL device closed off this thread; safe to
  // repeat. Never under mutex_.
  void CloseSdl();
  void Release() override { CloseSdl(); }

  // On SDL's thread, once per callback: the chunk moved `moved` bytes from (into) buffers.
  void EndChunk(uint32_t moved);
  // Bytes played (recorded) by now: whole chunks, and of the last one what its time covers.
  uint64_t BytesNow() override;
  // The position stands where it is now until SDL moves sound again.
  void OnReset() override;

  SdlWaveSystem& system_;
  WaveDeviceMutex mutex_;
  SDL_AudioDeviceID id_ = 0;
  uint8_t silence_ = 0;
  bool running_ = false;  // GUI thread: SDL's thread calls back
  uint64_t bytes_ = 0;    // bytes moved from (into) buffers since open, the last chunk's too

 private:
  // GUI thread, on the watch timer.
  void Watch();
  // SDL's audio thread.
  static void SDLCALL Callback(void* self, Uint8* stream, int len);

  TimerId watch_ = 0;
  std::chrono::steady_clock::time_point chunkAt_{};  // when SDL moved the last chunk
  uint32_t chunkBytes_ = 0;                          // what it moved from (into) buffers
};

}  // namespace platform::sdl
