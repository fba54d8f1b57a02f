#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/services/Types.h"

namespace platform {

// A region: a list of rectangles in banded order (top to bottom, and within a band of equal
// top and bottom left to right, not overlapping).
class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(std::vector<TRect> rects);

  const std::vector<TRect>& Rects() const { return rects_; }
  TRect BoundsRect() const { return bounds_; }
  bool IsEmpty() const { return rects_.empty(); }
  bool Contains(int x, int y) const;

  // The RGNDATA bytes: a 32-byte header (dwSize 32, iType 1, nCount, nRgnSize = 16 * nCount,
  // rcBound), then nCount rectangles of four little-endian int32 (left, top, right, bottom).
  std::vector<uint8_t> ToRgnData() const;

  // Reads RGNDATA bytes. Empty and inverted rectangles are skipped. Rectangles in banded order
  // are kept as they are; others, in any order and overlapping or not, make their union in
  // banded order. No region when: fewer than 32 bytes; dwSize not 32; iType not 1; nCount 0
  // or above kMaxRects; nCount * 16 beyond the data; nRgnSize neither 0 nor at least
  // nCount * 16, or beyond the data; no rectangle that covers anything; a union that needs
  // more than kMaxRects rectangles or kMaxBandingSteps steps to band. rcBound is not trusted:
  // the bounds are computed from the rectangles.
  static std::optional<TRegion> FromRgnData(std::span<const uint8_t> bytes);

  static constexpr uint32_t kMaxRects = 1u << 20;
  static constexpr uint64_t kMaxBandingSteps = uint64_t{1} << 26;
  static constexpr uint32_t kHeaderSize = 32;

 private:
  std::vector<TRect> rects_;
  TRect bounds_;
};

// Region handles, as the windowing system gives them out: null names no region.
using HRGN = TRegion*;

// A region from RGNDATA bytes (`count` of them at `data`); `transform` must be null (none
// is supported). Returns null when the data is not a valid region.
HRGN ExtCreateRegion(const void* transform, uint32_t count, const uint8_t* data);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The region-data query: with `count` 0 or no buffer, returns the byte count needed;
// otherwise fills `data` and returns the byte count, or 0 when `count` is too small.
uint32_t GetRegionData(HRGN region, uint32_t count, uint8_t* data);
// Frees a region that nobody else owns. Returns false for null.
bool DeleteObject(HRGN region);

}  // namespace platform
