#pragma once

// The free desktops' folders backend: the user's folders as xdg-user-dirs names them.
// Implements:
//  - UserFolders (XdgUserFolders): the music folder of user-dirs.dirs (UserDirsFile), else
//    ~/Music.
// Does not:
//  - Make the folder (the caller does, when it writes there), or name any other folder.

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
