/*
 * Heap memory with a countdown per operation that makes one chosen call fail, and a set of the
 * handles still allocated.
 */
#include "platform/backend/headless/ScriptedGlobalMemory.h"

namespace platform::headless {

namespace {
// True when this call is the one counted down to.
bool Due(int& countdown) {
  // A countdown of 2 lets one call pass, fails the next and then rests at 0.
  return countdown > 0 && --countdown == 0;
}
}  // namespace

MemoryHandle ScriptedGlobalMemory::Alloc(size_t bytes, bool zeroInit) {
  if (Due(allocCountdown_)) {
    return 0;
  }
  MemoryHandle handle = HeapGlobalMemory::Alloc(bytes, zeroInit);
  if (handle != 0) {
    live_.insert(handle);
  }
  return handle;
}

void* ScriptedGlobalMemory::Lock(MemoryHandle handle) {
  if (Due(lockCountdown_)) {
    return nullptr;
  }
  return HeapGlobalMemory::Lock(handle);
}

void ScriptedGlobalMemory::Free(MemoryHandle handle) {
  live_.erase(handle);
  HeapGlobalMemory::Free(handle);
}

}  // namespace platform::headless
