#pragma once

#include "platform/services/FileSystem.h"

namespace platform::win32 {

// Files through the system's wide calls; the system's error codes become the generic ones the
// program reads.
class Win32FileSystem final : public FileSystem {
 public:
  FileKind KindOf(const std::string& path, bool followLinks, std::error_code& error) override;
  std::error_code MakeFolder(const std::string& path) override;
  std::error_code WriteExclusive(const std::string& path, std::span<const uint8_t> bytes) override;
  std::error_code LinkNoReplace(const std::string& from, const std::string& to) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  std::error_code Remove(const std::string& path) override;
  char Separator() const override { return '\\'; }
};

// The generic error for one of the system's codes (io_error for those the program does not
// tell apart).
std::error_code GenericFileError(unsigned long systemCode);

}  // namespace platform::win32
