/*
 * Runs the part of a server stream that playback and capture share: bringing it up, noticing its
 * end, asking for its clock and corking it. Connect makes the stream and then starts a timer; from
 * there Watch and OnTimingAnswer report progress to the subclass and schedule the next check. The
 * callbacks hold a bare pointer to the device, so Disconnect must detach them before the subclass
 * is destroyed.
 */
#include "platform/backend/pulse/PulseDevice.h"

#include <cstring>

namespace platform::pulse {

namespace {

pa_sample_spec SpecOf(const WAVEFORMATEX& format) {
  pa_sample_spec spec{};
  spec.format = format.BitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = format.SamplesPerSec;
  spec.channels = static_cast<uint8_t>(format.Channels);
  return spec;
}

std::string ServerError(pa_context* context) {
  return pa_strerror(pa_context_errno(context));
}

}  // namespace

PulseDevice::PulseDevice(bool capture, PulseWaveSystem& system, const WAVEFORMATEX& format,
                         WaveNotify notify)
    : WaveDeviceCore(capture, format, notify, mainloopLock_, system.Details()),
      system_(system),
      mainloopLock_(system.Mainloop()),
      spec_(SpecOf(format)) {}

WaveResult PulseDevice::Connect(const pa_buffer_attr& attr, pa_stream_flags_t flags,
                                std::string& detail) {
  if (!pa_sample_spec_valid(&spec_)) {
    detail = std::to_string(format_.SamplesPerSec) + " samples per second";
    return waveerr::BadFormat;
  }
  pa_context* context = system_.Context();
  stream_ = pa_stream_new(context, capture_ ? "Recording" : "Playback", &spec_, nullptr);
  if (stream_ == nullptr) {
    detail = ServerError(context);
    return waveerr::NoMemory;
  }
  // Has to be set before the wait below, because the signal sent by OnState is what wakes WaitFor.
  pa_stream_set_state_callback(stream_, OnState, this);
  if (capture_) {
    pa_stream_set_read_callback(stream_, OnRequest, this);
  } else {
    pa_stream_set_write_callback(stream_, OnRequest, this);
  }
  flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
  int connected =
      capture_ ? pa_stream_connect_record(stream_, nullptr, &attr, flags)
               : pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr);
  // Settled means the stream became ready or failed. WaitFor gives up the lock while it sleeps, so
  // callbacks can run before Connect returns.
  bool settled =
      connected >= 0 && system_.WaitFor(
                            [this] {
                              pa_stream_state_t state = pa_stream_get_state(stream_);
                              return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                            },
                            PulseWaveSystem::ConnectTimeout);
  if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
    // Three failures meet here: a refused connect and a failed stream take the server's error
    // text, while a timeout has no such error and gets its own words.
    detail =
        settled || connected < 0 ? ServerError(context) : "the sound server did not answer in time";
    Disconnect();
    return waveerr::NoDevice;
  }
  corked_ = true;
  Alive();
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(system_.Mainloop());
  // Made without a time, so it stays idle until ArmWatch sets one. From here on a non-null watch_
  // also tells OnState that connecting is over.
  watch_ = api->time_new(api, nullptr, OnTimer, this);
  RequestTiming();
  ArmWatch();
  return waveerr::NoError;
}

// Can run repeatedly, from a failed Connect, from Release and from a subclass destructor: each
// pointer is nulled once released, so a second pass finds nothing to do.
void PulseDevice::Disconnect() {
  if (watch_ != nullptr) {
    pa_threaded_mainloop_get_api(system_.Mainloop())->time_free(watch_);
    watch_ = nullptr;
  }
  if (timing_ != nullptr) {
    // Cancelling keeps OnTimingAnswer from being called later with this device; the unref then
    // drops our own reference.
    pa_operation_cancel(timing_);
    pa_operation_unref(timing_);
    timing_ = nullptr;
  }
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    // Asks the server to drop the stream and what it still holds of it; nothing waits.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
      pa_stream_disconnect(stream_);
    }
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
}

void PulseDevice::OnState(pa_stream* stream, void* self) {
  auto* device = static_cast<PulseDevice*>(self);
  pa_threaded_mainloop_signal(device->system_.Mainloop(), 0);
  pa_stream_state_t state = pa_stream_get_state(stream);
  // While Connect is still waiting, watch_ is null and the failure is reported by its return
  // value. Only an established stream that ends is announced through Lose.
  if (device->watch_ != nullptr && !PA_STREAM_IS_GOOD(state)) {
    device->Lose(ServerError(pa_stream_get_context(stream)));
  }
}

void PulseDevice::OnRequest(pa_stream* /*stream*/, size_t bytes, void* self) {
  auto* device = static_cast<PulseDevice*>(self);
  if (!device->lost_ && !device->closed_) {
    device->OnServerRequest(bytes);
  }
}

void PulseDevice::OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  static_cast<PulseDevice*>(self)->Watch();
}

void PulseDevice::OnTimingAnswer(pa_stream* /*stream*/, int success, void* self) {
  auto* device = static_cast<PulseDevice*>(self);
  // Dropping the answered operation lets RequestTiming ask again; while timing_ is set it sends
  // nothing.
  if (device->timing_ != nullptr) {
    pa_operation_unref(device->timing_);
    device->timing_ = nullptr;
  }
  // A failed answer does not count as a sign of life, so the hang limit keeps running, yet
  // progress is still checked and the watch set again.
  if (success != 0) {
    device->Alive();
  }
  if (!device->lost_ && !device->closed_) {
    device->OnProgress();
    device->ArmWatch();
  }
}

void PulseDevice::Watch() {
  if (lost_ || closed_ || stream_ == nullptr) {
    return;
  }
  if (CheckHang("the sound server stopped answering")) {
    return;
  }
  // The watch also runs when a buffer is due: the clock is asked for only as often as needed.
  if (std::chrono::steady_clock::now() - AliveAt() >= TimingInterval / 2) {
    RequestTiming();
  }
  OnProgress();
  ArmWatch();
}

void PulseDevice::ArmWatch() {
  if (watch_ == nullptr) {
    return;
  }
  struct timeval when;
  pa_gettimeofday(&when);
  // NextCheck counts in microseconds, as pa_usec_t does, so the default 250 ms adds 250000.
  // Restarting replaces the earlier time, leaving one pending check.
  pa_timeval_add(&when, static_cast<pa_usec_t>(NextCheck().count()));
  pa_threaded_mainloop_get_api(system_.Mainloop())->time_restart(watch_, &when);
}

void PulseDevice::RequestTiming() {
  if (timing_ == nullptr && stream_ != nullptr && !lost_) {
    timing_ = pa_stream_update_timing_info(stream_, OnTimingAnswer, this);
  }
}

void PulseDevice::Cork(bool corked) {
  if (corked == corked_ || stream_ == nullptr || lost_) {
    return;
  }
  // Records what was asked for, without waiting for the server to confirm, so a repeated call with
  // the same value returns early.
  corked_ = corked;
  if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr)) {
    pa_operation_unref(op);
  }
  // The clock stands or runs from here: ask for it anew.
  RequestTiming();
}

}  // namespace platform::pulse
