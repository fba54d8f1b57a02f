/*
 * Opens a context on a threaded main loop and turns PulseAudio's asynchronous state changes into
 * blocking calls. State callbacks on the loop's thread signal the loop; Connect and ConnectStream
 * wait for that signal and then look at the state again. Streams come from NewStream unconnected,
 * so their owner can set callbacks before passing them to ConnectStream, and the owner must
 * disconnect and release them.
 */
#include "tests/support/sound_server/PulseConnection.h"

namespace audio::testing {

pa_sample_spec MonoSpec() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = SampleRate;
  spec.channels = 1;
  return spec;
}

namespace {

void SignalLoop(pa_threaded_mainloop* loop) {
  pa_threaded_mainloop_signal(loop, 0);
}

}  // namespace

std::unique_ptr<PulseConnection> PulseConnection::Connect(const std::string& clientName,
                                                          std::string& whyNot) {
  std::unique_ptr<PulseConnection> c(new PulseConnection);
  c->loop_ = pa_threaded_mainloop_new();
  if (c->loop_ == nullptr) {
    whyNot = "no main loop";
    return nullptr;
  }
  c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), clientName.c_str());
  if (c->context_ == nullptr) {
    whyNot = "no context";
    return nullptr;
  }
  // Set before connecting, so no state change goes by without a signal. The loop's thread does not
  // run yet, which is why no lock is needed up to the start.
  pa_context_set_state_callback(
      c->context_,
      [](pa_context*, void* loop) { SignalLoop(static_cast<pa_threaded_mainloop*>(loop)); },
      c->loop_);
  if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    whyNot = "cannot connect: " + c->LastError();
    return nullptr;
  }
  if (pa_threaded_mainloop_start(c->loop_) < 0) {
    whyNot = "cannot start the main loop";
    return nullptr;
  }
  pa_threaded_mainloop_lock(c->loop_);
  pa_context_state_t state = pa_context_get_state(c->context_);
  // A signal also comes for the states in between, so the state is read again after each wait. The
  // wait releases the lock while it sleeps.
  while (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
    pa_threaded_mainloop_wait(c->loop_);
    state = pa_context_get_state(c->context_);
  }
  pa_threaded_mainloop_unlock(c->loop_);
  if (state != PA_CONTEXT_READY) {
    whyNot = "cannot connect: " + c->LastError();
    return nullptr;
  }
  return c;
}

PulseConnection::~PulseConnection() {
  if (loop_ != nullptr) {
    // Stopping joins the loop's thread, so no callback runs during the teardown below. The caller
    // must not hold the lock here. The loop is freed last because the context uses its API.
    pa_threaded_mainloop_stop(loop_);
  }
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) {
    pa_threaded_mainloop_free(loop_);
  }
}

std::string PulseConnection::LastError() const {
  return context_ != nullptr ? pa_strerror(pa_context_errno(context_)) : "no context";
}

pa_stream* PulseConnection::NewStream(const char* name, std::string& whyNot) const {
  pa_sample_spec spec = MonoSpec();
  pa_stream* stream = pa_stream_new(context_, name, &spec, nullptr);
  if (stream == nullptr) {
    whyNot = "no stream: " + LastError();
  }
  return stream;
}

bool PulseConnection::ConnectStream(pa_stream* stream, bool playback, const std::string& device,
                                    const pa_buffer_attr& attributes, pa_stream_flags_t flags,
                                    std::string& whyNot) {
  pa_stream_set_state_callback(
      stream, [](pa_stream*, void* loop) { SignalLoop(static_cast<pa_threaded_mainloop*>(loop)); },
      loop_);
  // A null name lets the server choose its default device.
  const char* name = device.empty() ? nullptr : device.c_str();
  int result = playback
                   ? pa_stream_connect_playback(stream, name, &attributes, flags, nullptr, nullptr)
                   : pa_stream_connect_record(stream, name, &attributes, flags);
  if (result < 0) {
    whyNot = "cannot connect the stream to " + device + ": " + LastError();
    return false;
  }
  for (;;) {
    pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
      return true;
    }
    if (!PA_STREAM_IS_GOOD(state)) {
      whyNot = "the stream to " + device + " failed: " + LastError();
      return false;
    }
    // Releases the lock while waiting, so the stream's other callbacks can run before this method
    // returns. Calling it on the loop's own thread would block the thread that has to signal.
    pa_threaded_mainloop_wait(loop_);
  }
}

}  // namespace audio::testing
