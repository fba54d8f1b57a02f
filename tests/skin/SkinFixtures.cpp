/*
 * Builds the test pictures as 8-bit bitmaps, with pixels that index a small palette.
 */
#include "tests/skin/SkinFixtures.h"

namespace skin::test {

using platform::TColor;

std::vector<uint8_t> MakeStrip(int width, int height, int count) {
  const std::vector<TColor> palette{kKey, kLookColor[0], kLookColor[1], kLookColor[2],
                                    kLookColor[3]};
  return MakeBmp8(width * count, height, palette, [width, height](int x, int y) {
    // Entry 0 is the key, so image n uses entry n + 1: at width 8, x = 17 gives 3, kLookColor[2].
    return static_cast<uint8_t>(y == height - 1 ? 0 : 1 + x / width);
  });
}

std::vector<uint8_t> MakePlain(int width, int height, TColor color) {
  return MakeBmp8(width, height, {color}, [](int, int) { return uint8_t{0}; });
}

}  // namespace skin::test
