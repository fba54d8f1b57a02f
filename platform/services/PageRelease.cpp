/*
 * Narrows byte ranges to the whole pages inside them and hands those to one installed callback,
 * whose page size and flags the functions here share. Until a callback is installed, releasing
 * does nothing. Releasing several parts first treats each alone, then makes a second pass for the
 * pages neighbours share.
 */
#include "platform/services/PageRelease.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

namespace {
MemoryReleaser installedReleaser = nullptr;
size_t installedPageSize = 0;
bool installedRereadsBuiltIn = false;
FreeHeapReleaser installedFreeHeap = nullptr;
}  // namespace

void SetMemoryReleaser(MemoryReleaser releaser, size_t pageSize, bool rereadsBuiltIn,
                       FreeHeapReleaser freeHeap) {
  // A power of two has one bit set (4096 & 4095 is 0), which the masks below rely on. Unusable
  // arguments clear all four settings, so the reread flag is never set without a releaser.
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
  // Start rounds up and end down: with 4096-byte pages, start 0x1010 and size 0x3000 give 0x2000
  // to 0x4000.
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

void ReleaseRereadableParts(std::span<const std::span<const uint8_t>> parts) {
  for (std::span<const uint8_t> part : parts) {
    ReleaseRereadableMemory(part.data(), part.size());
  }
  if (!installedRereadsBuiltIn || installedReleaser == nullptr) {
    return;
  }
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;  // [start, end) of each part
  for (std::span<const uint8_t> part : parts) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(part.data());
    // Keeps rounding a start up to a page from wrapping.
    if (part.empty() || part.data() == nullptr || start > UINTPTR_MAX - installedPageSize ||
        part.size() > UINTPTR_MAX - start) {
      continue;
    }
    spans.emplace_back(start, start + part.size());
  }
  // The run search compares only neighbours, so address order is needed.
  std::sort(spans.begin(), spans.end());
  const uintptr_t page = installedPageSize;
  const uintptr_t mask = page - 1;
  auto up = [mask](uintptr_t at) { return (at + mask) & ~mask; };  // starts leave room for it
  auto down = [mask](uintptr_t at) { return at & ~mask; };
  for (size_t first = 0; first < spans.size();) {
    // A run: parts each beginning less than a page after the one before it ends.
    size_t last = first;
    // An overlap ends the run too; testing it first keeps the unsigned subtraction from wrapping.
    while (last + 1 < spans.size() && spans[last + 1].first >= spans[last].second &&
           spans[last + 1].first - spans[last].second < page) {
      ++last;
    }
    // Its whole pages that no part's own release took.
    uintptr_t from = up(spans[first].first);
    const uintptr_t to = down(spans[last].second);
    // With 4096-byte pages, parts 0x1000-0x2800 and 0x2900-0x4000 already released their own first
    // and last page; this gives back 0x2000-0x3000 between them.
    for (size_t i = first; i <= last && last > first; ++i) {
      const uintptr_t ownFirst = up(spans[i].first);
      const uintptr_t ownEnd = down(spans[i].second);
      if (ownFirst >= ownEnd) {
        continue;  // no whole page of its own
      }
      if (ownFirst > from) {
        installedReleaser(reinterpret_cast<const void*>(from), ownFirst - from);
      }
      from = std::max(from, ownEnd);
    }
    // What remains after the last part that had a whole page of its own.
    if (last > first && to > from) {
      installedReleaser(reinterpret_cast<const void*>(from), to - from);
    }
    first = last + 1;
  }
}

void ReleaseFreeHeap() {
  if (installedFreeHeap != nullptr) {
    installedFreeHeap();
  }
}

}  // namespace platform
