#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/LZRW1KH.h"

namespace {

using assets::DecompressBlock;
using assets::TBlockStatus;

std::vector<uint8_t> Repeat(uint8_t value, size_t count) {
  return std::vector<uint8_t>(count, value);
}

struct TCase {
  std::string Name;
  std::vector<uint8_t> Block;
  uint32_t Room;
  TBlockStatus Status;
  std::vector<uint8_t> Output;  // exactly what must be in the room's first Count bytes
};

std::vector<TCase> Cases() {
  const std::vector<uint8_t> ab = {0x61, 0x62, 0x61, 0x62, 0x61};
  return {
      {"StoredBlock", {0x80, 0x61, 0x62, 0x63}, 16, TBlockStatus::bsComplete, {0x61, 0x62, 0x63}},
      {"StoredOneByte", {0x80}, 16, TBlockStatus::bsComplete, {}},
      {"StoredExactRoom", {0x80, 1, 2, 3}, 3, TBlockStatus::bsComplete, {1, 2, 3}},
      {"StoredRoomTooSmall", {0x80, 1, 2, 3}, 2, TBlockStatus::bsRoomFull, {}},
      {"CompressedHeaderOnly", {0x40, 0x00, 0x00}, 16, TBlockStatus::bsComplete, {}},
      {"LiteralThenCopyOffset1",
       {0x40, 0x40, 0x00, 0x61, 0x00, 0x1F},
       32,
       TBlockStatus::bsComplete,
       Repeat(0x61, 19)},
      {"TwoLiteralsThenOverlappingCopy",
       {0x40, 0x20, 0x00, 0x61, 0x62, 0x00, 0x20},
       16,
       TBlockStatus::bsComplete,
       ab},
      {"Run1365",
       {0x40, 0x80, 0x00, 0x00, 0x05, 0x45, 0x7A},
       2000,
       TBlockStatus::bsComplete,
       Repeat(0x7A, 1365)},
      {"ShortestRun",
       {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x55},
       16,
       TBlockStatus::bsComplete,
       Repeat(0x55, 16)},
      {"LongestRun",
       {0x40, 0x80, 0x00, 0x00, 0x0F, 0xFF, 0x55},
       4111,
       TBlockStatus::bsComplete,
       Repeat(0x55, 4111)},
      // Only 0x80 means stored: every other flag value decodes as compressed.
      {"Flag00IsCompressed", {0x00, 0x00, 0x00, 0x41}, 4, TBlockStatus::bsComplete, {0x41}},
      {"FlagFFIsCompressed", {0xFF, 0x00, 0x00, 0x41}, 4, TBlockStatus::bsComplete, {0x41}},
      {"Flag7FIsCompressed", {0x7F, 0x00, 0x00, 0x41}, 4, TBlockStatus::bsComplete, {0x41}},
      {"Flag81IsCompressed", {0x81, 0x00, 0x00, 0x41}, 4, TBlockStatus::bsComplete, {0x41}},
      // A last group of fewer than 16 items ignores its remaining control bits.
      {"UnusedControlBitsIgnored",
       {0x40, 0x0F, 0xFF, 0x41, 0x42},
       4,
       TBlockStatus::bsComplete,
       {0x41, 0x42}},
      // Damage: the good items before the damaged one stay, nothing of it is written.
      {"EmptyBlock", {}, 16, TBlockStatus::bsCutOff, {}},
      {"CompressedShorterThanControlWord", {0x40, 0x00}, 16, TBlockStatus::bsCutOff, {}},
      {"CopyCutOff", {0x40, 0x40, 0x00, 0x61, 0x00}, 32, TBlockStatus::bsCutOff, {0x61}},
      {"RunCutOffWithoutValue",
       {0x40, 0x80, 0x00, 0x00, 0x05, 0x45},
       2000,
       TBlockStatus::bsCutOff,
       {}},
      {"RunCutOffAfterTwoBytes",
       {0x40, 0x40, 0x00, 0x61, 0x00, 0x00},
       2000,
       TBlockStatus::bsCutOff,
       {0x61}},
      {"CopyBeforeStart",
       {0x40, 0x40, 0x00, 0x61, 0x00, 0x2F},
       32,
       TBlockStatus::bsCopyBeforeStart,
       {0x61}},
      {"CopyAsFirstItem", {0x40, 0x80, 0x00, 0x00, 0x10}, 32, TBlockStatus::bsCopyBeforeStart, {}},
      {"CopyPastRoom", {0x40, 0x40, 0x00, 0x61, 0x00, 0x1F}, 18, TBlockStatus::bsRoomFull, {0x61}},
      {"RunPastRoom",
       {0x40, 0x80, 0x00, 0x00, 0x05, 0x45, 0x7A},
       1364,
       TBlockStatus::bsRoomFull,
       {}},
      {"LiteralPastRoom", {0x40, 0x00, 0x00, 0x41, 0x42}, 1, TBlockStatus::bsRoomFull, {0x41}},
      {"NoRoomAtAll", {0x40, 0x00, 0x00, 0x41}, 0, TBlockStatus::bsRoomFull, {}},
  };
}

class DecompressBlockCases : public testing::TestWithParam<TCase> {};

TEST_P(DecompressBlockCases, GivesTheExpectedOutputAndStatus) {
  const TCase& c = GetParam();
  // The room sits inside a larger buffer whose guard bytes must stay untouched.
  constexpr size_t kGuard = 64;
  std::vector<uint8_t> buffer(c.Room + 2 * kGuard, 0xEE);
  uint8_t* room = buffer.data() + kGuard;
  const assets::TDecodeResult result =
      DecompressBlock(c.Block.data(), room, static_cast<uint32_t>(c.Block.size()), c.Room);
  EXPECT_EQ(result.Status, c.Status);
  EXPECT_EQ(result.Complete(), c.Status == TBlockStatus::bsComplete);
  ASSERT_EQ(result.Count, c.Output.size());
  EXPECT_EQ(std::vector<uint8_t>(room, room + result.Count), c.Output);
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (i < kGuard || i >= kGuard + result.Count) {
      ASSERT_EQ(buffer[i], 0xEE) << "byte " << static_cast<long>(i) - static_cast<long>(kGuard)
                                 << " of the room was written";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DecompressBlockCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& param) {
                           return param.param.Name;
                         });

// 16 literals fill the first group; the block ends exactly there, so no further control word
// is read. With one more item the next group's control word comes first.
TEST(DecompressBlock, GroupBoundaries) {
  std::vector<uint8_t> block = {0x40, 0x00, 0x00};
  for (uint8_t i = 0; i < 16; ++i) {
    block.push_back(i);
  }
  std::vector<uint8_t> room(64, 0);
  auto result = DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                                static_cast<uint32_t>(room.size()));
  EXPECT_TRUE(result.Complete());
  EXPECT_EQ(result.Count, 16u);

  // The second group: a copy of the first 16 bytes (offset 16, count 18) as its only item.
  block.insert(block.end(), {0x80, 0x00, 0x01, 0x0F});
  result = DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                           static_cast<uint32_t>(room.size()));
  EXPECT_TRUE(result.Complete());
  ASSERT_EQ(result.Count, 34u);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(room[16 + i], room[i % 16]) << i;
  }

  // A second control word with no item behind it: the block is one item short.
  block.resize(16 + 3);
  block.insert(block.end(), {0x80, 0x00});
  result = DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                           static_cast<uint32_t>(room.size()));
  EXPECT_EQ(result.Status, TBlockStatus::bsCutOff);
  EXPECT_EQ(result.Count, 16u);
  // Half a control word.
  block.pop_back();
  result = DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                           static_cast<uint32_t>(room.size()));
  EXPECT_EQ(result.Status, TBlockStatus::bsCutOff);
  EXPECT_EQ(result.Count, 16u);
}

// A copy reaching back exactly to the first output byte is fine; one further is not.
TEST(DecompressBlock, CopyReachingTheFirstByte) {
  // Two literals, then copy offset 2 count 3.
  const uint8_t good[] = {0x40, 0x20, 0x00, 0x61, 0x62, 0x00, 0x20};
  // Two literals, then copy offset 3 count 3.
  const uint8_t bad[] = {0x40, 0x20, 0x00, 0x61, 0x62, 0x00, 0x30};
  uint8_t room[8] = {};
  EXPECT_TRUE(DecompressBlock(good, room, sizeof good, sizeof room).Complete());
  const auto result = DecompressBlock(bad, room, sizeof bad, sizeof room);
  EXPECT_EQ(result.Status, TBlockStatus::bsCopyBeforeStart);
  EXPECT_EQ(result.Count, 2u);
}

TEST(Lzrw1KHUnit, StartUpAllocatesTheTableAndExitFreesIt) {
  assets::FinalizeLzrw1KH();
  EXPECT_EQ(assets::HashTable(), nullptr);
  assets::InitializeLzrw1KH();
  const void* table = assets::HashTable();
  EXPECT_NE(table, nullptr);
  assets::InitializeLzrw1KH();
  EXPECT_EQ(assets::HashTable(), table);
  assets::FinalizeLzrw1KH();
  EXPECT_EQ(assets::HashTable(), nullptr);
  assets::FinalizeLzrw1KH();
  EXPECT_EQ(assets::HashTable(), nullptr);
}

TEST(Lzrw1KHUnit, FailedAllocationRaisesTheUnitsException) {
  assets::FinalizeLzrw1KH();
  size_t asked = 0;
  static size_t* askedOut = nullptr;
  askedOut = &asked;
  auto failing = [](size_t size) -> void* {
    *askedOut = size;
    return nullptr;
  };
  try {
    assets::InitializeLzrw1KH(failing);
    FAIL() << "no exception";
  } catch (const assets::ELzrw1KHCompressor& e) {
    EXPECT_STREQ(e.what(), "LZRW1KH : no memory for HASH table");
  }
  EXPECT_EQ(asked, 8192u);
  EXPECT_EQ(assets::HashTable(), nullptr);
}

}  // namespace
