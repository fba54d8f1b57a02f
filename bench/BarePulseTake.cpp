/*
 * Runs one PulseAudio stream at a time: the caller's thread starts it and the loop's thread
 * carries it through. Next() connects if there is no loop yet, then starts a stream; OnRead or
 * OnWrite moves the data, counting it in bytes_ until the run is full, and the stream is then
 * disconnected from the loop's thread. That leaves stream_ set but no longer good, which is how
 * Next() knows another may start. Callbacks run with the loop's lock held, so the other thread
 * takes it before touching a stream.
 */
#include "BarePulseTake.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

constexpr pa_sample_spec Spec{PA_SAMPLE_S16LE, 22050, 1};
// 10 s of 22050 two-byte samples: 441000 bytes.
constexpr uint64_t TakeBytes = 10ULL * 22050 * 2;

}  // namespace

BarePulseTake::~BarePulseTake() {
  if (loop_ == nullptr) {
    return;
  }
  pa_threaded_mainloop_lock(loop_);
  EndStream();
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // Stopping joins the loop's thread, which may need the lock to finish, so the lock must be
  // released first.
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

bool BarePulseTake::Connect() {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bare");
  pa_context_set_state_callback(
      context_,
      [](pa_context*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
      },
      loop_);
  bool ready = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
  while (ready && pa_context_get_state(context_) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
      ready = false;
      break;
    }
    // Waiting releases the lock, so the loop's thread can advance the context; the state
    // callback's signal wakes it to check again.
    pa_threaded_mainloop_wait(loop_);
  }
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

bool BarePulseTake::Next() {
  if (loop_ == nullptr && !Connect()) {
    std::fprintf(stderr, "bare: no sound server\n");
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  bool busy = stream_ != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
  bool started = !busy && StartStream(!captured_);
  // Only a started capture counts, so a failed one is tried again as a capture.
  if (started) {
    captured_ = true;
  }
  pa_threaded_mainloop_unlock(loop_);
  return started;
}

bool BarePulseTake::StartStream(bool capture) {
  EndStream();
  bytes_ = 0;
  stream_ = pa_stream_new(context_, capture ? "Recording" : "Playback", &Spec, nullptr);
  if (stream_ == nullptr) {
    return false;
  }
  pa_stream_set_state_callback(stream_, OnState, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
  int r;
  if (capture) {
    // 20 ms is 441 samples, 882 bytes.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &Spec));
    pa_stream_set_read_callback(stream_, OnRead, this);
    r = pa_stream_connect_record(stream_, nullptr, &attr, flags);
  } else {
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(100 * PA_USEC_PER_MSEC, &Spec));
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &Spec));
    // One sample is enough to start playing, rather than a full 100 ms (4410 bytes).
    attr.prebuf = 2;
    pa_stream_set_write_callback(stream_, OnWrite, this);
    r = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr);
  }
  return r >= 0;
}

void BarePulseTake::EndStream() {
  if (stream_ != nullptr) {
    // Callbacks go first, so that disconnecting calls nothing on this object.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
      pa_stream_disconnect(stream_);
    }
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
}

void BarePulseTake::OnState(pa_stream*, void* self) {
  pa_threaded_mainloop_signal(static_cast<BarePulseTake*>(self)->loop_, 0);
}

void BarePulseTake::OnRead(pa_stream* stream, size_t, void* self) {
  auto* take = static_cast<BarePulseTake*>(self);
  const void* data = nullptr;
  size_t count = 0;
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &count) >= 0 &&
         count > 0) {
    // A capture reads what it is given, as the program copies it into its take.
    if (data != nullptr) {
      const auto* bytes = static_cast<const unsigned char*>(data);
      for (size_t i = 0; i < count; ++i) {
        take->heard_ += bytes[i];
      }
    }
    // A hole has a count but null data: it adds to the length and must still be dropped.
    take->bytes_ += count;
    pa_stream_drop(stream);
  }
  if (take->bytes_ >= TakeBytes) {
    pa_stream_disconnect(stream);  // unreferenced at the next start or the end
  }
}

void BarePulseTake::OnWrite(pa_stream* stream, size_t bytes, void* self) {
  auto* take = static_cast<BarePulseTake*>(self);
  while (bytes > 0 && take->bytes_ < TakeBytes) {
    // A request of 4410 bytes goes out as 4096, the size of chunk_, then 314.
    size_t count =
        std::min({bytes, sizeof take->chunk_, static_cast<size_t>(TakeBytes - take->bytes_)});
    for (size_t i = 0; i < count / 2; ++i) {
      // The ramp runs 1 to 30000 and wraps to 1, never silent, and continues across chunks.
      take->chunk_[i] = static_cast<int16_t>(1 + (take->bytes_ / 2 + i) % 30000);
    }
    pa_stream_write(stream, take->chunk_, count, nullptr, 0, PA_SEEK_RELATIVE);
    take->bytes_ += count;
    bytes -= count;
  }
  if (take->bytes_ >= TakeBytes) {
    // Without this, a later request would start a second drain.
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_operation* drained = pa_stream_drain(
        stream, [](pa_stream* played, int, void*) { pa_stream_disconnect(played); }, nullptr);
    if (drained != nullptr) {
      pa_operation_unref(drained);
    }
  }
}

}  // namespace bench
