/*
 * Packs a block of bytes into literals, copies of earlier data and runs of one byte, behind a
 * leading flag byte that says whether the block is compressed or stored. EncodeBlock walks the
 * input once, trying a run first, then the match finder, then a literal, and hands the choice to
 * the block writer. Positions enter the finder only after they have been encoded, so a match lies
 * strictly before the current byte. If packing saves nothing, the result is dropped and the input
 * stored as it is.
 */
#include "tools/Lzrw1KHEncoder.h"

#include <algorithm>
#include <array>

namespace tools {

namespace {

constexpr uint8_t kCompressedFlag = 0x40;
constexpr uint8_t kStoredFlag = 0x80;
// The limits follow from the field widths: 12 bits of offset reach 4095, 4 bits of copy length
// give 3 + 15 = 18, and 12 bits of run length give 16 + 4095 = 4111.
constexpr uint32_t kMaxOffset = 4095;
constexpr uint32_t kMinCopy = 3;
constexpr uint32_t kMaxCopy = 18;
constexpr uint32_t kMinRun = 16;
constexpr uint32_t kMaxRun = 4111;
constexpr uint32_t kHashBits = 13;
// Enough candidates to find the longest copy in sound data without slowing the tool down.
constexpr int kMaxChain = 256;

// Collects items into groups of 16 behind their control words. A group's control word is
// written only once the group has an item, except the first one, which every compressed
// block carries.
class TBlockWriter {
 public:
  TBlockWriter() {
    out_.push_back(kCompressedFlag);
    StartGroup();
  }

  void Literal(uint8_t value) {
    Item(false);
    out_.push_back(value);
  }

  // Offset 300 (0x12C) with count 5 becomes 0x12 0xC2. The offset must not be 0, as the two bytes
  // would then look like the start of a run.
  void Copy(uint32_t offset, uint32_t count) {
    Item(true);
    out_.push_back(static_cast<uint8_t>(offset >> 4));
    out_.push_back(static_cast<uint8_t>(((offset & 0x0F) << 4) | (count - kMinCopy)));
  }

  // A count of 1000 is stored as 984 (0x3D8): 0x00 0x03 0xD8, then the value. The second byte
  // stays below 16, which tells a run from a copy with a small offset.
  void Run(uint8_t value, uint32_t count) {
    Item(true);
    const uint32_t stored = count - kMinRun;
    out_.push_back(0);
    out_.push_back(static_cast<uint8_t>(stored >> 8));
    out_.push_back(static_cast<uint8_t>(stored & 0xFF));
    out_.push_back(value);
  }

  std::vector<uint8_t> Finish() {
    PutControl();
    return std::move(out_);
  }

 private:
  void StartGroup() {
    // Kept as an index because the buffer may move as it grows; PutControl fills in the two bytes
    // later.
    controlAt_ = out_.size();
    out_.push_back(0);
    out_.push_back(0);
    control_ = 0;
    items_ = 0;
  }

  void Item(bool flagged) {
    if (items_ == 16) {
      PutControl();
      StartGroup();
    }
    if (flagged) {
      // The first item owns the top bit, the third 0x2000; literals leave theirs clear.
      control_ |= static_cast<uint16_t>(0x8000u >> items_);
    }
    ++items_;
  }

  void PutControl() {
    out_[controlAt_] = static_cast<uint8_t>(control_ >> 8);
    out_[controlAt_ + 1] = static_cast<uint8_t>(control_ & 0xFF);
  }

  std::vector<uint8_t> out_;
  size_t controlAt_ = 0;
  uint16_t control_ = 0;
  int items_ = 0;
};

// Keeps the top 13 bits of the product as the table index. Collisions cost only time, as Find
// compares the bytes themselves.
uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

// Hash chains over the last 4095 positions: finds the longest earlier match of up to 18 bytes.
class TMatchFinder {
 public:
  explicit TMatchFinder(std::span<const uint8_t> data) : data_(data), prev_(data.size(), -1) {
    head_.fill(-1);
  }

  // Positions must come in ascending order: chains then run from newest to oldest, and Find can
  // stop at the first one too far back. The last two positions have no three bytes to hash and are
  // skipped.
  void Insert(uint32_t pos) {
    if (pos + kMinCopy > data_.size()) {
      return;
    }
    const uint32_t h = Hash3(&data_[pos]);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
  }

  // Longest match for `pos` (count, offset); count 0 when none of at least 3 bytes.
  std::pair<uint32_t, uint32_t> Find(uint32_t pos) const {
    if (pos + kMinCopy > data_.size()) {
      return {0, 0};
    }
    const uint32_t limit = std::min<uint32_t>(kMaxCopy, static_cast<uint32_t>(data_.size()) - pos);
    uint32_t bestCount = 0;
    uint32_t bestOffset = 0;
    int64_t candidate = head_[Hash3(&data_[pos])];
    for (int steps = 0; candidate >= 0 && steps < kMaxChain; ++steps) {
      const uint32_t offset = pos - static_cast<uint32_t>(candidate);
      if (offset > kMaxOffset) {
        break;
      }
      uint32_t count = 0;
      // A match may run past `pos` into the bytes it describes: in "abcabcabc", position 3 matches
      // 6 bytes at offset 3. A decoder has to copy byte by byte.
      while (count < limit && data_[candidate + count] == data_[pos + count]) {
        ++count;
      }
      // On equal lengths the nearer candidate stays.
      if (count > bestCount) {
        bestCount = count;
        bestOffset = offset;
        if (count == limit) {
          break;
        }
      }
      candidate = prev_[candidate];
    }
    if (bestCount < kMinCopy) {
      return {0, 0};
    }
    return {bestCount, bestOffset};
  }

 private:
  std::span<const uint8_t> data_;
  std::array<int64_t, size_t{1} << kHashBits> head_{};
  std::vector<int64_t> prev_;
};

uint32_t RunLength(std::span<const uint8_t> data, uint32_t pos) {
  uint32_t end = pos + 1;
  while (end < data.size() && data[end] == data[pos]) {
    ++end;
  }
  return end - pos;
}

}  // namespace

std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> input, TEncodeStats* stats) {
  TEncodeStats counts;
  TBlockWriter writer;
  TMatchFinder finder(input);
  const uint32_t size = static_cast<uint32_t>(input.size());
  uint32_t pos = 0;
  while (pos < size) {
    uint32_t advance = 1;
    const uint32_t same = RunLength(input, pos);
    if (same >= kMinRun) {
      // Split long stretches so that no piece is left shorter than a run can be.
      uint32_t count = std::min(same, kMaxRun);
      // For 4115 equal bytes, a full run would leave 4; writing 4099 leaves 16, the shortest run.
      if (same > kMaxRun && same - kMaxRun < kMinRun) {
        count = same - kMinRun;
      }
      writer.Run(input[pos], count);
      ++counts.Runs;
      advance = count;
    } else {
      const auto [count, offset] = finder.Find(pos);
      if (count >= kMinCopy) {
        writer.Copy(offset, count);
        ++counts.Copies;
        counts.MaxOffset = std::max(counts.MaxOffset, offset);
        advance = count;
      } else {
        writer.Literal(input[pos]);
        ++counts.Literals;
      }
    }
    // Bytes inside a run or copy are entered too, so later matches can start in the middle of one.
    for (uint32_t k = 0; k < advance; ++k) {
      finder.Insert(pos + k);
    }
    pos += advance;
  }
  std::vector<uint8_t> block = writer.Finish();
  // Stored form takes one byte more than the input and wins ties. Empty input ends here as well,
  // as the flag byte alone.
  if (block.size() >= input.size() + 1) {
    block.assign(1, kStoredFlag);
    block.insert(block.end(), input.begin(), input.end());
    counts = TEncodeStats{};
    counts.Stored = true;
  }
  if (stats != nullptr) {
    *stats = counts;
  }
  return block;
}

}  // namespace tools
