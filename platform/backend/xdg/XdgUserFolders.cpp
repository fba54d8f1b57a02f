/*
 * Answers where the user's music folder is. MusicFolder works out the home and config folders from
 * the environment, reads user-dirs.dirs and hands its bytes to UserDirFromFile. If that gives
 * nothing, it falls back to Music under home, and with no home either there is no answer.
 */
#include "platform/backend/xdg/XdgUserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/backend/xdg/UserDirsFile.h"

namespace platform::xdg {

namespace {

// A real user-dirs.dirs is a few hundred bytes; past this it is not one.
constexpr std::streamsize kMostFileBytes = 64 * 1024;

// An unset variable and an empty one look the same to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) {
    return home;
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

// A file that cannot be opened gives no bytes, which reads as a file naming no folder. A longer
// file is cut at kMostFileBytes.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) {
    bytes.resize(static_cast<size_t>(kMostFileBytes));
    in.read(bytes.data(), kMostFileBytes);
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  return bytes;
}

}  // namespace

std::optional<std::string> XdgUserFolders::MusicFolder() {
  std::string home = HomeFolder();
  std::string config = Environment("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
  if (config.empty() || config.front() != '/') {
    config = home.empty() ? "" : home + "/.config";
  }
  // This can succeed without a home folder: an absolute XDG_CONFIG_HOME may lead to a file that
  // names an absolute path.
  if (!config.empty()) {
    if (auto named =
            UserDirFromFile(FileBytes(config + "/user-dirs.dirs"), "XDG_MUSIC_DIR", home)) {
      return named;
    }
  }
  if (home.empty()) {
    return std::nullopt;
  }
  return (home.back() == '/' ? home : home + "/") + "Music";
}

}  // namespace platform::xdg
