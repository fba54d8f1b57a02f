#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Two-step memory for device buffers and headers: a block is first obtained (a handle), then
// made addressable (locked). The two steps fail separately, so callers can tell "no memory"
// from "cannot address it". GUI thread only.
using MemoryHandle = uintptr_t;  // 0 names no block

class GlobalMemory {
 public:
  virtual ~GlobalMemory() = default;
  // A block of `bytes` bytes, zero-filled when asked; 0 when it cannot be had.
  virtual MemoryHandle Alloc(size_t bytes, bool zeroInit) = 0;
  // The block's address, aligned for any record; nullptr on failure.
  virtual void* Lock(MemoryHandle handle) = 0;
  virtual void Unlock(MemoryHandle handle) = 0;
  // Frees the block; 0 is ignored.
  virtual void Free(MemoryHandle handle) = 0;
};

// Blocks from the C++ heap.
class HeapGlobalMemory : public GlobalMemory {
 public:
  MemoryHandle Alloc(size_t bytes, bool zeroInit) override;
  void* Lock(MemoryHandle handle) override;
  void Unlock(MemoryHandle handle) override;
  void Free(MemoryHandle handle) override;
};

// The allocator of this process: the heap unless another was installed.
GlobalMemory& Memory();
// Installs `memory` (not owned); nullptr goes back to the heap.
void SetGlobalMemory(GlobalMemory* memory);

}  // namespace platform
