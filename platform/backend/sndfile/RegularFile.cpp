#include "platform/backend/sndfile/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform::sndfile {

namespace {

SoundFileError ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return SoundFileError::Missing;
    default:
      // EACCES, EPERM, ELOOP, EIO and the rest: something is there that cannot be read.
      return SoundFileError::Unreadable;
  }
}

std::string SystemText(int error) {
  return std::generic_category().message(error);
}

// What a path that is not a regular file is, in the user's words; empty for a regular file.
std::string NotRegularFile(mode_t mode) {
  if (S_ISREG(mode)) {
    return {};
  }
  if (S_ISDIR(mode)) {
    return "it is a folder";
  }
  if (S_ISFIFO(mode)) {
    return "it is a pipe";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "it is a device";
  }
  if (S_ISSOCK(mode)) {
    return "it is a socket";
  }
  return "it is not a regular file";
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
  struct stat byName {};
  if (::stat(path.c_str(), &byName) != 0) {
    const int error = errno;
    Fail(ErrorOfErrno(error), SystemText(error));
    return;
  }
  if (std::string what = NotRegularFile(byName.st_mode); !what.empty()) {
    Fail(SoundFileError::NotSound, std::move(what));
    return;
  }
  // O_NONBLOCK: should the name have become a pipe since the stat, the open does not wait for
  // a writer; a regular file reads the same either way.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    Fail(ErrorOfErrno(error), SystemText(error));
    return;
  }
  fd_ = fd;
  struct stat byDescriptor {};
  if (::fstat(fd_, &byDescriptor) != 0) {
    const int error = errno;
    Fail(SoundFileError::Unreadable, SystemText(error));
    return;
  }
  if (std::string what = NotRegularFile(byDescriptor.st_mode); !what.empty()) {
    Fail(SoundFileError::NotSound, std::move(what));
  }
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void RegularFile::Fail(SoundFileError error, std::string detail) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  error_ = error;
  detail_ = std::move(detail);
}

}  // namespace platform::sndfile
