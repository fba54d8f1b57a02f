/*
 * Turns a sound file into a model phrase, or into a message saying why it cannot be one.
 * LoadModelPhrase reads the samples, turns away failed, empty and silent reads, pads the rest to
 * whole device buffers and levels them. It keeps no state here between calls, and ModelLoader runs
 * it on a worker thread. ModelArgument picks the file to use from the program's arguments.
 */
#include "app/ModelPhrase.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <system_error>

#include "app/Normality.h"
#include "platform/services/CommandLine.h"
#include "platform/services/FileSystem.h"
#include "platform/services/SoundFile.h"

namespace app {

namespace {

using platform::SoundFileError;

std::string Reason(SoundFileError error) {
  switch (error) {
    case SoundFileError::Missing:
      return "the file does not exist";
    case SoundFileError::Unreadable:
      return "the file cannot be read";
    case SoundFileError::NotSound:
      return "it is not a sound file";
    case SoundFileError::Damaged:
      return "its sound is damaged";
    case SoundFileError::Empty:
      return "it holds no sound";
    case SoundFileError::None:
      break;
  }
  return "it cannot be read";
}

std::string Refusal(const std::string& path, const std::string& reason, const std::string& detail) {
  std::string text = "\"" + path + "\" cannot be the model phrase: " + reason;
  if (!detail.empty()) {
    text += " (" + detail + ")";
  }
  return text + ".\rThe model phrase stays as it was.";
}

// An empty span counts as silent too, so LoadModelPhrase tests for empty first to give the right
// reason. Widening to 32 bits keeps the magnitude of -32768 in range.
bool Silent(std::span<const int16_t> samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [](int16_t s) { return std::abs(int32_t{s}) < kModelSilence; });
}

}  // namespace

ModelLoad LoadModelPhrase(const std::string& path, int32_t bufferSamples) {
  ModelLoad load;
  platform::SoundFileReader* reader = platform::InstalledSoundFileReader();
  // The buffer size is a divisor below, so zero must not get past here.
  if (reader == nullptr || bufferSamples <= 0) {
    load.Message = Refusal(path, "this program has no sound-file reader", "");
    return load;
  }
  platform::SoundFileResult read = reader->Read(path, kModelLimitSamples);
  if (read.Error != SoundFileError::None) {
    // The decoder's words tell more only where the reason alone leaves the user guessing.
    bool telling = read.Error == SoundFileError::NotSound ||
                   read.Error == SoundFileError::Damaged ||
                   read.Error == SoundFileError::Unreadable;
    load.Message = Refusal(path, Reason(read.Error), telling ? read.Detail : "");
    return load;
  }
  if (read.Samples.empty()) {
    load.Message = Refusal(path, Reason(SoundFileError::Empty), "");
    return load;
  }
  // A peak of 900 passes this test yet lies under kLevelThreshold, so LevelSamples leaves such a
  // model as quiet as it is.
  if (Silent(read.Samples)) {
    load.Message = Refusal(path, "it is silent", "");
    return load;
  }
  // A cut is no refusal: the message is set and the model is still built.
  if (read.Cut) {
    load.Message =
        "\"" + path + "\" is longer than 10 seconds: only its first 10 seconds are used.";
  }
  ModelPhrase model;
  size_t count = std::min(read.Samples.size(), kModelLimitSamples);
  auto buffer = static_cast<size_t>(bufferSamples);
  // Rounds up to whole buffers: 220500 samples in buffers of 4096 give 224595 / 4096 = 54, and the
  // resize below fills up to 221184 with zeros.
  model.SoundBuffers = static_cast<int32_t>((count + buffer - 1) / buffer);
  model.Samples = std::move(read.Samples);
  model.Samples.resize(static_cast<size_t>(model.SoundBuffers) * buffer, 0);
  // The same rule, and so the same loudness, as a recorded take; the silence behind the
  // sound changes nothing in it.
  LevelSamples(model.Samples);
  load.Model = std::move(model);
  return load;
}

std::optional<std::string> ModelArgument() {
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    std::string argument = platform::ParamStr(i);
    // Only a first argument "Rirav" is skipped; further on it is tried as a file name. Names of no
    // existing file are passed over, so "Rirav a.wav b.wav" with only b.wav present gives b.wav.
    if (argument.empty() || (i == 1 && argument == "Rirav")) {
      continue;
    }
    platform::FileSystem* files = platform::InstalledFileSystem();
    std::error_code error;
    if (files != nullptr && files->KindOf(argument, true, error) != platform::FileKind::None) {
      return argument;
    }
  }
  return std::nullopt;
}

}  // namespace app
