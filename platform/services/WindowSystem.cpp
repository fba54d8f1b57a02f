/*
 * Holds the process's one window system pointer, which is not owned.
 */
#include "platform/services/WindowSystem.h"

#include <stdexcept>

namespace platform {

namespace {
WindowSystem* current = nullptr;
}

WindowSystem& WindowSystem::Current() {
  // There is no fallback system, so callers that may run without one ask HasCurrent first.
  if (current == nullptr) {
    throw std::logic_error("no window system installed");
  }
  return *current;
}

bool WindowSystem::HasCurrent() {
  return current != nullptr;
}

void WindowSystem::SetCurrent(WindowSystem* system) {
  current = system;
}

}  // namespace platform
