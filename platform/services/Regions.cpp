/*
 * Keeps regions as banded rectangle lists, converts them to and from RGNDATA bytes, and puts
 * handle functions on top. FromRgnData keeps a list that is already in order and sends any other
 * through BandedUnion; the constructor computes the bounds either way. Handles are heap objects
 * made by ExtCreateRegion and CreateRectRgn, and DeleteObject must free each one at most once.
 */
#include "platform/services/Regions.h"

#include <cstring>

#include "platform/services/RegionsUnion.h"

namespace platform {

namespace {

int32_t ReadI32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(ReadI32(p));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
}

// Comparing neighbours is enough for a whole list, since each rectangle must lie right of or below
// the one before. After a rectangle from (0, 0) to (10, 5), one from (10, 0) to (20, 5) passes as
// the same band, while one with its top at 3 and another bottom fails, because 3 is less than 5.
bool InBandOrder(const TRect& previous, const TRect& current) {
  if (current.Top == previous.Top && current.Bottom == previous.Bottom) {
    return current.Left >= previous.Right;  // same band: left to right, not overlapping
  }
  return current.Top >= previous.Bottom;  // a later band starts below the previous one
}

}  // namespace

// Takes the list as given: callers must pass rectangles in banded order, as nothing here sorts or
// merges them.
TRegion::TRegion(std::vector<TRect> rects) : rects_(std::move(rects)) {
  for (const TRect& r : rects_) {
    bounds_ = Union(bounds_, r);
  }
}

bool TRegion::Contains(int x, int y) const {
  if (!bounds_.Contains(x, y)) {
    return false;
  }
  for (const TRect& r : rects_) {
    if (r.Contains(x, y)) {
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> TRegion::ToRgnData() const {
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + rects_.size() * 16);
  Put32(out, kHeaderSize);
  Put32(out, 1);
  Put32(out, static_cast<uint32_t>(rects_.size()));
  Put32(out, static_cast<uint32_t>(rects_.size() * 16));
  for (int32_t v : {bounds_.Left, bounds_.Top, bounds_.Right, bounds_.Bottom}) {
    Put32(out, static_cast<uint32_t>(v));
  }
  for (const TRect& r : rects_) {
    for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
      Put32(out, static_cast<uint32_t>(v));
    }
  }
  return out;
}

std::optional<TRegion> TRegion::FromRgnData(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) {
    return std::nullopt;
  }
  const uint8_t* p = bytes.data();
  uint32_t size = ReadU32(p);
  uint32_t type = ReadU32(p + 4);
  uint32_t count = ReadU32(p + 8);
  uint32_t listSize = ReadU32(p + 12);
  uint64_t available = bytes.size() - kHeaderSize;
  // Widened to 64 bits because the count comes from the data: 0x10000000 * 16 would wrap to 0 in
  // 32 bits and pass the size test.
  uint64_t needed = static_cast<uint64_t>(count) * 16;
  if (size != kHeaderSize || type != 1 || count == 0 || count > kMaxRects || needed > available) {
    return std::nullopt;
  }
  if (listSize != 0 && (listSize < needed || listSize > available)) {
    return std::nullopt;
  }
  std::vector<TRect> rects;
  rects.reserve(count);
  bool banded = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* q = p + kHeaderSize + static_cast<size_t>(i) * 16;
    TRect r{ReadI32(q), ReadI32(q + 4), ReadI32(q + 8), ReadI32(q + 12)};
    if (r.IsEmpty()) {
      continue;  // it covers nothing
    }
    // Once one pair is out of order the flag stays false. Skipped rectangles take no part, so an
    // empty one between two others cannot spoil the order.
    banded = banded && (rects.empty() || InBandOrder(rects.back(), r));
    rects.push_back(r);
  }
  if (rects.empty()) {
    return std::nullopt;  // a window of that shape could not be seen
  }
  if (banded) {
    return TRegion(std::move(rects));
  }
  // Both limits bound the work and the output that a small but heavily overlapping list could
  // cause.
  std::optional<std::vector<TRect>> bands = BandedUnion(rects, kMaxRects, kMaxBandingSteps);
  if (!bands) {
    return std::nullopt;
  }
  return TRegion(std::move(*bands));
}

HRGN ExtCreateRegion(const void* transform, uint32_t count, const uint8_t* data) {
  if (transform != nullptr || data == nullptr) {
    return nullptr;
  }
  std::optional<TRegion> region = TRegion::FromRgnData(std::span<const uint8_t>(data, count));
  return region ? new TRegion(std::move(*region)) : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  TRect r{left, top, right, bottom};
  // An empty or inverted rectangle still gives a handle, to a region without rectangles, whereas
  // FromRgnData refuses such data.
  return new TRegion(r.IsEmpty() ? std::vector<TRect>{} : std::vector<TRect>{r});
}

uint32_t GetRegionData(HRGN region, uint32_t count, uint8_t* data) {
  if (region == nullptr) {
    return 0;
  }
  std::vector<uint8_t> bytes = region->ToRgnData();
  auto needed = static_cast<uint32_t>(bytes.size());
  // Callers can ask for the size first and then call again with a buffer; a region of one
  // rectangle needs 32 + 16 = 48 bytes.
  if (count == 0 || data == nullptr) {
    return needed;
  }
  if (count < needed) {
    return 0;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  return needed;
}

bool DeleteObject(HRGN region) {
  if (region == nullptr) {
    return false;
  }
  delete region;
  return true;
}

}  // namespace platform
