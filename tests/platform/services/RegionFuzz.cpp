#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/services/Regions.h"
#include "tests/support/LittleEndian.h"

namespace {

int32_t At(std::span<const uint8_t> data, size_t offset) {
  return static_cast<int32_t>(test_support::Le32(data, offset));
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
  const std::span<const uint8_t> input(data, size);
  auto region = platform::TRegion::FromRgnData(input);
  if (!region) {
    return 0;
  }
  std::vector<uint8_t> bytes = region->ToRgnData();
  auto again = platform::TRegion::FromRgnData(bytes);
  if (!again || again->Rects() != region->Rects() || region->IsEmpty()) {
    __builtin_trap();  // what is written is banded and reads back the same
  }
  // The region was made, so the header holds nCount rectangles.
  const auto count = static_cast<size_t>(static_cast<uint32_t>(At(input, 8)));
  std::vector<platform::TRect> given;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = platform::TRegion::kHeaderSize + 16 * i;
    platform::TRect r{At(input, at), At(input, at + 4), At(input, at + 8), At(input, at + 12)};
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
