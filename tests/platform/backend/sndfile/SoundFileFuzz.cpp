// Bytes from anywhere, as a file: the reader answers with an error and no samples, or with
// sound within the limit (exactly the limit when cut); it never crashes, hangs or reads
// outside a buffer.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/backend/sndfile/SndfileSoundReader.h"

namespace {

constexpr size_t kLimit = 2 * 22050;

// One file for the whole run, rewritten for each input. Its name is removed at once and the
// reader reaches it through /proc/self/fd, so nothing is left behind however the run ends.
class InputFile {
 public:
  InputFile() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                       "/orlenvo-sound-fuzz-XXXXXX";
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    unlink(name.c_str());
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~InputFile() { close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Write(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::perror("writing the input");
      std::abort();
    }
    return path_;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile file;
  static platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult result = reader.Read(file.Write(data, size), kLimit);
  const bool failed = result.Error != platform::SoundFileError::None;
  if (failed && (!result.Samples.empty() || result.Cut)) {
    std::abort();  // an error carries no sound
  }
  if (!failed && (result.Samples.size() > kLimit || result.Samples.empty() ||
                  (result.Cut && result.Samples.size() != kLimit))) {
    std::abort();  // sound within the limit, exactly the limit when cut
  }
  return 0;
}
