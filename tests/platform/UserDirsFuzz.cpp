#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/backend/xdg/UserDirsFile.h"

// A user-dirs.dirs file of any bytes: the folder it names, if any, is absolute, not the home
// folder, and lies under home when the file gave it as a $HOME path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view home : {"/home/u", ""}) {
    auto music = platform::xdg::UserDirFromFile(bytes, "XDG_MUSIC_DIR", home);
    if (music && (music->empty() || music->front() != '/' || *music == home ||
                  *music == std::string(home) + "/" || music->find('\0') != std::string::npos)) {
      __builtin_trap();
    }
  }
  return 0;
}
