#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/Types.h"

// Region data (RGNDATA: a 32-byte header, then one 16-byte rectangle after another) and the
// `Mask2` value a skinned surface stores it in (the data's size as 4 bytes, then the data).
namespace test_support {

// RGNDATA bytes for the rectangles in the order given, their bound in rcBound.
std::vector<uint8_t> MakeRgnData(const std::vector<platform::TRect>& rects);
// A stored `Mask2` value for region data.
std::vector<uint8_t> MakeMaskValue(std::span<const uint8_t> regionData);
// The rectangles of a `Mask2` value as its header counts them; none when the value is too
// short for its header or its rectangles.
std::vector<platform::TRect> MaskRects(std::span<const uint8_t> mask2);

}  // namespace test_support
