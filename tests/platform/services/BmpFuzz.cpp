// Feeds arbitrary bytes to the BMP reader. Whatever they are it must not read outside them,
// and its four ways in must agree: checking accepts exactly what whole decoding accepts, with
// the same size and palette; an area decoded alone is that part of the whole picture; a single
// pixel is the whole picture's pixel. A decoded picture encodes to bytes that decode to the
// same pixels and encode again to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "platform/services/BmpCodec.h"

namespace {

using platform::PixelBuffer;
using platform::TRect;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

PixelBuffer Crop(const PixelBuffer& whole, const TRect& part) {
  PixelBuffer out(part.Width(), part.Height());
  out.CopyFrom(whole, part, 0, 0, out.BoundsRect());
  return out;
}

void CheckDecoded(std::span<const uint8_t> bytes, const platform::DecodedBmp& decoded) {
  const PixelBuffer& pixels = decoded.Pixels;
  const int w = pixels.Width();
  const int h = pixels.Height();
  const TRect whole{0, 0, w, h};
  const TRect areas[] = {
      whole,
      {-5, -5, w + 5, h + 5},  // clipped to the picture
      {0, 0, w, 1},            // the top row
      {0, h - 1, w, h},        // the bottom row
      {w / 3, h / 4, w / 3 + (w + 1) / 2, h / 4 + (h + 1) / 2},
      {w - 1, h - 1, w + 3, h + 3},  // over the bottom-right corner
  };
  for (const TRect& area : areas) {
    std::optional<PixelBuffer> part = platform::DecodeBmpArea(bytes, area);
    Check(part.has_value());
    Check(*part == Crop(pixels, platform::Intersect(area, whole)));
  }
  for (const TRect& outside : {TRect{w, 0, w + 2, h}, TRect{0, -3, w, 0}, TRect{2, 2, 2, 9}}) {
    Check(!platform::DecodeBmpArea(bytes, outside));
  }

  // Single pixels: the corners and a spread of others, at most about a hundred.
  const int stepX = std::max(1, w / 9);
  const int stepY = std::max(1, h / 9);
  for (int y = 0; y < h; y += stepY) {
    for (int x = 0; x < w; x += stepX) {
      Check(platform::ReadBmpPixel(bytes, x, y) == pixels.At(x, y));
    }
  }
  Check(platform::ReadBmpPixel(bytes, w - 1, h - 1) == pixels.At(w - 1, h - 1));
  Check(platform::ReadBmpPixel(bytes, 0, h - 1) == pixels.At(0, h - 1));
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {w, 0}, {0, h}}) {
    Check(!platform::ReadBmpPixel(bytes, x, y));
  }

  const std::vector<uint8_t> encoded = platform::EncodeBmp(pixels, decoded.Palette);
  std::optional<platform::DecodedBmp> again = platform::DecodeBmp(encoded);
  Check(again.has_value());
  Check(again->Pixels == pixels);
  Check(!again->Monochrome);
  // A palette that holds every pixel's colour is kept; otherwise there is none.
  Check(again->Palette.empty() || again->Palette == decoded.Palette);
  Check(platform::EncodeBmp(again->Pixels, again->Palette) == encoded);
}

// A picture whose whole decoding is refused may still parse up to its pixels, so that some
// areas decode: what they give must be what single pixels give, and the whole must be refused.
void CheckRefused(std::span<const uint8_t> bytes) {
  Check(!platform::DecodeBmpArea(bytes, TRect{0, 0, platform::kMaxBmpSide, platform::kMaxBmpSide}));
  for (int y = 0; y < 4; ++y) {
    std::optional<PixelBuffer> row = platform::DecodeBmpArea(bytes, TRect{0, y, 16, y + 1});
    if (!row) {
      continue;
    }
    for (int x = 0; x < row->Width(); ++x) {
      Check(platform::ReadBmpPixel(bytes, x, y) == row->At(x, 0));
    }
    Check(!platform::ReadBmpPixel(bytes, row->Width(), y) || row->Width() == 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::optional<platform::BmpInfo> info = platform::InspectBmp(bytes);
  std::optional<platform::DecodedBmp> decoded = platform::DecodeBmp(bytes);
  Check(info.has_value() == decoded.has_value());
  if (!decoded) {
    CheckRefused(bytes);
    return 0;
  }
  Check(info->Width == decoded->Pixels.Width() && info->Height == decoded->Pixels.Height());
  Check(info->Width > 0 && info->Height > 0);
  Check(info->Palette == decoded->Palette);
  Check(info->Monochrome == decoded->Monochrome);
  CheckDecoded(bytes, *decoded);
  return 0;
}
