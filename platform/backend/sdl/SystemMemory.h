#pragma once

#include <cstddef>

#include "platform/services/ServicesScope.h"

namespace platform::sdl {

// The system's releaser for platform::ReleaseUnusedMemory: the pages are dropped from the
// process.
void ReleasePages(const void* pages, size_t size);
// The system's side of platform::ReleaseFreeHeap: the allocator's free pages are dropped.
void ReleaseFreeHeapPages();
// The system's page size; 0 when it cannot tell (then nothing is released).
size_t SystemPageSize();

// Installs the system's releaser alone for the object's lifetime (a run installs it with its
// other services).
class SystemMemoryScope {
 public:
  SystemMemoryScope()
      : scope_({.Releaser = &ReleasePages,
                .PageSize = SystemPageSize(),
                .RereadsBuiltIn = true,
                .FreeHeap = &ReleaseFreeHeapPages}) {}

 private:
  ServicesScope scope_;
};

}  // namespace platform::sdl
