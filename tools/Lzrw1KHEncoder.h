#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Encoder of the LZRW1-KH block format, for making the built-in intro. The program itself
// only decodes.
namespace tools {

struct TEncodeStats {
  uint32_t Literals = 0;
  uint32_t Copies = 0;
  uint32_t Runs = 0;
  uint32_t MaxOffset = 0;
  bool Stored = false;
};

// Encodes `input` as one block: compressed (flag 0x40) with literals, copies (offsets 1 to
// 4095, counts 3 to 18) and runs (counts 16 to 4111), or stored (flag 0x80) when compressing
// does not make the block smaller. Inputs must stay below 4 GiB.
std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> input, TEncodeStats* stats = nullptr);

}  // namespace tools
