#pragma once

#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace platform {

// A 32-bit pixel image: each pixel 0x00BBGGRR (red in the lowest byte, as colours are held).
// Reads outside the image give 0; writes outside are ignored.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  TRect BoundsRect() const { return {0, 0, width_, height_}; }

  uint32_t At(int x, int y) const { return Contains(x, y) ? pixels_[Index(x, y)] : 0; }
  void Set(int x, int y, uint32_t value) {
    if (Contains(x, y)) {
      pixels_[Index(x, y)] = value;
    }
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Changes the size; the overlapping part keeps its pixels, new pixels get `fill`.
  void Resize(int width, int height, uint32_t fill = 0);
  void Fill(const TRect& area, uint32_t value);
  // Copies `from` of `source` to (x, y) here, clipped to both images and to `clip`.
  void CopyFrom(const PixelBuffer& source, const TRect& from, int x, int y, const TRect& clip);

  const uint32_t* Data() const { return pixels_.data(); }
  uint32_t* Data() { return pixels_.data(); }
  // Bytes per row of Data().
  int Pitch() const { return width_ * 4; }

  friend bool operator==(const PixelBuffer&, const PixelBuffer&) = default;

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace platform
