#pragma once

#include <cstdint>
#include <vector>

#include "platform/services/TextRun.h"
#include "platform/services/Types.h"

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
  // The pixels of `area`, row by row (0 where it lies outside the image).
  std::vector<uint32_t> Pixels(const TRect& area) const;

  // Changes the size; the overlapping part keeps its pixels, new pixels get `fill`.
  void Resize(int width, int height, uint32_t fill = 0);
  void Fill(const TRect& area, uint32_t value);
  // Copies `from` of `source` to (x, y) here, clipped to both images and to `clip`.
  void CopyFrom(const PixelBuffer& source, const TRect& from, int x, int y, const TRect& clip);

  const uint32_t* Data() const { return pixels_.data(); }
  uint32_t* Data() { return pixels_.data(); }
  // Bytes per row of Data().
  int Pitch() const { return width_ * 4; }

  // Lines of text drawn into the image, newest last, for a display that draws text sharper
  // than the image's own pixels (see TextRun). Adding one forgets those that lie wholly inside
  // it, and the oldest beyond kMaxTextRuns. Drawing other things does not forget them: a user
  // checks that a run still stands (Holds) and draws those that do, oldest first.
  static constexpr size_t kMaxTextRuns = 32;
  const std::vector<TextRun>& TextRuns() const { return textRuns_; }
  void AddTextRun(TextRun run);
  void SetTextRuns(std::vector<TextRun> runs) { textRuns_ = std::move(runs); }
  // Whether `run` still stands in this image.
  bool Holds(const TextRun& run) const;

  // Images are equal by their pixels.
  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<TextRun> textRuns_;
};

}  // namespace platform
