#pragma once

#include "platform/services/FileSystem.h"

namespace platform::posix {

// Files through the POSIX calls; paths are bytes, as the program's UTF-8 names are.
class PosixFileSystem final : public FileSystem {
 public:
  FileKind KindOf(const std::string& path, bool followLinks, std::error_code& error) override;
  std::error_code MakeFolder(const std::string& path) override;
  std::error_code WriteExclusive(const std::string& path, std::span<const uint8_t> bytes) override;
  std::error_code LinkNoReplace(const std::string& from, const std::string& to) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  std::error_code Remove(const std::string& path) override;
};

}  // namespace platform::posix
