#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/services/PixelBuffer.h"

namespace platform {

struct DecodedBmp {
  PixelBuffer Pixels;            // 0x00BBGGRR
  std::vector<int32_t> Palette;  // plain colours; empty without a palette
  bool Monochrome = false;       // one bit per pixel
};

// Reads BMP file bytes: BITMAPCOREHEADER or BITMAPINFOHEADER (and its longer versions), 1, 4
// or 8 bits per pixel with a palette, 24 or 32 without, uncompressed, bottom-up or top-down.
// Returns nothing for anything else, for data that is cut short or inconsistent (a palette or
// rows beyond the data, a pixel index beyond the palette), and for images above kMaxPixels.
std::optional<DecodedBmp> DecodeBmp(std::span<const uint8_t> bytes);

// What DecodeBmp would give, but without the pixels: it accepts exactly the bytes DecodeBmp
// accepts, so the pixels can be decoded later, when they are needed.
struct BmpInfo {
  int Width = 0;
  int Height = 0;
  std::vector<int32_t> Palette;
  bool Monochrome = false;
};
std::optional<BmpInfo> InspectBmp(std::span<const uint8_t> bytes);

// The pixels of `area` (in picture coordinates, clipped to the picture) decoded from BMP
// bytes, without decoding the rest: for bytes DecodeBmp accepts, that part of its picture.
// Only the indexes inside the area are looked at, so bytes that DecodeBmp rejects for an index
// beyond the palette elsewhere still give the area's pixels. Nothing for bytes whose header or
// palette do not parse or whose rows are cut short, an area outside the picture, or an area
// holding an index beyond the palette.
std::optional<PixelBuffer> DecodeBmpArea(std::span<const uint8_t> bytes, const TRect& area);

// One pixel's colour (0x00BBGGRR) read straight from BMP bytes, without decoding the rest;
// nothing where DecodeBmpArea gives nothing for that pixel.
std::optional<uint32_t> ReadBmpPixel(std::span<const uint8_t> bytes, int x, int y);

// BMP file bytes: 8 bits per pixel when `palette` (at most 256 entries) holds every pixel's
// colour, else 24 bits per pixel.
std::vector<uint8_t> EncodeBmp(const PixelBuffer& pixels, const std::vector<int32_t>& palette);

constexpr int64_t kMaxBmpPixels = 64LL * 1024 * 1024;
constexpr int32_t kMaxBmpSide = 32768;

}  // namespace platform
