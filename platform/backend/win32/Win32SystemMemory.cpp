#include "platform/backend/win32/Win32SystemMemory.h"

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

void ReleasePages(const void* pages, size_t size) {
  // The program never reads these pages again; a refusal (pages of a kind the system will
  // not reset) only keeps them.
  VirtualAlloc(const_cast<void*>(pages), size, MEM_RESET, PAGE_READWRITE);
}

size_t SystemPageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

void* AllocZeroedPages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeZeroedPages(void* block, size_t /*bytes*/) {
  // The whole reservation goes at once; its size is the system's to know.
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace platform::win32
