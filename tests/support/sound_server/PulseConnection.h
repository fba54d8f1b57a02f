#pragma once

#include <pulse/pulseaudio.h>

#include <memory>
#include <string>

namespace audio::testing {

// A connection to the sound server in PULSE_SERVER on a threaded main loop of its own. The
// stream callbacks of its users run on that loop's thread, with the loop's lock held.
class PulseConnection {
 public:
  static std::unique_ptr<PulseConnection> Connect(const std::string& clientName,
                                                  std::string& whyNot);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }
  std::string LastError() const;

  // Holds the loop's lock for its scope (not on the loop's own thread).
  class Lock {
   public:
    explicit Lock(const PulseConnection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // A new stream of MonoSpec, with the lock held; null, with whyNot, when the server refuses.
  pa_stream* NewStream(const char* name, std::string& whyNot) const;
  // Connects a stream with the lock held and waits until it is ready or has failed.
  bool ConnectStream(pa_stream* stream, bool playback, const std::string& device,
                     const pa_buffer_attr& attributes, pa_stream_flags_t flags,
                     std::string& whyNot);

 private:
  PulseConnection() = default;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// 16-bit mono at the program's rate, the format of every stream here.
inline constexpr uint32_t SampleRate = 22050;
pa_sample_spec MonoSpec();

}  // namespace audio::testing
