#pragma once

#include "platform/services/GlobalMemory.h"

namespace platform::win32 {

// Device buffers and headers from the system's global heap (GlobalAlloc, moveable blocks), as
// the system's wave devices expect them.
class Win32GlobalMemory final : public GlobalMemory {
 public:
  MemoryHandle Alloc(size_t bytes, bool zeroInit) override;
  void* Lock(MemoryHandle handle) override;
  void Unlock(MemoryHandle handle) override;
  void Free(MemoryHandle handle) override;
};

}  // namespace platform::win32
