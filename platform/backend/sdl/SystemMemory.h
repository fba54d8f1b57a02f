#pragma once

#include <cstddef>

namespace platform::sdl {

// Installs the system's releaser for platform::ReleaseUnusedMemory for the object's lifetime.
class SystemMemoryScope {
 public:
  SystemMemoryScope();
  ~SystemMemoryScope();
  SystemMemoryScope(const SystemMemoryScope&) = delete;
  SystemMemoryScope& operator=(const SystemMemoryScope&) = delete;
};

// The releaser itself: the pages are dropped from the process; exposed for its test.
void ReleasePages(const void* pages, size_t size);

}  // namespace platform::sdl
