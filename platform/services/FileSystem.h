#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace platform {

// What stands at a path.
enum class FileKind { None, File, Folder, Other };

// The few file operations the program needs of the system, on UTF-8 paths. Errors come as
// std::errc values of the generic category (file_exists where a name is taken), whatever the
// system's own codes are.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What stands at `path`, following links when `followLinks` (a link that leads nowhere is
  // then None); None also where a part of the path is no folder. `error` only where it cannot
  // be told.
  virtual FileKind KindOf(const std::string& path, bool followLinks, std::error_code& error) = 0;
  // Makes one folder; its parent must exist.
  virtual std::error_code MakeFolder(const std::string& path) = 0;
  // Makes a file that must not exist yet (file_exists otherwise, and nothing is touched),
  // writes all of `bytes`, flushes and closes it. A failure after the making leaves the file
  // for the caller to remove.
  virtual std::error_code WriteExclusive(const std::string& path,
                                         std::span<const uint8_t> bytes) = 0;
  // A second name for the file `from`; file_exists where `to` is taken, which is never
  // replaced.
  virtual std::error_code LinkNoReplace(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` (where links are not to be had); the caller checks first that
  // `to` is free.
  virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
  virtual std::error_code Remove(const std::string& path) = 0;
  // The separator the system writes between a path's parts ('/' also separates where it is
  // '\\').
  virtual char Separator() const { return '/'; }
};

// The file system of this run (installed through ServicesScope); null when none is.
FileSystem* InstalledFileSystem();
void SetFileSystem(FileSystem* files);

}  // namespace platform
