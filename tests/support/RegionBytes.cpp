/*
 * Builds region data and mask values as raw bytes for tests and reads the rectangles back out.
 * MakeRgnData's output goes into MakeMaskValue, which puts its size in front, and MaskRects undoes
 * both steps. Numbers are appended one 32-bit field at a time, so the layout does not depend on
 * how TRect lies in memory.
 */
#include "tests/support/RegionBytes.h"

#include "tests/support/LittleEndian.h"

namespace test_support {

using platform::TRect;

namespace {
constexpr size_t kHeaderSize = 32;
constexpr size_t kRectSize = 16;
}  // namespace

std::vector<uint8_t> MakeRgnData(const std::vector<TRect>& rects) {
  TRect bound;
  for (const TRect& r : rects) {
    bound = platform::Union(bound, r);
  }
  std::vector<uint8_t> out;
  Append32(out, kHeaderSize);
  Append32(out, 1);
  Append32(out, static_cast<uint32_t>(rects.size()));
  Append32(out, static_cast<uint32_t>(rects.size() * kRectSize));
  for (int v : {bound.Left, bound.Top, bound.Right, bound.Bottom}) {
    Append32(out, static_cast<uint32_t>(v));
  }
  for (const TRect& r : rects) {
    for (int v : {r.Left, r.Top, r.Right, r.Bottom}) {
      Append32(out, static_cast<uint32_t>(v));
    }
  }
  return out;
}

std::vector<uint8_t> MakeMaskValue(std::span<const uint8_t> regionData) {
  std::vector<uint8_t> out;
  // One allocation for the whole value (also keeps gcc 12's overflow check from misfiring).
  out.reserve(4 + regionData.size());
  Append32(out, static_cast<uint32_t>(regionData.size()));
  out.insert(out.end(), regionData.begin(), regionData.end());
  return out;
}

std::vector<TRect> MaskRects(std::span<const uint8_t> mask2) {
  std::vector<TRect> rects;
  if (mask2.size() < 4 + kHeaderSize) {
    return rects;
  }
  const std::span<const uint8_t> data = mask2.subspan(4);
  const size_t count = Le32(data, 8);
  // Dividing the room instead of multiplying the count keeps a huge count from overflowing where
  // size_t has 32 bits. With two rectangles cut by one byte, (63 - 32) / 16 gives 1, which is
  // below 2, so nothing is read.
  if (count > (data.size() - kHeaderSize) / kRectSize) {
    return rects;
  }
  auto field = [&](size_t at) { return static_cast<int32_t>(Le32(data, at)); };
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + i * kRectSize;
    rects.push_back({field(at), field(at + 4), field(at + 8), field(at + 12)});
  }
  return rects;
}

}  // namespace test_support
