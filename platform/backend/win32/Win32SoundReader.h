#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/services/SoundFile.h"

namespace platform::win32 {

// Sound files through the system's own decoders (Media Foundation's source reader), resampled
// to the program's rate by the system's resampler where the reader cannot give that rate
// itself. Only regular disk files are opened: device names, pipes and folders are refused
// first, so a read never blocks on one. Media Foundation is started by the first read (a run
// that reads no sound file never loads it) and shut down with the reader; a system without it
// reads nothing (Unreadable). One reader per run; reads may come from any thread.
class Win32SoundReader : public SoundFileReader {
 public:
  Win32SoundReader();
  ~Win32SoundReader() override;
  Win32SoundReader(const Win32SoundReader&) = delete;
  Win32SoundReader& operator=(const Win32SoundReader&) = delete;

  SoundFileResult Read(const std::string& path, size_t maxSamples) override;

 private:
  bool Start();

  std::once_flag startOnce_;
  bool started_ = false;
};

}  // namespace platform::win32
