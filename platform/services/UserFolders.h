#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the user keeps things, as the desktop says (xdg-user-dirs on Linux, the known folders
// on Windows). GUI thread.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // The user's music folder (UTF-8; it may not exist yet), or none when the system names no
  // home for it.
  virtual std::optional<std::string> MusicFolder() = 0;
};

// The folders of this run (installed through ServicesScope); null when none is.
UserFolders* InstalledUserFolders();
void SetUserFolders(UserFolders* folders);

}  // namespace platform
