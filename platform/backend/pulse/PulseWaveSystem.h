#pragma once

// The sound-server backend: wave devices on a PulseAudio or PipeWire server (libpulse).
// Implements:
//  - WaveSystem (PulseWaveSystem, devices in PulseDevice.cpp, PulseWaveIn.cpp and
//    PulseWaveOut.cpp): the default playback and capture devices; a playback buffer is done
//    once heard; a server that hangs or goes away makes its devices lost.
// Does not:
//  - Open numbered devices, or open anything while no server answers: those opens go to the
//    fallback wave system (SDL's).
//  - Windows, events, fonts or files: the other backends supply them.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"

struct pa_threaded_mainloop;
struct pa_context;

namespace platform::pulse {

// Wave devices on a sound server that speaks the PulseAudio protocol: PulseAudio itself, or
// the pulse server of PipeWire. The server tells what it has played and takes a flush, so a
// playback buffer is reported done once it has been heard, Reset silences at once, and
// nothing on the GUI thread ever waits for the server to drain or to close a stream.
//
// One connection serves the process, on libpulse's own thread. It is made at the first open
// and made again at an open after the server went away. While no server answers, or while
// SDL_AUDIODRIVER names a driver other than the pulse one, every open goes to `fallback`, as
// do opens of numbered devices.
//
// Threads: the WaveSystem calls and every device call run on the GUI thread and take
// libpulse's lock; the server's requests run on libpulse's thread under the same lock. That
// thread only moves bytes between the server and the queued buffers and posts notifications.
// Waiting for the server (connecting, opening a stream) is bounded by ConnectTimeout.
class PulseWaveSystem final : public WaveSystem {
 public:
  static constexpr std::chrono::milliseconds ConnectTimeout{2000};

  explicit PulseWaveSystem(WaveSystem& fallback);
  ~PulseWaveSystem() override;
  PulseWaveSystem(const PulseWaveSystem&) = delete;
  PulseWaveSystem& operator=(const PulseWaveSystem&) = delete;

  WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                     const WAVEFORMATEX& format, WaveNotify notify) override;
  WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                    const WAVEFORMATEX& format, WaveNotify notify) override;
  // What an open says when no server runs, and when one does not answer.
  static const char* const NoServerText;
  static const char* const UnansweredText;
  std::string OutErrorText(WaveResult code) override { return Text(false, code); }
  std::string InErrorText(WaveResult code) override { return Text(true, code); }

  // For the devices. Any thread: the detail of the last failure with `code`.
  void SetDetail(bool capture, WaveResult code, std::string detail) {
    details_.Set(capture, code, std::move(detail));
  }
  pa_threaded_mainloop* Mainloop() const { return mainloop_; }
  pa_context* Context() const { return context_; }
  // Under the lock, on the GUI thread: waits (releasing the lock meanwhile) until `done` or
  // `limit` has passed; true when `done`. Whoever changes what `done` reads signals the loop.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

 private:
  enum class Reach { Server, NoServer, Unanswered, NotAsked };
  // Whether opens go to the server: SDL_AUDIODRIVER allows it and a connection is up (made
  // now if need be). Unanswered: a server is there but did not answer in time, so SDL's
  // drivers would wait on it too. NotAsked: SDL_AUDIODRIVER names another driver.
  Reach UseServer();
  Reach Connect();
  void Disconnect();
  std::string Text(bool capture, WaveResult code);
  // What opening takes in either direction: a `Device` made and opened on the server, SDL's
  // or the server's reason kept when it fails, the open notification posted.
  template <class Device, class Interface>
  WaveResult OpenDevice(bool capture, std::unique_ptr<Interface>& device, int32_t deviceId,
                        const WAVEFORMATEX& format, WaveNotify notify);

  WaveSystem& fallback_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  bool fromFallback_[2] = {false, false};  // who answered the last open in each direction
  // The last open in each direction that failed for want of a server: its code and the text
  // that says so (not what SDL's last resort, ALSA, found), or NoError.
  WaveResult serverFailure_[2] = {waveerr::NoError, waveerr::NoError};
  const char* serverFailureText_[2] = {nullptr, nullptr};
  WaveErrorDetails details_;
};

}  // namespace platform::pulse
