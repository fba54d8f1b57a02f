#include <cstddef>
#include <cstdint>

#include "platform/Regions.h"

// Region data from anywhere: it either makes a region that writes back to a valid RGNDATA,
// or none; it never reads outside the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto region = platform::TRegion::FromRgnData(std::span<const uint8_t>(data, size));
  if (region) {
    std::vector<uint8_t> bytes = region->ToRgnData();
    if (!platform::TRegion::FromRgnData(bytes)) {
      __builtin_trap();
    }
    for (const platform::TRect& r : region->Rects()) {
      (void)region->Contains(r.Left, r.Top);
    }
  }
  return 0;
}
