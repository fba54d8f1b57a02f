#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/services/WindowSystem.h"

namespace platform {

// Reads icon file bytes (the .ico layout: a directory of images, each a device-independent
// bitmap of twice its height, the colour rows and then a 1-bit mask) and returns its largest
// image as RGBA: the colours of the image, opaque where the mask bit is 0 and fully
// transparent where it is 1. Images of 1, 4 or 8 bits per pixel with a palette, or 24 or 32
// without (a 32-bit image's own alpha is not read), uncompressed. Returns nothing for
// anything else: images stored as PNG, a directory or image that is cut short or points
// outside the bytes, sizes that disagree, or a side above 256.
std::optional<IconImage> ReadIconFile(std::span<const uint8_t> bytes);

}  // namespace platform
