#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/components/Graphics.h"
#include "platform/services/Types.h"

namespace skin::test {

// Bytes of an 8-bit palettised BMP (40-byte header, 256 palette entries, bottom-up rows),
// the format of the program's artwork. `index` gives each pixel's palette entry.
std::vector<uint8_t> MakeBmp8(int width, int height, const std::vector<platform::TColor>& palette,
                              const std::function<uint8_t(int x, int y)>& index);

// The colours of the test strip: one per look's image, and the key colour of every image.
constexpr platform::TColor kKey = platform::RGB(255, 255, 0);
constexpr platform::TColor kLookColor[4] = {
    platform::RGB(200, 0, 0),   // vsUp
    platform::RGB(90, 90, 90),  // vsDisabled
    platform::RGB(0, 0, 200),   // vsDown
    platform::RGB(0, 160, 0),   // vsHot
};
constexpr platform::TColor kSurface = platform::RGB(120, 40, 160);

// A strip of `count` images of width x height side by side: image n is filled with
// kLookColor[n] except its bottom row, which is kKey (so every image's bottom-left pixel, and
// the strip's, is the key colour).
std::vector<uint8_t> MakeStrip(int width, int height, int count = 4);

// A picture filled with one colour.
std::vector<uint8_t> MakePlain(int width, int height, platform::TColor color);

// RGNDATA bytes for a list of rectangles (rcBound computed), and a stored `Mask2` value: the
// count as 4 little-endian bytes, then the region data.
std::vector<uint8_t> MakeRgnData(const std::vector<platform::TRect>& rects);
std::vector<uint8_t> MakeMaskValue(std::span<const uint8_t> regionData);

}  // namespace skin::test
