#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct NewFileResult {
  bool Saved = false;
  std::string Path;   // where the file went (UTF-8), when saved
  std::string Error;  // what went wrong, in words for the user, when not saved
};

// Writes `bytes` as a new file in `folder` (made first, with its parents, when missing) named
// `stem` + `extension`, or `stem` + " (2)" + `extension` and so on where that name is taken:
// an existing file is never overwritten. The bytes go to a temporary name in the same folder
// and are linked into place only once all were written and flushed, so a full or read-only
// disk leaves no half-written file behind (the temporary one is removed). Paths are UTF-8;
// the files go through the installed FileSystem (none installed: nothing is saved).
NewFileResult WriteNewFile(const std::string& folder, const std::string& stem,
                           const std::string& extension, std::span<const uint8_t> bytes);

}  // namespace platform
