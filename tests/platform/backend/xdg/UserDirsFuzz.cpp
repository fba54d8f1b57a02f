#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend/xdg/UserDirsFile.h"

// A user-dirs.dirs file of any bytes: the folder it names, if any, is an absolute path without
// a NUL, and never the home folder itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view home : {"/home/u", ""}) {
    auto music = platform::xdg::UserDirFromFile(bytes, "XDG_MUSIC_DIR", home);
    if (!music) {
      continue;
    }
    bool isHome = !home.empty() && (*music == home || *music == std::string(home) + "/");
    if (music->empty() || music->front() != '/' || isHome ||
        music->find('\0') != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
