#pragma once

#include <cstddef>

namespace platform {

// The system's side of a zeroed block: `bytes` bytes that read as zeros, from pages nothing has
// written yet, so that what the holder never writes costs no memory; nullptr when they cannot be
// had. The freer gets the block back with the size it was asked for.
using ZeroedAllocator = void* (*)(size_t bytes);
using ZeroedFreer = void (*)(void* block, size_t bytes);
// Installs the system's pair; nulls go back to the C heap (calloc and free).
void SetZeroedPages(ZeroedAllocator allocate, ZeroedFreer free);

// A block of zeroed bytes its holder owns: freed when the holder goes or resets it, by the
// freer of the system that gave it (even when another has been installed since).
class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  // Holds nothing (Data() null) when the bytes cannot be had, or when none are asked for.
  explicit ZeroedBlock(size_t bytes);
  ~ZeroedBlock() { Reset(); }
  ZeroedBlock(ZeroedBlock&& other) noexcept;
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;

  void* Data() const { return data_; }
  size_t Size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Frees the block; the holder holds nothing after.
  void Reset();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  ZeroedFreer free_ = nullptr;
};

}  // namespace platform
