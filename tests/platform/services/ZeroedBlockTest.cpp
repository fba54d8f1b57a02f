// Zeroed blocks: what the installed system gives, back to the system that gave it, once.
#include "platform/services/ZeroedBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/services/ServicesScope.h"

namespace platform {
namespace {

// A system of the test's own: hands out blocks from an arena and notes what comes back.
struct FakePages {
  static inline std::vector<size_t> asked;
  static inline std::vector<std::pair<void*, size_t>> freed;
  static inline bool refuse = false;
  alignas(64) static inline uint8_t arena[4][256];

  static void* Alloc(size_t bytes) {
    asked.push_back(bytes);
    if (refuse || asked.size() > 4 || bytes > sizeof arena[0]) {
      return nullptr;
    }
    return arena[asked.size() - 1];
  }
  static void Free(void* block, size_t bytes) { freed.emplace_back(block, bytes); }
  static void Clear() {
    asked.clear();
    freed.clear();
    refuse = false;
  }
};

std::pair<void*, size_t> Freed(void* block, size_t bytes) {
  return {block, bytes};
}

TEST(ZeroedBlockTest, TheInstalledSystemsBlockGoesBackToItOnceWithItsSize) {
  FakePages::Clear();
  ZeroedBlock kept;
  {
    ServicesScope scope({.ZeroedAlloc = &FakePages::Alloc, .ZeroedFree = &FakePages::Free});
    ZeroedBlock first(100);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Data(), FakePages::arena[0]);
    EXPECT_EQ(first.Size(), 100u);
    // A move hands the block on: freed once, by its last holder.
    ZeroedBlock moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.Size(), 0u);
    kept = ZeroedBlock(200);
    ASSERT_TRUE(kept);
    kept = std::move(moved);  // the 200-byte block goes as the 100-byte one comes
    ASSERT_EQ(FakePages::freed.size(), 1u);
    EXPECT_EQ(FakePages::freed[0], Freed(FakePages::arena[1], 200));
  }
  // The scope is gone, yet the block still goes back to the system that gave it.
  kept.Reset();
  kept.Reset();
  ASSERT_EQ(FakePages::freed.size(), 2u);
  EXPECT_EQ(FakePages::freed[1], Freed(FakePages::arena[0], 100));
  // After the scope the C heap serves again.
  ZeroedBlock heap(64);
  ASSERT_TRUE(heap);
  EXPECT_EQ(FakePages::asked, (std::vector<size_t>{100, 200}));
}

TEST(ZeroedBlockTest, WhatCannotBeHadIsAnEmptyBlockAndNothingToFree) {
  FakePages::Clear();
  {
    ServicesScope scope({.ZeroedAlloc = &FakePages::Alloc, .ZeroedFree = &FakePages::Free});
    FakePages::refuse = true;
    ZeroedBlock refused(100);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Data(), nullptr);
    EXPECT_EQ(refused.Size(), 0u);
    // Nothing asked of the system for no bytes, or for more than any object may hold.
    ZeroedBlock none(0);
    ZeroedBlock beyond(SIZE_MAX);
    ZeroedBlock pastPointers(static_cast<size_t>(PTRDIFF_MAX) + 1);
    EXPECT_FALSE(none);
    EXPECT_FALSE(beyond);
    EXPECT_FALSE(pastPointers);
    EXPECT_EQ(FakePages::asked, (std::vector<size_t>{100}));
  }
  EXPECT_TRUE(FakePages::freed.empty());
  // The C heap alike.
  ZeroedBlock beyond(SIZE_MAX);
  EXPECT_FALSE(beyond);
}

// The block a run gets wherever no system is installed (the heap): zeros, all of the size asked,
// large enough to come from fresh pages (as the take does).
TEST(ZeroedBlockTest, TheHeapsBlockIsZeroAndWritableThroughout) {
  constexpr size_t kBytes = 600000;
  for (int round = 0; round < 2; ++round) {
    ZeroedBlock block(kBytes);
    ASSERT_TRUE(block);
    ASSERT_EQ(block.Size(), kBytes);
    auto* bytes = static_cast<uint8_t*>(block.Data());
    EXPECT_TRUE(std::all_of(bytes, bytes + kBytes, [](uint8_t b) { return b == 0; }));
    // Dirtied, so that a block handed out again from the same memory shows if it came unzeroed.
    std::fill(bytes, bytes + kBytes, uint8_t{0x5A});
  }
}

}  // namespace
}  // namespace platform
