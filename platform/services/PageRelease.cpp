#include "platform/services/PageRelease.h"

#include <cstdint>

namespace platform {

namespace {
MemoryReleaser installedReleaser = nullptr;
size_t installedPageSize = 0;
bool installedRereadsBuiltIn = false;
FreeHeapReleaser installedFreeHeap = nullptr;
}  // namespace

void SetMemoryReleaser(MemoryReleaser releaser, size_t pageSize, bool rereadsBuiltIn,
                       FreeHeapReleaser freeHeap) {
  const bool usable = releaser != nullptr && pageSize != 0 && (pageSize & (pageSize - 1)) == 0;
  installedReleaser = usable ? releaser : nullptr;
  installedPageSize = usable ? pageSize : 0;
  installedRereadsBuiltIn = usable && rereadsBuiltIn;
  installedFreeHeap = usable ? freeHeap : nullptr;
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
  const uintptr_t first = (start + mask) & ~mask;
  const uintptr_t end = (start + size) & ~mask;
  if (first >= end) {
    return;  // no whole page inside
  }
  installedReleaser(reinterpret_cast<const void*>(first), end - first);
}

void ReleaseRereadableMemory(const void* data, size_t size) {
  if (installedRereadsBuiltIn) {
    ReleaseUnusedMemory(data, size);
  }
}

void ReleaseFreeHeap() {
  if (installedFreeHeap != nullptr) {
    installedFreeHeap();
  }
}

}  // namespace platform
