#pragma once

#include "platform/services/GlobalMemory.h"

namespace platform::win32 {

// Device buffers and headers from the system's global heap (GlobalAlloc, moveable blocks), as
// the system's wave devices expect them; installed for the object's lifetime.
class Win32GlobalMemory final : public GlobalMemory {
 public:
  MemoryHandle Alloc(size_t bytes, bool zeroInit) override;
  void* Lock(MemoryHandle handle) override;
  void Unlock(MemoryHandle handle) override;
  void Free(MemoryHandle handle) override;
};

class Win32GlobalMemoryScope {
 public:
  Win32GlobalMemoryScope() { SetGlobalMemory(&memory_); }
  ~Win32GlobalMemoryScope() { SetGlobalMemory(nullptr); }
  Win32GlobalMemoryScope(const Win32GlobalMemoryScope&) = delete;
  Win32GlobalMemoryScope& operator=(const Win32GlobalMemoryScope&) = delete;

 private:
  Win32GlobalMemory memory_;
};

}  // namespace platform::win32
