/*
 * Hands out heap blocks behind opaque handles and holds the process-wide choice of allocator. A
 * handle is the address of a small record that points to the bytes and counts the locks; Lock,
 * Unlock and Free cast it back to that record, so a handle must not be used after Free.
 */
#include "platform/services/GlobalMemory.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

struct Block {
  void* Data;
  int Locks;
};

HeapGlobalMemory heap;
GlobalMemory* installed = nullptr;

}  // namespace

MemoryHandle HeapGlobalMemory::Alloc(size_t bytes, bool zeroInit) {
  // Never a zero-sized block: a handle must stay distinct from every other one.
  void* data = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
  if (data == nullptr) {
    return 0;
  }
  if (zeroInit) {
    std::memset(data, 0, bytes);
  }
  // The record is a second allocation; when it fails, the data is given back first, so a failed
  // Alloc leaves nothing behind.
  Block* block = new (std::nothrow) Block{data, 0};
  if (block == nullptr) {
    ::operator delete(data);
    return 0;
  }
  return reinterpret_cast<MemoryHandle>(block);
}

void* HeapGlobalMemory::Lock(MemoryHandle handle) {
  if (handle == 0) {
    return nullptr;
  }
  Block* block = reinterpret_cast<Block*>(handle);
  ++block->Locks;
  return block->Data;
}

void HeapGlobalMemory::Unlock(MemoryHandle handle) {
  if (handle == 0) {
    return;
  }
  Block* block = reinterpret_cast<Block*>(handle);
  if (block->Locks > 0) {
    --block->Locks;
  }
}

void HeapGlobalMemory::Free(MemoryHandle handle) {
  if (handle == 0) {
    return;
  }
  Block* block = reinterpret_cast<Block*>(handle);
  ::operator delete(block->Data);
  delete block;
}

GlobalMemory& Memory() {
  return installed != nullptr ? *installed : heap;
}

void SetGlobalMemory(GlobalMemory* memory) {
  installed = memory;
}

}  // namespace platform
