#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// A model phrase from a sound file: what the learner hears under the splash, what Play plays
// before the first recording, and what M plays at any time.

// The longest model: a run's limit, 10 s at the program's rate.
inline constexpr size_t kModelLimitSamples = 220500;
// A model whose loudest sample stays below this magnitude holds nothing a learner can hear.
inline constexpr int32_t kModelSilence = 16;

struct ModelPhrase {
  // Levelled by the take's rule and followed by silence up to whole device buffers.
  std::vector<int16_t> Samples;
  // The buffers that hold its sound: Samples is this many buffers long.
  int32_t SoundBuffers = 0;
};

struct ModelLoad {
  std::optional<ModelPhrase> Model;
  // For the user, when there is something to say: why the file cannot be the model, or that
  // it was cut to the limit (and is the model all the same).
  std::string Message;
};

// Reads `path` through the installed sound-file reader and makes it a model of buffers of
// `bufferSamples` samples. Never throws for a bad file: Model is empty and Message says why.
ModelLoad LoadModelPhrase(const std::string& path, int32_t bufferSamples);

// The first argument that names an existing file (a first argument "Rirav" never does), or
// none (nothing without an installed file system).
std::optional<std::string> ModelArgument();

}  // namespace app
