// Feeds arbitrary bytes to a surface as its stored `Mask2` value: whatever they are, reading
// must neither crash nor read outside them, and a value that makes a region must be written
// back as a value that reads to the same rectangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/services/Regions.h"
#include "skin/CoolForm.h"

namespace {

std::vector<platform::TRect> RectsOf(const skin::TCoolForm& surface) {
  const platform::HRGN region = surface.Mask()->Region;
  return region == nullptr ? std::vector<platform::TRect>{} : region->Rects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  skin::TCoolForm first(nullptr);
  platform::ReadBinaryProperty(first, "Mask2", std::span<const uint8_t>(data, size));
  const std::vector<uint8_t> written = platform::WriteBinaryProperty(first, "Mask2");
  if (written.size() < 4) {
    std::abort();  // always written, also without a region
  }
  skin::TCoolForm second(nullptr);
  platform::ReadBinaryProperty(second, "Mask2", written);
  if (RectsOf(first) != RectsOf(second)) {
    std::abort();
  }
  return 0;
}
