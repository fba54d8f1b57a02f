#pragma once

#include <optional>
#include <string>

#include "platform/services/UserFolders.h"

namespace platform::win32 {

// The user's folders as the system's known folders name them (the Music folder, wherever the
// user moved it).
class Win32UserFolders : public UserFolders {
 public:
  std::optional<std::string> MusicFolder() override;
};

}  // namespace platform::win32
