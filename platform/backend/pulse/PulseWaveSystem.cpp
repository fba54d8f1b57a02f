/*
 * Keeps one connection to the sound server, shared by the streams opened on it, and decides
 * whether an opening goes to that server or to the fallback. UseServer starts libpulse's thread on
 * first need and reuses a ready context, or has Connect make a new one. Connect and WaitFor expect
 * the mainloop lock to be held. Text later explains a failure according to which side handled the
 * last opening in that direction.
 */
#include "platform/backend/pulse/PulseWaveSystem.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend/pulse/PulseDevice.h"

namespace platform::pulse {

namespace {

void OnContextState(pa_context* /*context*/, void* mainloop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

}  // namespace

const char* const PulseWaveSystem::NoServerText =
    "No sound server answered. Orlenvo plays and records through PulseAudio or PipeWire: "
    "start one (for example with \"systemctl --user start pipewire-pulse\" or "
    "\"pulseaudio --start\") and try again.";
const char* const PulseWaveSystem::UnansweredText =
    "The sound server did not answer in time. If this goes on, restart it (for example with "
    "\"systemctl --user restart pipewire-pulse\", or \"pulseaudio -k\" and \"pulseaudio "
    "--start\") and try again.";

// An unset or empty variable allows the server. Another driver, such as "alsa", makes UseServer
// return NotAsked, and the opening goes to the fallback without a server failure being noted.
bool PulseWaveSystem::ServerAllowed() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || *driver == '\0') {
    return true;
  }
  // SDL's names for the drivers that reach this kind of server.
  return std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pulse") == 0 ||
         std::strcmp(driver, "pipewire") == 0;
}

PulseWaveSystem::PulseWaveSystem(WaveSystem& fallback) : fallback_(fallback) {}

PulseWaveSystem::~PulseWaveSystem() {
  if (mainloop_ != nullptr) {
    {
      PulseLock lock(mainloop_);
      Disconnect();
    }
    // Called after the lock is released: stopping waits for libpulse's thread to end, and that
    // thread needs the lock to finish.
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
  }
}

PulseWaveSystem::Reach PulseWaveSystem::UseServer() {
  if (!ServerAllowed()) {
    return Reach::NotAsked;
  }
  if (mainloop_ == nullptr) {
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr || pa_threaded_mainloop_start(mainloop_) < 0) {
      if (mainloop_ != nullptr) {
        pa_threaded_mainloop_free(mainloop_);
        // Back to null, so the next opening tries to start the thread again.
        mainloop_ = nullptr;
      }
      return Reach::NoServer;
    }
  }
  PulseLock lock(mainloop_);
  if (context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY) {
    return Reach::Server;
  }
  return Connect();
}

PulseWaveSystem::Reach PulseWaveSystem::Connect() {
  // A context that has failed or ended cannot be connected again, so each attempt begins with a
  // new one.
  Disconnect();
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Orlenvo");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "org.orlenvo.Orlenvo");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "org.orlenvo.Orlenvo");
  context_ =
      pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Orlenvo", props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    return Reach::NoServer;
  }
  pa_context_set_state_callback(context_, OnContextState, mainloop_);
  // No server is started on our behalf: without one, SDL's drivers are asked instead.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    Disconnect();
    return Reach::NoServer;
  }
  bool settled = WaitFor(
      [this] {
        pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
      },
      ConnectTimeout);
  if (settled && pa_context_get_state(context_) == PA_CONTEXT_READY) {
    return Reach::Server;
  }
  Disconnect();
  // The difference matters to OpenDevice: NoServer sends it to the fallback, while Unanswered ends
  // the opening with NoDevice.
  return settled ? Reach::NoServer : Reach::Unanswered;
}

void PulseWaveSystem::Disconnect() {
  if (context_ != nullptr) {
    // Streams of this connection keep it alive until they are let go of; they are lost.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
}

bool PulseWaveSystem::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Lives on this stack frame, so the timer pointing to it must be freed before returning.
  struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed = false;
  } deadline{mainloop_};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
  struct timeval when;
  pa_gettimeofday(&when);
  pa_timeval_add(&when, static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC);
  pa_time_event* timer = api->time_new(
      api, &when,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* d = static_cast<Deadline*>(data);
        d->passed = true;
        pa_threaded_mainloop_signal(d->loop, 0);
      },
      &deadline);
  while (!done() && !deadline.passed) {
    // Waiting releases the lock and takes it back before returning. Signals also come for other
    // state changes, hence the loop tests both conditions after each wake-up.
    pa_threaded_mainloop_wait(mainloop_);
  }
  api->time_free(timer);
  // Asked once more rather than returning !passed, so an answer that arrives together with the
  // deadline still counts.
  return done();
}

std::string PulseWaveSystem::Text(bool capture, WaveResult code) {
  int side = capture ? 1 : 0;
  // Tested before the fallback, since a missing server sets both marks and its advice should win.
  // NoError is excluded because it is also the value meaning that no failure was noted.
  if (code != waveerr::NoError && serverFailure_[side] == code) {
    return serverFailureText_[side];
  }
  if (fromFallback_[side]) {
    return capture ? fallback_.InErrorText(code) : fallback_.OutErrorText(code);
  }
  return details_.Text(capture, code);
}

}  // namespace platform::pulse
