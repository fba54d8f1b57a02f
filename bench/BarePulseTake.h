#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>

namespace bench {

// The sound a bare program makes the way the program does: one threaded libpulse loop and
// context, kept once made; a 10-s capture at 22050 Hz mono in 20-ms fragments, its sound
// read and let go (the program's take is counted apart); a 10-s playback with 100 ms held by
// the server, asked for in 40-ms steps. Nothing is allocated per fragment.
class BarePulseTake {
 public:
  BarePulseTake() = default;
  ~BarePulseTake();
  BarePulseTake(const BarePulseTake&) = delete;
  BarePulseTake& operator=(const BarePulseTake&) = delete;

  // Starts a 10-s capture, or once one has run, a 10-s playback; false when busy or on failure.
  bool Next();

 private:
  bool Connect();
  bool StartStream(bool capture);
  void EndStream();
  static void OnRead(pa_stream* stream, size_t bytes, void* self);
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool captured_ = false;
  uint64_t bytes_ = 0;  // moved this run
  uint64_t heard_ = 0;  // a sum of the recorded bytes, so that each is read
  int16_t chunk_[2048] = {};
};

}  // namespace bench
