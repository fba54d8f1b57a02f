#pragma once

#include <vector>

#include "platform/services/FontEngine.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

// What a backend needs to show the program's pixels n times larger (n >= 1, see DisplayScale).

// `area` of `source` (clipped to it) as an image `scale` times as wide and high, each pixel an
// exact scale x scale block. With `sharpText`, the lines of text that still stand in `source`
// (its TextRuns) are drawn again through it at `scale` times their size over what lay beneath
// them, so text stays sharp rather than enlarged.
PixelBuffer ScaledArea(const PixelBuffer& source, const TRect& area, int scale,
                       FontEngine* sharpText);

// A rectangle of the program's pixels in display pixels, and a display coordinate in the
// program's pixels (rounded towards minus infinity, so a point left of a window stays left).
TRect ScaledRect(const TRect& r, int scale);
std::vector<TRect> ScaledRects(const std::vector<TRect>& rects, int scale);
int UnscaledCoordinate(int value, int scale);

}  // namespace platform
