/*
 * Sizes, fills and copies a pixel image and keeps the list of text lines drawn into it. Fill and
 * CopyFrom clip their rectangles first and then address whole rows directly, without a check per
 * pixel. Text runs lie beside the pixels and do not follow later drawing, so Holds compares a run
 * with the pixels to find out whether it still stands.
 */
#include "platform/services/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<uint32_t> PixelBuffer::Pixels(const TRect& area) const {
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(std::max(area.Width(), 0)) *
                 static_cast<size_t>(std::max(area.Height(), 0)));
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      pixels.push_back(At(x, y));
    }
  }
  return pixels;
}

PixelBuffer::PixelBuffer(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // When either side is 0 both become 0, so empty images have one size and compare equal.
  if (width_ == 0 || height_ == 0) {
    width_ = height_ = 0;
  }
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

void PixelBuffer::Resize(int width, int height, uint32_t fill) {
  if (width == width_ && height == height_) {
    return;
  }
  PixelBuffer resized(width, height, fill);
  // Only pixels are copied, so after the move the image has no text runs.
  resized.CopyFrom(*this, BoundsRect(), 0, 0, resized.BoundsRect());
  *this = std::move(resized);
}

void PixelBuffer::Fill(const TRect& area, uint32_t value) {
  TRect r = Intersect(area, BoundsRect());
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(Index(r.Left, y)), r.Width(), value);
  }
}

void PixelBuffer::CopyFrom(const PixelBuffer& source, const TRect& from, int x, int y,
                           const TRect& clip) {
  // Clip the source rectangle to the source, then its image here to this buffer and `clip`.
  TRect src = Intersect(from, source.BoundsRect());
  if (src.IsEmpty()) {
    return;
  }
  // The shift comes from the unclipped rectangle, so cutting the source does not move what
  // remains: with from.Left = -2 and x = 10, dx is 12 and source column 0 lands in column 12.
  int dx = x - from.Left;
  int dy = y - from.Top;
  TRect dest = Intersect(Intersect(src.Offset(dx, dy), BoundsRect()), clip);
  if (dest.IsEmpty()) {
    return;
  }
  bool same = &source == this;
  for (int row = 0; row < dest.Height(); ++row) {
    // Copying within one buffer downwards must go from the bottom row up.
    int r = (same && dy > 0) ? dest.Height() - 1 - row : row;
    const uint32_t* in = source.pixels_.data() + source.Index(dest.Left - dx, dest.Top + r - dy);
    uint32_t* out = pixels_.data() + Index(dest.Left, dest.Top + r);
    // Within one buffer and with dy = 0, a row can overlap its own copy, which memcpy does not
    // allow.
    std::memmove(out, in, static_cast<size_t>(dest.Width()) * sizeof(uint32_t));
  }
}

void PixelBuffer::AddTextRun(TextRun run) {
  // An equal box counts as inside, so a line redrawn in place replaces its old run.
  std::erase_if(textRuns_,
                [&](const TextRun& old) { return Intersect(old.Box, run.Box) == old.Box; });
  if (textRuns_.size() >= kMaxTextRuns) {
    textRuns_.erase(textRuns_.begin());
  }
  textRuns_.push_back(std::move(run));
}

bool PixelBuffer::Holds(const TextRun& run) const {
  const TRect& box = run.Box;
  // These checks come first because the loop reads image rows and Drawn without bounds checks.
  if (box.IsEmpty() || Intersect(box, BoundsRect()) != box ||
      run.Drawn.size() != static_cast<size_t>(box.Width()) * static_cast<size_t>(box.Height()) ||
      run.Under.size() != run.Drawn.size()) {
    return false;
  }
  for (int y = box.Top; y < box.Bottom; ++y) {
    const uint32_t* row = pixels_.data() + Index(box.Left, y);
    const uint32_t* drawn = run.Drawn.data() + static_cast<size_t>(y - box.Top) * box.Width();
    if (!std::equal(row, row + box.Width(), drawn)) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
