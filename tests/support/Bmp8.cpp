/*
 * Builds and reads 8-bit BMP files byte by byte, so tests need no image library. Both directions
 * share one fixed layout: headers, a full palette of 256 entries, then rows padded to four bytes
 * with the bottom row first. The reader accepts just that layout and turns the rows round, so
 * callers address pixels from the top in both directions.
 */
#include "tests/support/Bmp8.h"

#include "tests/support/LittleEndian.h"

namespace test_support {

namespace {
// File header, info header and palette of four-byte entries: 14 + 40 + 1024 = 1078, where the
// pixels start.
constexpr uint32_t kPixelsAt = 14 + 40 + 256 * 4;
}  // namespace

std::vector<uint8_t> MakeBmp8(int width, int height, const std::vector<platform::TColor>& palette,
                              const std::function<uint8_t(int x, int y)>& index) {
  // Rounds up to a multiple of four: width 3 gives 4, width 4 stays 4, width 5 gives 8.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Append32(out, kPixelsAt + imageBytes);
  Append32(out, 0);
  Append32(out, kPixelsAt);
  Append32(out, 40);
  Append32(out, static_cast<uint32_t>(width));
  Append32(out, static_cast<uint32_t>(height));
  Append16(out, 1);
  Append16(out, 8);
  Append32(out, 0);
  Append32(out, imageBytes);
  Append32(out, 2835);
  Append32(out, 2835);
  Append32(out, 256);
  Append32(out, 0);
  for (size_t i = 0; i < 256; ++i) {
    const platform::TColor c = i < palette.size() ? palette[i] : platform::clBlack;
    // A palette entry is stored blue, green, red and a zero byte; ReadBmp8 swaps the order back.
    out.push_back(platform::GetBValue(c));
    out.push_back(platform::GetGValue(c));
    out.push_back(platform::GetRValue(c));
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      out.push_back(index(x, y));
    }
    out.insert(out.end(), rowBytes - static_cast<uint32_t>(width), 0);
  }
  return out;
}

std::optional<TBmp8> ReadBmp8(std::span<const uint8_t> file) {
  // The size check comes first because the field reads below do no bounds checks of their own.
  if (file.size() < kPixelsAt || file[0] != 'B' || file[1] != 'M') {
    return std::nullopt;
  }
  const auto width = static_cast<int32_t>(Le32(file, 18));
  const auto height = static_cast<int32_t>(Le32(file, 22));
  const uint32_t colours = Le32(file, 46);
  // A colour count of 0 stands for the full 256 at this depth. A negative height, which marks
  // top-down rows, is refused here.
  if (Le32(file, 14) != 40 || Le16(file, 26) != 1 || Le16(file, 28) != 8 || Le32(file, 30) != 0 ||
      width <= 0 || height <= 0 || (colours != 256 && colours != 0) ||
      Le32(file, 10) != kPixelsAt || Le32(file, 2) != file.size()) {
    return std::nullopt;
  }
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (file.size() != kPixelsAt + stride * static_cast<size_t>(height)) {
    return std::nullopt;
  }
  TBmp8 bmp;
  bmp.Width = width;
  bmp.Height = height;
  for (size_t i = 0; i < 256; ++i) {
    const size_t at = 54 + 4 * i;
    bmp.Palette[i] = {file[at + 2], file[at + 1], file[at]};
  }
  bmp.Pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // With height 2, the top row y = 0 lies one stride behind the start of the pixels, and y = 1
    // right at it.
    const size_t row = kPixelsAt + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      bmp.Pixels[static_cast<size_t>(y) * width + x] = file[row + x];
    }
  }
  return bmp;
}

}  // namespace test_support
