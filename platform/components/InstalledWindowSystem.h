#pragma once

#include "platform/services/WindowSystem.h"

namespace platform {

// The window system installed for this run, or null in a run without windows.
inline WindowSystem* InstalledWindowSystem() {
  return WindowSystem::HasCurrent() ? &WindowSystem::Current() : nullptr;
}

}  // namespace platform
