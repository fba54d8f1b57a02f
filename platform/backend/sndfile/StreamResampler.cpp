#include "platform/backend/sndfile/StreamResampler.h"

#include <samplerate.h>

#include <array>

namespace platform::sndfile {

StreamResampler::StreamResampler(int inputRate, int outputRate) {
  if (inputRate <= 0 || outputRate <= 0) {
    error_ = "a sample rate of " + std::to_string(inputRate <= 0 ? inputRate : outputRate) + " Hz";
    return;
  }
  if (inputRate == outputRate) {
    return;
  }
  ratio_ = static_cast<double>(outputRate) / static_cast<double>(inputRate);
  if (src_is_valid_ratio(ratio_) == 0) {
    error_ = "a sample rate of " + std::to_string(inputRate) + " Hz cannot be converted to " +
             std::to_string(outputRate) + " Hz";
    return;
  }
  int fault = 0;
  state_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &fault);
  if (state_ == nullptr) {
    error_ = src_strerror(fault);
  }
}

StreamResampler::~StreamResampler() {
  if (state_ != nullptr) {
    src_delete(state_);
  }
}

bool StreamResampler::Process(std::span<const float> input, bool last, std::vector<float>& output) {
  if (!Ready()) {
    return false;
  }
  if (state_ == nullptr) {
    output.insert(output.end(), input.begin(), input.end());
    return true;
  }
  // The converter refuses a null input pointer even for no input.
  static const float kNoInput = 0.0F;
  std::array<float, 4096> converted{};
  size_t used = 0;
  while (true) {
    SRC_DATA data{};
    data.data_in = used < input.size() ? input.data() + used : &kNoInput;
    data.input_frames = static_cast<long>(input.size() - used);
    data.data_out = converted.data();
    data.output_frames = static_cast<long>(converted.size());
    data.end_of_input = last ? 1 : 0;
    data.src_ratio = ratio_;
    if (int fault = src_process(state_, &data); fault != 0) {
      error_ = src_strerror(fault);
      return false;
    }
    used += static_cast<size_t>(data.input_frames_used);
    output.insert(output.end(), converted.begin(), converted.begin() + data.output_frames_gen);
    if (data.output_frames_gen == 0) {
      // Done once the input is taken and the converter has nothing more to give for it; a
      // converter that takes nothing and gives nothing would hold the loop for ever.
      if (used >= input.size()) {
        return true;
      }
      if (data.input_frames_used == 0) {
        error_ = "the converter took no input";
        return false;
      }
    }
  }
}

}  // namespace platform::sndfile
