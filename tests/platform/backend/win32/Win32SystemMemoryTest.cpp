#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32SystemMemory.h"
#include "platform/services/PageRelease.h"
#include "platform/services/ZeroedBlock.h"
// The working set, from kernel32 (K32GetProcessMemoryInfo).
#include <psapi.h>

// The system's page releaser: pages of the program's own data given back leave the process's
// working set, as the intro's room does once the intro is in the take.

namespace platform::win32 {
namespace {

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) != 0
             ? counters.WorkingSetSize
             : 0;
}

// Zero-initialised, as the intro's room is: in the image's data.
alignas(4096) uint8_t area[8 << 20];

TEST(Win32SystemMemoryTest, GivenBackPagesLeaveTheWorkingSetAndTheirNeighboursKeepTheirBytes) {
  std::fill(std::begin(area), std::end(area), uint8_t{0xAB});
  const size_t before = WorkingSet();
  ASSERT_GT(before, sizeof area);
  {
    SystemMemoryScope scope;
    ReleaseUnusedMemory(area + 1, sizeof area - 2);
  }
  const size_t after = WorkingSet();
  EXPECT_LT(after + (6u << 20), before) << before << " bytes before, " << after << " after";
  // The ragged first and last pages are kept whole.
  EXPECT_EQ(area[0], 0xAB);
  EXPECT_EQ(area[4095], 0xAB);
  EXPECT_EQ(area[sizeof area - 4096], 0xAB);
  EXPECT_EQ(area[sizeof area - 1], 0xAB);
  // After the scope no releaser is installed.
  std::fill(std::begin(area), std::end(area), uint8_t{0xAB});
  ReleaseUnusedMemory(area, sizeof area);
  EXPECT_EQ(std::count(std::begin(area), std::end(area), uint8_t{0xAB}),
            static_cast<std::ptrdiff_t>(sizeof area));
}

// Built-in read-only bytes, as the program's pictures are: in the image's read-only data, which
// this test's file holds page by page as orlenvo.exe's does.
constexpr size_t kBuiltInBytes = 256u << 10;
constexpr uint8_t PatternByte(size_t at) {
  return static_cast<uint8_t>((at / 4096) * 31 + (at % 4096) * 7 + 1);
}
constexpr std::array<uint8_t, kBuiltInBytes> Pattern() {
  std::array<uint8_t, kBuiltInBytes> bytes{};
  for (size_t page = 0; page < kBuiltInBytes / 4096; ++page) {
    for (size_t i = 0; i < 4096; ++i) {
      bytes[page * 4096 + i] = PatternByte(page * 4096 + i);
    }
  }
  return bytes;
}
alignas(4096) constexpr std::array<uint8_t, kBuiltInBytes> builtIn = Pattern();

// Read as memory, never as the constant the compiler knows.
size_t Mismatches(const volatile uint8_t* bytes) {
  size_t count = 0;
  for (size_t at = 0; at < kBuiltInBytes; ++at) {
    count += bytes[at] != PatternByte(at) ? 1 : 0;
  }
  return count;
}

TEST(Win32SystemMemoryTest, GivenBackBuiltInPagesLeaveTheWorkingSetAndReadBackWhole) {
  ASSERT_EQ(Mismatches(builtIn.data()), 0u);  // every page read in
  const size_t before = WorkingSet();
  {
    SystemMemoryScope scope;
    ReleaseRereadableMemory(builtIn.data(), kBuiltInBytes);
  }
  const size_t after = WorkingSet();
  EXPECT_LT(after + (kBuiltInBytes * 3 / 4), before)
      << before << " bytes before, " << after << " after";
  EXPECT_EQ(Mismatches(builtIn.data()), 0u);
}

// A zeroed block costs the working set only what is written of it, reads zeros throughout, and
// leaves the address space when freed.
TEST(Win32SystemMemoryTest, ZeroedBlocksCostOnlyTheirWrittenPagesAndGoWhenFreed) {
  constexpr size_t kBytes = 64u << 20;
  SystemMemoryScope scope;
  const size_t before = WorkingSet();
  ZeroedBlock block(kBytes);
  ASSERT_TRUE(block);
  ASSERT_EQ(block.Size(), kBytes);
  const size_t allocated = WorkingSet();
  EXPECT_LT(allocated, before + (4u << 20)) << before << " bytes before, " << allocated << " after";
  auto* bytes = static_cast<uint8_t*>(block.Data());
  std::fill(bytes, bytes + kBytes / 2, uint8_t{0xCD});
  const size_t written = WorkingSet();
  EXPECT_GT(written, allocated + kBytes / 2 - (4u << 20))
      << allocated << " bytes before, " << written << " after";
  EXPECT_TRUE(std::all_of(bytes + kBytes / 2, bytes + kBytes, [](uint8_t b) { return b == 0; }));
  block.Reset();
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(bytes, &info, sizeof info), 0u);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
  // More than the address space holds is refused: an empty block.
  ZeroedBlock huge(size_t{1} << 62);
  EXPECT_FALSE(huge);
  EXPECT_EQ(huge.Size(), 0u);
}

}  // namespace
}  // namespace platform::win32
