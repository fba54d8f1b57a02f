/*
 * Keeps a process-wide pointer to the file system in use, which is never deleted here.
 */
#include "platform/services/FileSystem.h"

namespace platform {

namespace {
FileSystem* installedFiles = nullptr;
}  // namespace

FileSystem* InstalledFileSystem() {
  return installedFiles;
}

void SetFileSystem(FileSystem* files) {
  installedFiles = files;
}

}  // namespace platform
