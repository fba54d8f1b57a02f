#include "platform/backend/sdl/SystemMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

#include "platform/services/Memory.h"

namespace platform::sdl {

void ReleasePages(const void* pages, size_t size) {
  // Private pages that go come back as zeros (the program's own data) or from the file
  // (built-in data) if they are ever read again. A refusal only keeps them.
  madvise(const_cast<void*>(pages), size, MADV_DONTNEED);
}

SystemMemoryScope::SystemMemoryScope() {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize > 0) {
    SetMemoryReleaser(&ReleasePages, static_cast<size_t>(pageSize));
  }
}

SystemMemoryScope::~SystemMemoryScope() {
  SetMemoryReleaser(nullptr, 0);
}

}  // namespace platform::sdl
