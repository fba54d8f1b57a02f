#include "platform/backend/win32/Win32GlobalMemory.h"

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

MemoryHandle Win32GlobalMemory::Alloc(size_t bytes, bool zeroInit) {
  // A block of no bytes is still a block, as the heap's are.
  HGLOBAL block =
      GlobalAlloc(GMEM_MOVEABLE | (zeroInit ? GMEM_ZEROINIT : 0), bytes > 0 ? bytes : 1);
  return reinterpret_cast<MemoryHandle>(block);
}

void* Win32GlobalMemory::Lock(MemoryHandle handle) {
  return handle != 0 ? GlobalLock(reinterpret_cast<HGLOBAL>(handle)) : nullptr;
}

void Win32GlobalMemory::Unlock(MemoryHandle handle) {
  if (handle != 0) {
    GlobalUnlock(reinterpret_cast<HGLOBAL>(handle));
  }
}

void Win32GlobalMemory::Free(MemoryHandle handle) {
  if (handle != 0) {
    GlobalFree(reinterpret_cast<HGLOBAL>(handle));
  }
}

}  // namespace platform::win32
