#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>

#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WaveDeviceCore.h"
#include "platform/services/WaveOpening.h"

namespace platform::pulse {

// Holds libpulse's lock for a scope.
class PulseLock {
 public:
  explicit PulseLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// libpulse's lock, as the wave-device core takes it.
class PulseMainloopLock final : public WaveDeviceLock {
 public:
  explicit PulseMainloopLock(pa_threaded_mainloop* loop) : loop_(loop) {}
  void lock() override { pa_threaded_mainloop_lock(loop_); }
  void unlock() override { pa_threaded_mainloop_unlock(loop_); }

 private:
  pa_threaded_mainloop* loop_;
};

// What a playback and a capture stream on the server share on the wave-device core: the
// server's stream, made corked, and its state; the watch that asks the server for its timing
// every TimingInterval and takes the device for lost when the server has not answered for the
// hang limit, or when the stream fails.
//
// Everything here runs under libpulse's lock: the public calls on the GUI thread, the
// server's callbacks and the watch on libpulse's thread.
class PulseDevice : public WaveDeviceCore {
 protected:
  static constexpr std::chrono::milliseconds TimingInterval{250};

  PulseDevice(bool capture, PulseWaveSystem& system, const WAVEFORMATEX& format, WaveNotify notify);
  // The subclass calls DisconnectLocked() in its own destructor, before its callbacks are gone.
  ~PulseDevice() override = default;

  // Under the lock. Makes the stream with `attr` and connects it, corked, to the default
  // device; waits for the server at most ConnectTimeout. On failure the code and the detail.
  WaveResult Connect(const pa_buffer_attr& attr, pa_stream_flags_t flags, std::string& detail);
  // Under the lock. Lets go of the stream: no callback runs and nothing is posted afterwards.
  void Disconnect();
  // Disconnect, taking the lock: for the close and the subclasses' destructors.
  void DisconnectLocked() {
    PulseLock lock(system_.Mainloop());
    Disconnect();
  }
  void Release() override { DisconnectLocked(); }

  // The server asks for `bytes` of sound (playback) or has sound to read (capture).
  virtual void OnServerRequest(size_t bytes) = 0;
  // After every answer to a timing request, and at the watch.
  virtual void OnProgress() {}
  // When the watch should run next at the latest; the subclass may want it sooner.
  virtual std::chrono::microseconds NextCheck() { return TimingInterval; }

  // Stops the sound or the recording where it is (true) or lets it run (false).
  void Cork(bool corked);
  // Schedules the watch again after NextCheck().
  void ArmWatch();
  // Asks the server for its clock, unless a question is still open.
  void RequestTiming();

  PulseWaveSystem& system_;
  PulseMainloopLock mainloopLock_;
  const pa_sample_spec spec_;
  pa_stream* stream_ = nullptr;
  pa_time_event* watch_ = nullptr;
  pa_operation* timing_ = nullptr;  // the timing request not answered yet
  bool corked_ = true;

 private:
  void Watch();
  static void OnState(pa_stream* stream, void* self);
  static void OnRequest(pa_stream* stream, size_t bytes, void* self);
  static void OnTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                      void* self);
  static void OnTimingAnswer(pa_stream* stream, int success, void* self);
};

// Opening in either direction: numbered devices and a missing server go to the fallback.
template <class Device, class Interface>
WaveResult PulseWaveSystem::OpenDevice(bool capture, std::unique_ptr<Interface>& device,
                                       int32_t deviceId, const WAVEFORMATEX& format,
                                       WaveNotify notify) {
  device.reset();
  int side = capture ? 1 : 0;
  fromFallback_[side] = false;
  serverFailure_[side] = waveerr::NoError;
  Reach reach = deviceId == WAVE_MAPPER ? UseServer() : Reach::NotAsked;
  if (reach == Reach::Unanswered) {
    serverFailure_[side] = waveerr::NoDevice;
    serverFailureText_[side] = UnansweredText;
    return waveerr::NoDevice;
  }
  if (reach != Reach::Server) {
    fromFallback_[side] = true;
    WaveResult r;
    if constexpr (std::is_same_v<Interface, WaveInDevice>) {
      r = fallback_.OpenIn(device, deviceId, format, notify);
    } else {
      r = fallback_.OpenOut(device, deviceId, format, notify);
    }
    // A format refused is the caller's to hear about, whoever refused it.
    if (reach == Reach::NoServer && r != waveerr::BadFormat) {
      serverFailure_[side] = r;
      serverFailureText_[side] = NoServerText;
    }
    return r;
  }
  if (WaveResult r = CheckPcm(capture, format, details_)) {
    return r;
  }
  return OpenAndHandOver(
      capture, device, std::make_unique<Device>(*this, format, notify),
      [](Device& made, std::string& detail) { return made.Open(detail); }, notify, details_);
}

}  // namespace platform::pulse
