#pragma once

// The program's windows as the screen shows them: their masks, and how many of their pixels
// differ from their pictures.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/Types.h"
#include "tests/support/Screenshot.h"

namespace e2e {

// A window's mask from its stored Mask2 value: the rectangles after the 4-byte count and the
// 32-byte header.
struct Mask {
  std::vector<platform::TRect> Rects;
  bool Contains(int x, int y) const;
};

Mask ReadMask(std::span<const uint8_t> mask2);

// The number of on-screen pixels of the window at (left, top) that differ from its picture,
// inside its mask and inside `area` (client coordinates; empty: all of it). At a display scale
// each pixel of the picture is a scale x scale block of the screen, every one of them checked.
int PictureMismatches(const test_support::Screenshot& shot, std::span<const uint8_t> picture,
                      std::span<const uint8_t> mask2, int left, int top, platform::TRect area = {},
                      int scale = 1);

}  // namespace e2e
