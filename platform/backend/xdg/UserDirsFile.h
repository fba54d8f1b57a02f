#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::xdg {

// The folder that a user-dirs.dirs file (xdg-user-dirs' list of the user's folders) names
// under `key` (e.g. "XDG_MUSIC_DIR"), given the file's bytes and the home folder. The file is
// shell-like: `KEY="$HOME/Music"` or `KEY="/absolute/path"`, one to a line, backslash escapes
// inside the quotes, `#` comments; a line of any other form is passed over, and the last line
// for the key counts. None when no line names the folder, or when it names the home folder
// itself (the desktop's way of saying the user has no such folder), or when a `$HOME` path
// meets an empty `home`.
std::optional<std::string> UserDirFromFile(std::string_view fileBytes, std::string_view key,
                                           std::string_view home);

}  // namespace platform::xdg
