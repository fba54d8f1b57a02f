#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/services/Types.h"

namespace platform {

// The union of `rects` (none of them empty, in any order, overlapping or not) as rectangles in
// banded order: a band wherever the set of covered columns changes, the spans of a band merged
// and left to right, neighbouring bands with the same spans joined. Nothing when the union needs
// more than `maxRects` rectangles, or when banding it would take more than `maxSteps` steps (a
// step is one rectangle looked at in one band): such input is refused rather than worked on
// without end.
std::optional<std::vector<TRect>> BandedUnion(std::span<const TRect> rects, size_t maxRects,
                                              uint64_t maxSteps);

}  // namespace platform
