#include "platform/backend/sdl/SystemMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace platform::sdl {

void ReleasePages(const void* pages, size_t size) {
  // Private pages that go come back as zeros (the program's own data) or from the file
  // (built-in data) if they are ever read again. A refusal only keeps them.
  madvise(const_cast<void*>(pages), size, MADV_DONTNEED);
}

void ReleaseFreeHeapPages() {
  // Every free page of the heap, not only its top: what start-up freed lies between blocks
  // still in use.
  malloc_trim(0);
}

size_t SystemPageSize() {
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? static_cast<size_t>(pageSize) : 0;
}

}  // namespace platform::sdl
