#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/services/Regions.h"

namespace {

int32_t At(const uint8_t* data, size_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(data[offset]) |
                              (static_cast<uint32_t>(data[offset + 1]) << 8) |
                              (static_cast<uint32_t>(data[offset + 2]) << 16) |
                              (static_cast<uint32_t>(data[offset + 3]) << 24));
}

bool InAny(const std::vector<platform::TRect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const platform::TRect& r) { return r.Contains(x, y); });
}

}  // namespace

// Region data from anywhere: it either makes a region that writes back to a valid RGNDATA,
// or none; it never reads outside the bytes. A region made covers the union of the data's
// rectangles: their corners lie in it, and its own corners lie in one of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto region = platform::TRegion::FromRgnData(std::span<const uint8_t>(data, size));
  if (!region) {
    return 0;
  }
  std::vector<uint8_t> bytes = region->ToRgnData();
  auto again = platform::TRegion::FromRgnData(bytes);
  if (!again || again->Rects() != region->Rects() || region->IsEmpty()) {
    __builtin_trap();  // what is written is banded and reads back the same
  }
  // The region was made, so the header holds nCount rectangles.
  const auto count = static_cast<size_t>(static_cast<uint32_t>(At(data, 8)));
  std::vector<platform::TRect> given;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = platform::TRegion::kHeaderSize + 16 * i;
    platform::TRect r{At(data, at), At(data, at + 4), At(data, at + 8), At(data, at + 12)};
    if (!r.IsEmpty()) {
      given.push_back(r);
    }
  }
  for (const platform::TRect& r : given) {
    if (!region->Contains(r.Left, r.Top) || !region->Contains(r.Right - 1, r.Bottom - 1)) {
      __builtin_trap();
    }
  }
  for (const platform::TRect& r : region->Rects()) {
    if (!InAny(given, r.Left, r.Top) || !InAny(given, r.Right - 1, r.Bottom - 1)) {
      __builtin_trap();
    }
  }
  return 0;
}
