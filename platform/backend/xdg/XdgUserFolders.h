#pragma once

#include <optional>
#include <string>

#include "platform/services/UserFolders.h"

namespace platform::xdg {

// The user's folders as xdg-user-dirs names them: $XDG_CONFIG_HOME/user-dirs.dirs (by default
// ~/.config/user-dirs.dirs), read afresh on each question so a change by the desktop counts.
// Where it names no music folder, ~/Music. The home folder is $HOME, else the password
// database's.
class XdgUserFolders final : public UserFolders {
 public:
  std::optional<std::string> MusicFolder() override;
};

}  // namespace platform::xdg
