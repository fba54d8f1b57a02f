#include "tests/skin/SkinFixtures.h"

#include <algorithm>

namespace skin::test {

using platform::TColor;
using platform::TRect;

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

}  // namespace

std::vector<uint8_t> MakeBmp8(int width, int height, const std::vector<TColor>& palette,
                              const std::function<uint8_t(int x, int y)>& index) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t dataOffset = 14 + 40 + 256 * 4;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, dataOffset + imageBytes);
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 256);
  Put32(out, 0);
  for (size_t i = 0; i < 256; ++i) {
    const TColor c = i < palette.size() ? palette[i] : platform::clBlack;
    out.push_back(platform::GetBValue(c));
    out.push_back(platform::GetGValue(c));
    out.push_back(platform::GetRValue(c));
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      out.push_back(index(x, y));
    }
    out.insert(out.end(), rowBytes - static_cast<uint32_t>(width), 0);
  }
  return out;
}

std::vector<uint8_t> MakeStrip(int width, int height, int count) {
  const std::vector<TColor> palette{kKey, kLookColor[0], kLookColor[1], kLookColor[2],
                                    kLookColor[3]};
  return MakeBmp8(width * count, height, palette, [width, height](int x, int y) {
    return static_cast<uint8_t>(y == height - 1 ? 0 : 1 + x / width);
  });
}

std::vector<uint8_t> MakePlain(int width, int height, TColor color) {
  return MakeBmp8(width, height, {color}, [](int, int) { return uint8_t{0}; });
}

std::vector<uint8_t> MakeRgnData(const std::vector<TRect>& rects) {
  TRect bound;
  for (const TRect& r : rects) {
    bound = platform::Union(bound, r);
  }
  std::vector<uint8_t> out;
  Put32(out, 32);
  Put32(out, 1);
  Put32(out, static_cast<uint32_t>(rects.size()));
  Put32(out, static_cast<uint32_t>(rects.size() * 16));
  for (int v : {bound.Left, bound.Top, bound.Right, bound.Bottom}) {
    Put32(out, static_cast<uint32_t>(v));
  }
  for (const TRect& r : rects) {
    for (int v : {r.Left, r.Top, r.Right, r.Bottom}) {
      Put32(out, static_cast<uint32_t>(v));
    }
  }
  return out;
}

std::vector<uint8_t> MakeMaskValue(std::span<const uint8_t> regionData) {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(regionData.size()));
  out.insert(out.end(), regionData.begin(), regionData.end());
  return out;
}

}  // namespace skin::test
