#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Decoder of blocks in the LZRW1-KH format: a flag byte (0x80 stored, anything else
// compressed), then groups of up to 16 items, each group led by a big-endian 16-bit control
// word whose bits, most significant first, tell literals (0) from copies and runs (1).
namespace assets {

// How a decode ended. Only bsComplete means the output is the block's whole content.
enum class TBlockStatus : uint8_t {
  bsComplete,         // the block ended exactly after a complete item
  bsCutOff,           // an item (or a control word) runs past the end of the block
  bsCopyBeforeStart,  // a copy reaches back before the first byte of the output
  bsRoomFull,         // the content does not fit the room
};

struct TDecodeResult {
  // Bytes written to the room. For a damaged block, the bytes of the items before the damaged
  // one: they are valid output, but not the block's whole content.
  uint32_t Count = 0;
  TBlockStatus Status = TBlockStatus::bsComplete;

  bool Complete() const { return Status == TBlockStatus::bsComplete; }
};

// Decodes the SourceSize bytes at Source into the room of DestCapacity bytes at Dest.
// Reads nothing at or past Source + SourceSize and writes nothing at or past
// Dest + DestCapacity; a damaged item is not written at all. Holds no state between calls.
// An empty block (SourceSize 0), and a compressed one shorter than its first control word,
// are cut off.
TDecodeResult DecompressBlock(const uint8_t* Source, uint8_t* Dest, uint32_t SourceSize,
                              uint32_t DestCapacity);

// The unit's one exception: its table could not be allocated at start-up.
class ELzrw1KHCompressor : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr size_t HashTableSize = 8192;

using TTableAllocator = void* (*)(size_t size);

// Start-up step of the unit, run once before any window is created: allocates the
// compressor's 8192-byte hash table (the decoder never uses it) and arranges for
// FinalizeLzrw1KH to run at program exit. Throws ELzrw1KHCompressor with the message
// "LZRW1KH : no memory for HASH table" when the allocation fails; the table stays null.
// `allocate` (std::malloc when null) must return memory that std::free releases. Calling it
// again while the table exists does nothing.
void InitializeLzrw1KH(TTableAllocator allocate = nullptr);

// Exit step: frees the table if there is one. Safe to call more than once.
void FinalizeLzrw1KH();

// The table, or null until start-up has allocated it.
const void* HashTable();

}  // namespace assets
