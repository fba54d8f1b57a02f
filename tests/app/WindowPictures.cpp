/*
 * Counts how far a window in a screenshot departs from its stored picture, looking only at pixels
 * inside the window's mask.
 */
#include "tests/app/WindowPictures.h"

#include "platform/components/Graphics.h"
#include "tests/support/RegionBytes.h"

namespace e2e {

using test_support::Screenshot;

bool Mask::Contains(int x, int y) const {
  for (const platform::TRect& r : Rects) {
    if (r.Contains(x, y)) {
      return true;
    }
  }
  // With no rectangles no point is inside, so PictureMismatches compares nothing and returns 0.
  return false;
}

Mask ReadMask(std::span<const uint8_t> mask2) {
  return {test_support::MaskRects(mask2)};
}

int PictureMismatches(const Screenshot& shot, std::span<const uint8_t> picture,
                      std::span<const uint8_t> mask2, int left, int top, platform::TRect area,
                      int scale) {
  platform::TBitmap bitmap;
  if (!bitmap.LoadFromBytes(picture)) {
    // Negative, so a picture that fails to load cannot pass for a perfect match of 0.
    return -1;
  }
  Mask mask = ReadMask(mask2);
  int mismatches = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (!mask.Contains(x, y) || (!area.IsEmpty() && !area.Contains(x, y))) {
        continue;
      }
      auto expected = static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(x, y)));
      // With left 10 and scale 2, picture column 3 covers screen columns 26 and 27; whatever lies
      // past the shot's right or bottom edge is not counted.
      for (int sy = (top + y) * scale; sy < (top + y + 1) * scale && sy < shot.Height; ++sy) {
        for (int sx = (left + x) * scale; sx < (left + x + 1) * scale && sx < shot.Width; ++sx) {
          if (shot.At(sx, sy) != expected) {
            ++mismatches;
          }
        }
      }
    }
  }
  return mismatches;
}

}  // namespace e2e
