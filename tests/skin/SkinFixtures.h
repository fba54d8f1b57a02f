#pragma once

#include <cstdint>
#include <vector>

#include "platform/components/Graphics.h"
#include "tests/support/Bmp8.h"
#include "tests/support/RegionBytes.h"

namespace skin::test {

// Pictures in the format of the program's artwork, and shapes as surfaces store them.
using test_support::MakeBmp8;
using test_support::MakeMaskValue;
using test_support::MakeRgnData;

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

}  // namespace skin::test
