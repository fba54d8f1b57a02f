/*
 * Keeps one process-wide pointer, null at first, that the setter replaces without taking
 * ownership.
 */
#include "platform/services/UserFolders.h"

namespace platform {

namespace {
UserFolders* installedFolders = nullptr;
}  // namespace

UserFolders* InstalledUserFolders() {
  return installedFolders;
}

void SetUserFolders(UserFolders* folders) {
  installedFolders = folders;
}

}  // namespace platform
