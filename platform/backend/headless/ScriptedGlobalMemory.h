#pragma once

#include <set>

#include "platform/services/GlobalMemory.h"

namespace platform::headless {

// Heap blocks whose allocation or locking fails on the test's say, and that counts what is
// still allocated.
class ScriptedGlobalMemory final : public HeapGlobalMemory {
 public:
  // Allocation (locking) number `nth` from now fails, 1 being the next one; 0 never.
  void FailAlloc(int nth) { allocCountdown_ = nth; }
  void FailLock(int nth) { lockCountdown_ = nth; }

  MemoryHandle Alloc(size_t bytes, bool zeroInit) override;
  void* Lock(MemoryHandle handle) override;
  void Free(MemoryHandle handle) override;

  size_t LiveBlocks() const { return live_.size(); }

 private:
  int allocCountdown_ = 0;
  int lockCountdown_ = 0;
  std::set<MemoryHandle> live_;
};

}  // namespace platform::headless
