// Giving unused memory back: only whole pages inside the data, and the real releaser's effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "platform/backend/sdl/SystemMemory.h"
#include "platform/services/PageRelease.h"

namespace platform {
namespace {

std::vector<std::pair<uintptr_t, size_t>> calls;
void Record(const void* pages, size_t size) {
  calls.emplace_back(reinterpret_cast<uintptr_t>(pages), size);
}

TEST(MemoryTest, OnlyWholePagesInsideTheDataAreGivenBack) {
  constexpr uintptr_t kPage = 0x1000;
  struct Case {
    const char* name;
    uintptr_t start;
    size_t size;
    std::vector<std::pair<uintptr_t, size_t>> expected;
  };
  const Case cases[] = {
      {"exact pages", 0x10000, 3 * kPage, {{0x10000, 3 * kPage}}},
      {"ragged ends", 0x10010, 3 * kPage, {{0x11000, 2 * kPage}}},
      {"less than a page", 0x10800, kPage, {}},
      {"two bytes across a boundary", 0x10fff, 2, {}},
      {"one page between ragged ends", 0x10fff, kPage + 2, {{0x11000, kPage}}},
      {"nothing", 0x10000, 0, {}},
      {"null", 0, 3 * kPage, {}},
      {"beyond the address space", UINTPTR_MAX - kPage, 4 * kPage, {}},
  };
  SetMemoryReleaser(&Record, kPage);
  for (const Case& c : cases) {
    calls.clear();
    ReleaseUnusedMemory(reinterpret_cast<const void*>(c.start), c.size);
    EXPECT_EQ(calls, c.expected) << c.name;
  }
  // Without a releaser, or with a page size that is not a power of two, nothing is called.
  for (size_t pageSize : {size_t{0}, size_t{3000}}) {
    SetMemoryReleaser(&Record, pageSize);
    calls.clear();
    ReleaseUnusedMemory(reinterpret_cast<const void*>(0x10000), 3 * kPage);
    EXPECT_TRUE(calls.empty()) << pageSize;
  }
  SetMemoryReleaser(nullptr, 0);
  ReleaseUnusedMemory(reinterpret_cast<const void*>(0x10000), 3 * kPage);
  EXPECT_TRUE(calls.empty());
  // Data read again later goes only where the releaser brings built-in pages back.
  SetMemoryReleaser(&Record, kPage);
  ReleaseRereadableMemory(reinterpret_cast<const void*>(0x10000), 3 * kPage);
  EXPECT_TRUE(calls.empty());
  SetMemoryReleaser(&Record, kPage, true);
  ReleaseRereadableMemory(reinterpret_cast<const void*>(0x10010), 3 * kPage);
  EXPECT_EQ(calls, (std::vector<std::pair<uintptr_t, size_t>>{{0x11000, 2 * kPage}}));
  SetMemoryReleaser(nullptr, 0);
}

// Parts laid out one after another: each part's own whole pages (in the order given), then
// the pages neighbouring parts share.
TEST(MemoryTest, PartsLaidOutTogetherGiveBackThePagesTheyShare) {
  constexpr uintptr_t kPage = 0x1000;
  using Part = std::pair<uintptr_t, size_t>;
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::pair<uintptr_t, size_t>> expected;
  };
  const Case cases[] = {
      {"meeting inside a page",
       {{0x10010, 0x27f0}, {0x12800, 0x27f0}},
       {{0x11000, kPage}, {0x13000, kPage}, {0x12000, kPage}}},
      {"a few bytes between",
       {{0x10010, 0x27f0}, {0x12900, 0x26f0}},
       {{0x11000, kPage}, {0x13000, kPage}, {0x12000, kPage}}},
      {"meeting at a page boundary",
       {{0x10000, 0x2000}, {0x12000, 0x2000}},
       {{0x10000, 2 * kPage}, {0x12000, 2 * kPage}}},
      {"a page apart",
       {{0x10010, 0x27f0}, {0x13800, 0x2000}},
       {{0x11000, kPage}, {0x14000, kPage}}},
      {"a small part between, given in any order",
       {{0x11900, 0x1700}, {0x10000, 0x1800}, {0x11800, 0x100}, {0x20000, 0}},
       {{0x12000, kPage}, {0x10000, kPage}, {0x11000, kPage}}},
      {"overlapping",
       {{0x10010, 0x3000}, {0x12800, 0x27f0}},
       {{0x11000, 2 * kPage}, {0x13000, kPage}}},
      {"three in a row",
       {{0x10010, 0x27f0}, {0x12800, 0x2000}, {0x14800, 0x27f0}},
       {{0x11000, kPage}, {0x13000, kPage}, {0x15000, kPage}, {0x12000, kPage}, {0x14000, kPage}}},
  };
  SetMemoryReleaser(&Record, kPage, true);
  for (const Case& c : cases) {
    std::vector<std::span<const uint8_t>> parts;
    for (const Part& part : c.parts) {
      parts.emplace_back(reinterpret_cast<const uint8_t*>(part.first), part.second);
    }
    calls.clear();
    ReleaseRereadableParts(parts);
    EXPECT_EQ(calls, c.expected) << c.name;
  }
  // Where built-in pages are not reread, nothing goes.
  SetMemoryReleaser(&Record, kPage);
  calls.clear();
  const std::vector<std::span<const uint8_t>> parts{
      {reinterpret_cast<const uint8_t*>(0x10010), 0x27f0},
      {reinterpret_cast<const uint8_t*>(0x12800), 0x27f0}};
  ReleaseRereadableParts(parts);
  EXPECT_TRUE(calls.empty());
  SetMemoryReleaser(nullptr, 0);
}

int heapReleases = 0;
void CountHeapRelease() {
  ++heapReleases;
}

TEST(MemoryTest, TheFreeHeapGoesBackOnlyThroughAUsableReleaser) {
  struct Case {
    const char* name;
    MemoryReleaser releaser;
    size_t pageSize;
    FreeHeapReleaser freeHeap;
    int expected;
  };
  const Case cases[] = {
      {"installed", &Record, 0x1000, &CountHeapRelease, 1},
      {"no heap releaser", &Record, 0x1000, nullptr, 0},
      {"no page releaser", nullptr, 0x1000, &CountHeapRelease, 0},
      {"page size not a power of two", &Record, 3000, &CountHeapRelease, 0},
  };
  for (const Case& c : cases) {
    heapReleases = 0;
    SetMemoryReleaser(c.releaser, c.pageSize, false, c.freeHeap);
    ReleaseFreeHeap();
    EXPECT_EQ(heapReleases, c.expected) << c.name;
  }
  SetMemoryReleaser(nullptr, 0);
  heapReleases = 0;
  ReleaseFreeHeap();
  EXPECT_EQ(heapReleases, 0);
}

// The program's own variables read as zeros once their pages went; the ragged ends and the
// neighbours keep their bytes. Any page size up to 64K fits this area.
alignas(65536) uint8_t area[4 * 65536];

TEST(MemoryTest, TheSystemsReleaserTakesThePagesBackAndLeavesTheirNeighbours) {
  constexpr size_t kFirst = 65536 + 1;
  constexpr size_t kSize = 2 * 65536;
  std::fill(std::begin(area), std::end(area), uint8_t{0xAB});
  {
    sdl::SystemMemoryScope scope;
    ReleaseUnusedMemory(area + kFirst, kSize);
  }
  EXPECT_EQ(area[kFirst - 1], 0xAB);          // before the data
  EXPECT_EQ(area[kFirst], 0xAB);              // in the ragged first page
  EXPECT_EQ(area[kFirst + kSize - 1], 0xAB);  // in the ragged last page
  size_t zeros = 0;
  for (size_t i = 0; i < sizeof area; ++i) {
    if (area[i] == 0) {
      ++zeros;
      EXPECT_TRUE(i > kFirst && i < kFirst + kSize - 1) << i;
    }
  }
  EXPECT_GE(zeros, 65536u);  // whole pages went
  // After the scope no releaser is installed.
  std::fill(std::begin(area), std::end(area), uint8_t{0xAB});
  ReleaseUnusedMemory(area, sizeof area);
  EXPECT_EQ(std::count(std::begin(area), std::end(area), uint8_t{0}), 0);
}

long AnonymousResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) {
      return std::strtol(line.c_str() + 8, nullptr, 10);
    }
  }
  return -1;
}

// Blocks freed in bulk between blocks still in use (where the allocator cannot shrink its
// heap from the top) leave the process once the free heap is given back.
TEST(MemoryTest, TheSystemsReleaserGivesBackHeapFreedBetweenBlocksInUse) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
#endif
  constexpr size_t kBlock = 16 * 1024;  // heap blocks, well under the allocator's mapping size
  constexpr size_t kBlocks = 512;       // 8 MB
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  for (size_t i = 0; i < kBlocks; ++i) {
    blocks.emplace_back(new uint8_t[kBlock]);
    std::fill_n(blocks.back().get(), kBlock, uint8_t{0x5A});
  }
  // Every 64th block stays: the freed memory lies between blocks in use, as after start-up.
  for (size_t i = 0; i < kBlocks; ++i) {
    if (i % 64 != 63) {
      blocks[i].reset();
    }
  }
  const long before = AnonymousResidentKb();
  {
    sdl::SystemMemoryScope scope;
    ReleaseFreeHeap();
  }
  const long after = AnonymousResidentKb();
  ASSERT_GT(before, 0);
  EXPECT_LT(after, before - 4 * 1024) << before << " KB before, " << after << " KB after";
  for (size_t i = 63; i < kBlocks; i += 64) {
    EXPECT_EQ(blocks[i][0], 0x5A);
    EXPECT_EQ(blocks[i][kBlock - 1], 0x5A);
  }
}

// Built-in read-only data (the icon drawings) whose pages went reads back whole from the
// program's file: an icon set again after the release shows as before.
TEST(MemoryTest, BuiltInDataReadsBackWholeAfterItsPagesWent) {
  std::vector<std::vector<uint8_t>> before;
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    before.emplace_back(drawing.Rgba.begin(), drawing.Rgba.end());
  }
  {
    sdl::SystemMemoryScope scope;
    for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
      ReleaseRereadableMemory(drawing.Rgba.data(), drawing.Rgba.size());
    }
  }
  ASSERT_EQ(before.size(), assets::IconDrawings().size());
  for (size_t i = 0; i < before.size(); ++i) {
    const assets::IconDrawing& drawing = assets::IconDrawings()[i];
    EXPECT_TRUE(std::ranges::equal(drawing.Rgba, before[i])) << drawing.Size;
    // Pages read back as zeros would differ: every drawing has a byte that is not zero.
    EXPECT_TRUE(std::ranges::any_of(before[i], [](uint8_t b) { return b != 0; })) << drawing.Size;
  }
}

}  // namespace
}  // namespace platform
