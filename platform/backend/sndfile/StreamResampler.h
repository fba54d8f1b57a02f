#pragma once

#include <span>
#include <string>
#include <vector>

struct SRC_STATE_tag;

namespace platform::sndfile {

// Mono sound from one rate to another, a block at a time (libsamplerate's sinc converter, so
// the blocks join without a seam). At equal rates the samples pass through untouched.
class StreamResampler {
 public:
  StreamResampler(int inputRate, int outputRate);
  ~StreamResampler();
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  // False when the rates cannot be converted (a rate of zero, or a ratio beyond what the
  // converter takes); Error() says why.
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Converts `input` and appends what comes out to `output`; `last` ends the stream, so what
  // the converter still holds comes out too. False on a converter fault (Error() says which).
  bool Process(std::span<const float> input, bool last, std::vector<float>& output);

 private:
  SRC_STATE_tag* state_ = nullptr;  // null when passing through
  double ratio_ = 1.0;
  std::string error_;
};

}  // namespace platform::sndfile
