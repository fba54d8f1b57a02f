/*
 * Maps each file operation onto one POSIX call, or a short loop of them, and turns the outcome
 * into a std::error_code. Failures pass through LastError, which reads errno, so it has to run
 * before another call can overwrite it.
 */
#include "platform/backend/posix/PosixFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

namespace {

std::error_code LastError() {
  // EIO stands in when errno is 0, because a zero code would read as success.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::error_code Checked(int result) {
  return result == 0 ? std::error_code() : LastError();
}

}  // namespace

FileKind PosixFileSystem::KindOf(const std::string& path, bool followLinks,
                                 std::error_code& error) {
  error.clear();
  struct stat status {};
  int result = followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  if (result != 0) {
    // A missing name is an answer, not an error: for "a/b" where "a" is a plain file, ENOTDIR
    // gives None with the error left clear.
    if (errno != ENOENT && errno != ENOTDIR) {
      error = LastError();
    }
    return FileKind::None;
  }
  if (S_ISREG(status.st_mode)) {
    return FileKind::File;
  }
  return S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
}

std::error_code PosixFileSystem::MakeFolder(const std::string& path) {
  return Checked(mkdir(path.c_str(), 0777));
}

std::error_code PosixFileSystem::WriteExclusive(const std::string& path,
                                                std::span<const uint8_t> bytes) {
  // O_EXCL makes an existing name fail with EEXIST, even a dangling link.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return LastError();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // Fetched before close, which may change errno. A write of 0 bytes sets no errno, so it gets
      // its own code.
      std::error_code error = n < 0 ? LastError() : std::make_error_code(std::errc::io_error);
      close(fd);
      return error;
    }
    done += static_cast<size_t>(n);
  }
  // Close reports what a network or delayed-allocation disk could not keep.
  return Checked(close(fd));
}

std::error_code PosixFileSystem::LinkNoReplace(const std::string& from, const std::string& to) {
  return Checked(link(from.c_str(), to.c_str()));
}

std::error_code PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Checked(rename(from.c_str(), to.c_str()));
}

std::error_code PosixFileSystem::Remove(const std::string& path) {
  return Checked(unlink(path.c_str()));
}

}  // namespace platform::posix
