#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Gives back to the system the memory of data the program will not read again, such as data
// used once at start-up. Only whole pages inside [data, data + size) go, so neighbouring data
// is never touched; a later read of a page that went gives zeros for the program's own
// variables and the original bytes for its built-in read-only data. Without a releaser
// installed (tests, a system without the service) nothing happens.
void ReleaseUnusedMemory(const void* data, size_t size);

// The same for built-in read-only data the program may read again (an icon set again): given
// back only where the system brings such pages back from the program's file, whole, when they
// are next read; elsewhere they are kept.
void ReleaseRereadableMemory(const void* data, size_t size);

// The same for built-in read-only parts laid out one after another (pictures, drawings): each
// part as ReleaseRereadableMemory, in the order given, then the pages they share where one ends
// less than a page before the next begins (what lies between is read-only data of the same
// file). Parts that overlap or lie a page or more apart share nothing.
void ReleaseRereadableParts(std::span<const std::span<const uint8_t>> parts);

// Gives back to the system the heap memory that is free: what start-up used for a while and
// freed, which the allocator would otherwise keep for later allocations. Nothing happens where
// the installed releaser has no way to.
void ReleaseFreeHeap();

// The system's side: called with whole, page-aligned pages only.
using MemoryReleaser = void (*)(const void* pages, size_t size);
using FreeHeapReleaser = void (*)();
// Installs `releaser` for pages of `pageSize` bytes (a power of two); null uninstalls.
// `rereadsBuiltIn`: built-in read-only pages it releases come back from the file when read.
// `freeHeap`: gives the heap's free memory back (null: the system keeps it).
void SetMemoryReleaser(MemoryReleaser releaser, size_t pageSize, bool rereadsBuiltIn = false,
                       FreeHeapReleaser freeHeap = nullptr);

}  // namespace platform
