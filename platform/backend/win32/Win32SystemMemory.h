#pragma once

#include <cstddef>

#include "platform/services/ServicesScope.h"

namespace platform::win32 {

// The system's releaser for platform::ReleaseUnusedMemory: the pages' contents are given up
// (MEM_RESET) and the system takes them out of the process's working set; the addresses stay
// valid.
void ReleasePages(const void* pages, size_t size);
// The system's page size.
size_t SystemPageSize();

// Installs the system's releaser alone for the object's lifetime (a run installs it with its
// other services).
class SystemMemoryScope {
 public:
  SystemMemoryScope() : scope_({.Releaser = &ReleasePages, .PageSize = SystemPageSize()}) {}

 private:
  ServicesScope scope_;
};

}  // namespace platform::win32
