#include "platform/services/ScaledImage.h"

#include <algorithm>

namespace platform {

TRect ScaledRect(const TRect& r, int scale) {
  return {r.Left * scale, r.Top * scale, r.Right * scale, r.Bottom * scale};
}

std::vector<TRect> ScaledRects(const std::vector<TRect>& rects, int scale) {
  std::vector<TRect> scaled;
  scaled.reserve(rects.size());
  for (const TRect& r : rects) {
    scaled.push_back(ScaledRect(r, scale));
  }
  return scaled;
}

int UnscaledCoordinate(int value, int scale) {
  if (scale <= 1) {
    return value;
  }
  return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

namespace {

// Draws `run` again at `scale` into `out`, the scaled image of `area` (both clipped to it).
void RedrawSharp(PixelBuffer& out, const TextRun& run, const TRect& area, int scale,
                 FontEngine& engine) {
  TRect part = Intersect(run.Box, area);
  if (part.IsEmpty()) {
    return;
  }
  int ox = area.Left * scale;
  int oy = area.Top * scale;
  TRect target = ScaledRect(part, scale).Offset(-ox, -oy);
  int boxWidth = run.Box.Width();
  for (int y = target.Top; y < target.Bottom; ++y) {
    int ly = (y + oy) / scale - run.Box.Top;
    for (int x = target.Left; x < target.Right; ++x) {
      int lx = (x + ox) / scale - run.Box.Left;
      out.Set(x, y, run.Under[static_cast<size_t>(ly) * boxWidth + lx]);
    }
  }
  FontSpec font = run.Font;
  font.Height *= scale;
  TSize big = engine.MeasureLine(font, run.Text);
  // Metrics of a larger size are not exact multiples: the line starts where it started (so the
  // lines of a paragraph stay aligned) and is centred on its row.
  int x = run.X * scale - ox;
  int y = run.Y * scale + (run.Extent.cy * scale - big.cy) / 2 - oy;
  engine.DrawLine(out, target, x, y, font, run.Text, run.Bgr);
}

}  // namespace

PixelBuffer ScaledArea(const PixelBuffer& source, const TRect& area, int scale,
                       FontEngine* sharpText) {
  scale = std::max(scale, 1);
  TRect clip = Intersect(area, source.BoundsRect());
  if (clip.IsEmpty()) {
    return {};
  }
  PixelBuffer out(clip.Width() * scale, clip.Height() * scale);
  uint32_t* row = out.Data();
  size_t width = static_cast<size_t>(out.Width());
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    uint32_t* first = row;
    for (int x = clip.Left; x < clip.Right; ++x) {
      std::fill_n(row, scale, source.At(x, y));
      row += scale;
    }
    for (int copy = 1; copy < scale; ++copy) {
      std::copy_n(first, width, row);
      row += width;
    }
  }
  if (sharpText != nullptr && scale > 1) {
    for (const TextRun& run : source.TextRuns()) {
      if (source.Holds(run)) {
        RedrawSharp(out, run, clip, scale, *sharpText);
      }
    }
    out.SetTextRuns({});  // the engine may have noted what it drew here: not this image's text
  }
  return out;
}

}  // namespace platform
