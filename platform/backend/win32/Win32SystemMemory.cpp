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

}  // namespace platform::win32
