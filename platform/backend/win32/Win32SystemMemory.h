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
// Built-in read-only pages given back come back from the program's file when read again: the
// image's sections lie on pages of its file (orlenvo.exe is linked so), which the system maps
// and reads again rather than copying them into memory of the process's own.
inline constexpr bool kRereadsBuiltIn = true;
// Zeroed blocks as the system gives fresh pages: committed, untouched, so a block costs only
// what its holder writes (the process heap would zero all of it at once).
void* AllocZeroedPages(size_t bytes);
void FreeZeroedPages(void* block, size_t bytes);

// Installs the system's releaser and zeroed blocks alone for the object's lifetime (a run installs
// it with its other services).
class SystemMemoryScope {
 public:
  SystemMemoryScope()
      : scope_({.Releaser = &ReleasePages,
                .PageSize = SystemPageSize(),
                .RereadsBuiltIn = kRereadsBuiltIn,
                .ZeroedAlloc = &AllocZeroedPages,
                .ZeroedFree = &FreeZeroedPages}) {}

 private:
  ServicesScope scope_;
};

}  // namespace platform::win32
