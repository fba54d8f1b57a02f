/*
 * Shrinks a byte range to the whole pages inside it and passes those to the installed releaser, if
 * there is one.
 */
#include "platform/services/PageRelease.h"

#include <cstdint>

namespace platform {

namespace {
MemoryReleaser installedReleaser = nullptr;
size_t installedPageSize = 0;
}  // namespace

void SetMemoryReleaser(MemoryReleaser releaser, size_t pageSize) {
  // The rounding masks work only for a power of two.
  const bool usable = releaser != nullptr && pageSize != 0 && (pageSize & (pageSize - 1)) == 0;
  installedReleaser = usable ? releaser : nullptr;
  installedPageSize = usable ? pageSize : 0;
}

void ReleaseUnusedMemory(const void* data, size_t size) {
  if (installedReleaser == nullptr || data == nullptr) {
    return;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  if (size > UINTPTR_MAX - start) {
    return;
  }
  const uintptr_t mask = installedPageSize - 1;
  // The start rounds up and the end down: with 4096-byte pages, 5000 to 13000 becomes 8192 to
  // 12288.
  const uintptr_t first = (start + mask) & ~mask;
  const uintptr_t end = (start + size) & ~mask;
  if (first >= end) {
    return;  // no whole page inside
  }
  installedReleaser(reinterpret_cast<const void*>(first), end - first);
}

}  // namespace platform
