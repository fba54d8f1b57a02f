// Decodes arbitrary blocks into rooms of arbitrary size. Both the block and the room are exactly
// sized heap buffers, so the address sanitizer stops any read past the block or write past the
// room. The same bytes also go through the encoder, which must round-trip them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/LZRW1KH.h"
#include "tools/Lzrw1KHEncoder.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  // The first two bytes give the room's size, the rest is the block.
  const uint32_t capacity = (uint32_t{data[0]} << 8) | data[1];
  const uint32_t blockSize = static_cast<uint32_t>(size - 2);
  std::unique_ptr<uint8_t[]> block(new uint8_t[blockSize == 0 ? 1 : blockSize]);
  std::memcpy(block.get(), data + 2, blockSize);
  std::unique_ptr<uint8_t[]> room(new uint8_t[capacity == 0 ? 1 : capacity]);

  const assets::TDecodeResult result =
      assets::DecompressBlock(block.get(), room.get(), blockSize, capacity);
  Check(result.Count <= capacity);
  if (result.Complete() && blockSize > 0 && block[0] == 0x80) {
    Check(result.Count == blockSize - 1);
    Check(std::memcmp(room.get(), block.get() + 1, result.Count) == 0);
  }

  const std::vector<uint8_t> input(data + 2, data + size);
  const std::vector<uint8_t> encoded = tools::EncodeBlock(input);
  Check(encoded.size() <= input.size() + 1);
  std::vector<uint8_t> decoded(input.size());
  const assets::TDecodeResult back =
      assets::DecompressBlock(encoded.data(), decoded.data(), static_cast<uint32_t>(encoded.size()),
                              static_cast<uint32_t>(decoded.size()));
  Check(back.Complete() && back.Count == input.size() && decoded == input);
  return 0;
}
