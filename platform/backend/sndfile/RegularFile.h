#pragma once

#include <string>

#include "platform/services/SoundFile.h"

namespace platform::sndfile {

// A descriptor open for reading on a regular file, closed with the object. Anything else at
// the path (a folder, a pipe, a device, a socket) is refused before it is opened, and checked
// again on the descriptor, so neither a pipe without a writer nor a device's endless bytes
// can hold the caller.
class RegularFile {
 public:
  // Opens `path`; on failure Descriptor() is -1 and Error()/Detail() say why.
  explicit RegularFile(const std::string& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  int Descriptor() const { return fd_; }
  SoundFileError Error() const { return error_; }
  const std::string& Detail() const { return detail_; }

 private:
  void Fail(SoundFileError error, std::string detail);

  int fd_ = -1;
  SoundFileError error_ = SoundFileError::None;
  std::string detail_;
};

}  // namespace platform::sndfile
