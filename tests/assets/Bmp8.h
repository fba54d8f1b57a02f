/*
 * Turns a BMP held in memory into an RGB palette and a top-down array of palette indices that
 * tests can probe by coordinate. ReadBmp8 takes the header fields through the little-endian
 * readers, which do no bounds checks, so it tests the length first. At does not check its
 * coordinates either.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Reads the one kind of BMP the built-in pictures are: 40-byte info header, 8 bits per pixel,
// 256 palette entries, bottom-up, uncompressed. Anything else reads as nothing.
struct TBmp8 {
  int Width = 0;
  int Height = 0;
  std::array<std::array<uint8_t, 3>, 256> Palette{};  // red, green, blue
  std::vector<uint8_t> Pixels;                        // palette indices, top row first

  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  std::array<uint8_t, 3> Rgb(int x, int y) const { return Palette[At(x, y)]; }
};

inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

inline uint16_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::optional<TBmp8> ReadBmp8(std::span<const uint8_t> file) {
  constexpr size_t kPixelsAt = 14 + 40 + 256 * 4;
  if (file.size() < kPixelsAt || file[0] != 'B' || file[1] != 'M') {
    return std::nullopt;
  }
  const auto width = static_cast<int32_t>(Le32(file, 18));
  const auto height = static_cast<int32_t>(Le32(file, 22));
  const uint32_t colours = Le32(file, 46);
  // A top-down file has a negative height and is refused here. A colour count of 0 stands for the
  // full 256.
  if (Le32(file, 14) != 40 || Le16(file, 26) != 1 || Le16(file, 28) != 8 || Le32(file, 30) != 0 ||
      width <= 0 || height <= 0 || (colours != 256 && colours != 0) ||
      Le32(file, 10) != kPixelsAt || Le32(file, 2) != file.size()) {
    return std::nullopt;
  }
  // Rows are padded to a multiple of 4 bytes: a width of 105 takes 108.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (file.size() != kPixelsAt + stride * static_cast<size_t>(height)) {
    return std::nullopt;
  }
  TBmp8 bmp;
  bmp.Width = width;
  bmp.Height = height;
  for (size_t i = 0; i < 256; ++i) {
    const size_t at = 54 + 4 * i;
    // Entries are stored as blue, green, red and an unused byte.
    bmp.Palette[i] = {file[at + 2], file[at + 1], file[at]};
  }
  bmp.Pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // With a height of 52, y = 0 reads stored row 51, the last one.
    const size_t row = kPixelsAt + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      bmp.Pixels[static_cast<size_t>(y) * width + x] = file[row + x];
    }
  }
  return bmp;
}
