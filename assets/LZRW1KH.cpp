/*
 * Decodes one block in a single forward pass and looks after a separate table that decoding never
 * touches. DecompressBlock picks a plain copy or the group loop from the first byte, and both
 * weigh the input and the room that are left before they write. InitializeLzrw1KH and
 * FinalizeLzrw1KH share the table pointer, which is null whenever there is no table.
 */
#include "assets/LZRW1KH.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace assets {

namespace {

constexpr uint8_t kStoredFlag = 0x80;

void* hashTable = nullptr;
// Stays true after the table is freed, so a later start-up does not register the exit step twice.
bool exitStepRegistered = false;

TDecodeResult Stop(uint32_t count, TBlockStatus status) {
  return TDecodeResult{count, status};
}

TDecodeResult DecodeStored(const uint8_t* source, uint8_t* dest, uint32_t sourceSize,
                           uint32_t destCapacity) {
  // Relies on DecompressBlock having turned away size 0, which would wrap around here.
  const uint32_t length = sourceSize - 1;
  if (length > destCapacity) {
    return Stop(0, TBlockStatus::bsRoomFull);
  }
  if (length > 0) {
    std::memcpy(dest, source + 1, length);
  }
  return Stop(length, TBlockStatus::bsComplete);
}

TDecodeResult DecodeCompressed(const uint8_t* source, uint8_t* dest, uint32_t sourceSize,
                               uint32_t destCapacity) {
  if (sourceSize < 3) {
    return Stop(0, TBlockStatus::bsCutOff);
  }
  // Byte 0 is the flag and bytes 1 and 2 the first control word. A block of exactly 3 bytes skips
  // the loop and is complete with no output.
  uint32_t in = 3;
  uint32_t out = 0;
  uint32_t control = (uint32_t{source[1]} << 8) | source[2];
  int bitsLeft = 16;
  // The end of the input ends the block, so control bits left over in the last group are ignored.
  while (in < sourceSize) {
    if (bitsLeft == 0) {
      if (sourceSize - in < 2) {
        return Stop(out, TBlockStatus::bsCutOff);
      }
      control = (uint32_t{source[in]} << 8) | source[in + 1];
      bitsLeft = 16;
      in += 2;
      // A control word with no item behind it leaves the block one item short.
      if (in == sourceSize) {
        return Stop(out, TBlockStatus::bsCutOff);
      }
    }
    const uint32_t avail = sourceSize - in;
    const uint32_t room = destCapacity - out;
    if ((control & 0x8000u) == 0) {
      // Literals, the common case in sound: all those in a row in this group in one move.
      const uint32_t literals = std::min<uint32_t>(std::countl_zero(static_cast<uint16_t>(control)),
                                                   static_cast<uint32_t>(bitsLeft));
      // The shifts below bring in zeros that look like literals, hence the cap at bitsLeft.
      // Control 0x1000 with 16 bits left gives 3 literals, then control 0x8000 and 13 bits left.
      const uint32_t n = std::min({literals, avail, room});
      // There is at least one literal and one input byte here, so zero can only mean no room.
      if (n == 0) {
        return Stop(out, TBlockStatus::bsRoomFull);
      }
      std::memcpy(dest + out, source + in, n);
      in += n;
      out += n;
      control = (control << n) & 0xFFFFu;
      bitsLeft -= static_cast<int>(n);
      continue;
    }
    // A copy or a run.
    if (avail < 2) {
      return Stop(out, TBlockStatus::bsCutOff);
    }
    const uint32_t b0 = source[in];
    const uint32_t b1 = source[in + 1];
    // Twelve bits of distance, counted back from the write position: bytes 0x01 0x25 give offset
    // 18, and the low 4 bits give a count of 5 + 3 = 8.
    const uint32_t offset = (b0 << 4) | (b1 >> 4);
    if (offset == 0) {
      if (avail < 4) {
        return Stop(out, TBlockStatus::bsCutOff);
      }
      // With offset 0 the high half of b1 is zero, so the count runs from 16 to 4111; b1 = 0x01
      // followed by 0x02 gives 258 + 16 = 274.
      const uint32_t count = ((b1 << 8) | source[in + 2]) + 16;
      if (room < count) {
        return Stop(out, TBlockStatus::bsRoomFull);
      }
      std::memset(dest + out, source[in + 3], count);
      in += 4;
      out += count;
    } else {
      const uint32_t count = (b1 & 0x0Fu) + 3;
      // An offset equal to out is valid: it starts at the first output byte.
      if (offset > out) {
        return Stop(out, TBlockStatus::bsCopyBeforeStart);
      }
      if (room < count) {
        return Stop(out, TBlockStatus::bsRoomFull);
      }
      const uint8_t* from = dest + out - offset;
      uint8_t* to = dest + out;
      // memcpy needs ranges that do not overlap. Offset 1 with count 5 takes the loop and repeats
      // the last byte five times.
      if (offset >= count) {
        std::memcpy(to, from, count);
      } else {
        // Front to back, one byte at a time: an overlapping copy repeats its last offset bytes.
        for (uint32_t k = 0; k < count; ++k) {
          to[k] = from[k];
        }
      }
      in += 2;
      out += count;
    }
    control = (control << 1) & 0xFFFFu;
    --bitsLeft;
  }
  return Stop(out, TBlockStatus::bsComplete);
}

}  // namespace

TDecodeResult DecompressBlock(const uint8_t* Source, uint8_t* Dest, uint32_t SourceSize,
                              uint32_t DestCapacity) {
  // Must come before Source[0] is read.
  if (SourceSize == 0) {
    return Stop(0, TBlockStatus::bsCutOff);
  }
  if (Source[0] == kStoredFlag) {
    return DecodeStored(Source, Dest, SourceSize, DestCapacity);
  }
  return DecodeCompressed(Source, Dest, SourceSize, DestCapacity);
}

void InitializeLzrw1KH(TTableAllocator allocate) {
  if (hashTable != nullptr) {
    return;
  }
  void* table = allocate != nullptr ? allocate(HashTableSize) : std::malloc(HashTableSize);
  if (table == nullptr) {
    throw ELzrw1KHCompressor("LZRW1KH : no memory for HASH table");
  }
  hashTable = table;
  if (!exitStepRegistered) {
    exitStepRegistered = true;
    std::atexit(FinalizeLzrw1KH);
  }
}

void FinalizeLzrw1KH() {
  // Freeing null does nothing, and clearing the pointer lets a repeated call pass and a later
  // start-up allocate again.
  std::free(hashTable);
  hashTable = nullptr;
}

const void* HashTable() {
  return hashTable;
}

}  // namespace assets
