#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/components/Graphics.h"
#include "platform/services/Types.h"

// The one kind of BMP the program's artwork is: 40-byte info header, 8 bits per pixel, 256
// palette entries, bottom-up rows, uncompressed.
namespace test_support {

// Bytes of such a file; `index` gives each pixel's palette entry, entries beyond `palette`
// are black.
std::vector<uint8_t> MakeBmp8(int width, int height, const std::vector<platform::TColor>& palette,
                              const std::function<uint8_t(int x, int y)>& index);

struct TBmp8 {
  int Width = 0;
  int Height = 0;
  std::array<std::array<uint8_t, 3>, 256> Palette{};  // red, green, blue
  std::vector<uint8_t> Pixels;                        // palette indices, top row first

  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  std::array<uint8_t, 3> Rgb(int x, int y) const { return Palette[At(x, y)]; }
};

// Reads such a file; anything else, or a file of the wrong length, reads as nothing.
std::optional<TBmp8> ReadBmp8(std::span<const uint8_t> file);

}  // namespace test_support
