#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/SoundFile.h"
#include "platform/services/UserFolders.h"

namespace platform::headless {

// Sound files by path, as a test scripts them: a path gives the result set for it (an error,
// or samples already in the program's format), cut to the length asked for as a real reader
// cuts; an unknown path is Missing. Every read is recorded. Reads may come from any thread.
class ScriptedSoundFileReader final : public SoundFileReader {
 public:
  void SetSound(const std::string& path, std::vector<int16_t> samples);
  void SetError(const std::string& path, SoundFileError error, std::string detail = {});

  SoundFileResult Read(const std::string& path, size_t maxSamples) override;

  std::vector<std::string> Reads() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SoundFileResult> files_;
  std::vector<std::string> reads_;
};

// The user's folders as a test sets them.
class ScriptedUserFolders final : public UserFolders {
 public:
  std::optional<std::string> Music;
  std::optional<std::string> MusicFolder() override { return Music; }
};

}  // namespace platform::headless
