#include "platform/services/ZeroedBlock.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// The C heap hands out blocks this large as fresh pages of the system's, left unwritten.
void* HeapZeroed(size_t bytes) {
  return std::calloc(bytes, 1);
}
void HeapFree(void* block, size_t /*bytes*/) {
  std::free(block);
}

ZeroedAllocator installedAllocate = &HeapZeroed;
ZeroedFreer installedFree = &HeapFree;

}  // namespace

void SetZeroedPages(ZeroedAllocator allocate, ZeroedFreer free) {
  const bool usable = allocate != nullptr && free != nullptr;
  installedAllocate = usable ? allocate : &HeapZeroed;
  installedFree = usable ? free : &HeapFree;
}

ZeroedBlock::ZeroedBlock(size_t bytes) {
  // No object may be larger than the differences of its pointers can tell.
  if (bytes == 0 || bytes > static_cast<size_t>(PTRDIFF_MAX)) {
    return;
  }
  data_ = installedAllocate(bytes);
  if (data_ != nullptr) {
    size_ = bytes;
    free_ = installedFree;
  }
}

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      free_(std::exchange(other.free_, nullptr)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    free_ = std::exchange(other.free_, nullptr);
  }
  return *this;
}

void ZeroedBlock::Reset() {
  if (data_ != nullptr) {
    free_(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
  free_ = nullptr;
}

}  // namespace platform
