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

// One file for the whole run, rewritten for each input and removed at exit.
class InputFile {
 public:
  InputFile() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
            "/orlenvo-sound-fuzz-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    close(fd);
  }
  ~InputFile() { unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Write(const uint8_t* data, size_t size) {
    FILE* out = std::fopen(path_.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
      std::perror(path_.c_str());
      std::abort();
    }
    return path_;
  }

 private:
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
