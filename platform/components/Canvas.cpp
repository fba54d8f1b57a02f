/*
 * Draws pixels, fills, pictures and text on whatever surface a derived canvas supplies. Callers
 * use canvas coordinates; each drawing method adds Origin() to reach the surface, cuts the result
 * to SurfaceClip() and the surface's bounds, writes, and then calls Changed with the touched area
 * in surface coordinates. Without a surface nothing is drawn. Text goes through SplitLines and the
 * current FontEngine, so that measuring and drawing break lines alike.
 */
#include "platform/components/Canvas.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/components/Graphic.h"
#include "platform/services/FontEngine.h"

namespace platform {

namespace {

// Splits at CR LF, LF or CR; a trailing break ends the last line without starting another.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into text, which must outlive them. "a\r\nb\n" gives "a" and "b".
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR LF is passed as one break; taken singly, the pair would add an empty line.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Empty text still gives one empty line, so TextExtent reports one line's height for it.
  if (start < text.size() || lines.empty()) {
    lines.push_back(text.substr(start));
  }
  return lines;
}

// Breaks are removed without a space in their place: "a\r\nb" becomes "ab".
std::string WithoutBreaks(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c != '\r' && c != '\n') {
      line.push_back(c);
    }
  }
  return line;
}

}  // namespace

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() = default;

void TCanvas::Changed(const TRect& area) {
  (void)area;
  if (OnChange) {
    OnChange(this);
  }
}

// Gives clNone outside the clip or the surface, so a caller cannot read beyond what the canvas
// covers.
TColor TCanvas::Pixel(int x, int y) {
  PixelBuffer* surface = Surface();
  if (surface == nullptr || !ClipRect().Contains(x, y)) {
    return clNone;
  }
  TPoint o = Origin();
  if (!surface->Contains(o.X + x, o.Y + y)) {
    return clNone;
  }
  return static_cast<TColor>(surface->At(o.X + x, o.Y + y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  PixelBuffer* surface = Surface();
  if (surface == nullptr) {
    return;
  }
  TPoint o = Origin();
  TPoint p{o.X + x, o.Y + y};
  if (!SurfaceClip().Contains(p) || !surface->Contains(p.X, p.Y)) {
    return;
  }
  surface->Set(p.X, p.Y, static_cast<uint32_t>(ColorToRGB(color)));
  Changed(Bounds(p.X, p.Y, 1, 1));
}

void TCanvas::FillRect(const TRect& rect) {
  PixelBuffer* surface = Surface();
  // A clear brush paints nothing, and then no change is reported either.
  if (surface == nullptr || brush_.Style() == bsClear) {
    return;
  }
  TPoint o = Origin();
  TRect area = Intersect(Intersect(rect.Offset(o.X, o.Y), SurfaceClip()), surface->BoundsRect());
  if (area.IsEmpty()) {
    return;
  }
  surface->Fill(area, static_cast<uint32_t>(ColorToRGB(brush_.Color())));
  Changed(area);
}

// Scales by picking one source pixel for each destination pixel, without blending.
void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& from) {
  PixelBuffer* out = Surface();
  PixelBuffer* in = source.Surface();
  if (out == nullptr || in == nullptr || dest.IsEmpty() || from.IsEmpty()) {
    return;
  }
  // Read first: source and destination may be the same surface.
  TPoint so = source.Origin();
  // ClipRect is in the source canvas's coordinates, so it is moved by that canvas's origin before
  // it meets the buffer's bounds.
  TRect readable = Intersect(source.ClipRect().Offset(so.X, so.Y), in->BoundsRect());
  PixelBuffer copy(dest.Width(), dest.Height());
  std::vector<uint8_t> valid(static_cast<size_t>(dest.Width()) * dest.Height(), 0);
  for (int y = 0; y < dest.Height(); ++y) {
    // Rounds down: copying 8 rows onto 4, row 3 reads source row 6. The 64-bit product keeps large
    // sizes from overflowing.
    int sy =
        so.Y + from.Top + static_cast<int>(static_cast<int64_t>(y) * from.Height() / dest.Height());
    for (int x = 0; x < dest.Width(); ++x) {
      int sx = so.X + from.Left +
               static_cast<int>(static_cast<int64_t>(x) * from.Width() / dest.Width());
      // Positions that cannot be read stay 0 in the mask, so DrawPixels leaves the destination
      // there as it was.
      if (readable.Contains(sx, sy)) {
        copy.Set(x, y, in->At(sx, sy));
        valid[static_cast<size_t>(y) * dest.Width() + x] = 1;
      }
    }
  }
  DrawPixels(dest.Left, dest.Top, copy, &valid);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) {
    return;
  }
  graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

TRect TCanvas::DrawableRect() {
  PixelBuffer* surface = Surface();
  if (surface == nullptr) {
    return {};
  }
  TPoint o = Origin();
  // Moved back to canvas coordinates, so that a graphic such as TBitmap can compare it with the
  // rectangle it is drawn in.
  return Intersect(SurfaceClip(), surface->BoundsRect()).Offset(-o.X, -o.Y);
}

void TCanvas::DrawPixels(int x, int y, const PixelBuffer& pixels,
                         const std::vector<uint8_t>* mask) {
  PixelBuffer* surface = Surface();
  if (surface == nullptr || pixels.IsEmpty()) {
    return;
  }
  TPoint o = Origin();
  TRect target = Bounds(o.X + x, o.Y + y, pixels.Width(), pixels.Height());
  // target keeps the full, unclipped position, since the source pixel is found by its distance
  // from target's corner; area only limits what is written.
  TRect area = Intersect(Intersect(target, SurfaceClip()), surface->BoundsRect());
  if (area.IsEmpty()) {
    return;
  }
  if (mask == nullptr) {
    surface->CopyFrom(pixels, pixels.BoundsRect(), target.Left, target.Top, area);
  } else {
    for (int sy = area.Top; sy < area.Bottom; ++sy) {
      for (int sx = area.Left; sx < area.Right; ++sx) {
        int px = sx - target.Left;
        int py = sy - target.Top;
        size_t i = static_cast<size_t>(py) * pixels.Width() + px;
        // The mask holds one byte per pixel, row by row. Pixels beyond the end of a short mask are
        // treated as transparent.
        if (i < mask->size() && (*mask)[i] != 0) {
          surface->Set(sx, sy, pixels.At(px, py));
        }
      }
    }
  }
  Changed(area);
}

// The width is that of the widest line; the height counts every line, empty ones included.
TSize TCanvas::TextExtent(const std::string& text) {
  FontEngine& engine = FontEngine::Current();
  FontSpec spec = font_.Spec();
  int width = 0;
  std::vector<std::string_view> lines = SplitLines(text);
  for (std::string_view line : lines) {
    width = std::max(width, engine.MeasureLine(spec, line).cx);
  }
  return {width, static_cast<int>(lines.size()) * engine.LineHeight(spec)};
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
  // The whole rectangle is filled, not just the part behind the text, and a clear brush leaves the
  // background showing.
  FillRect(rect);
  TSize extent = TextExtent(text);
  TRect clip = Intersect(rect, Bounds(x, y, std::max(extent.cx, 1), std::max(extent.cy, 1)));
  if (clip.IsEmpty()) {
    return;
  }
  // Lines start at x; the clip is the part of `rect` that the text covers.
  DrawLines(text, Bounds(x, y, extent.cx, extent.cy), DT_NOCLIP, font_.Color(), &clip);
}

int TCanvas::DrawText(const std::string& text, TRect& rect, uint32_t format) {
  if (text.empty()) {
    // Measuring empty text collapses the rectangle to its top-left corner; otherwise the rectangle
    // is left alone.
    if ((format & DT_CALCRECT) != 0) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }
  std::string single = (format & DT_SINGLELINE) != 0 ? WithoutBreaks(text) : text;
  TSize extent = TextExtent(single);
  // Measuring only: the right and bottom edges move to fit the text and nothing is drawn.
  if ((format & DT_CALCRECT) != 0) {
    rect.Right = rect.Left + extent.cx;
    rect.Bottom = rect.Top + extent.cy;
    return extent.cy;
  }
  DrawLines(single, rect, format, font_.Color());
  return extent.cy;
}

// Draws each line at its own horizontal position and reports one change for all of them. The
// optional within narrows the clip further, even under DT_NOCLIP, which lifts only the limit set
// by rect.
void TCanvas::DrawLines(const std::string& text, const TRect& rect, uint32_t format, TColor color,
                        const TRect* within) {
  PixelBuffer* surface = Surface();
  if (surface == nullptr) {
    return;
  }
  FontEngine& engine = FontEngine::Current();
  FontSpec spec = font_.Spec();
  int lineHeight = engine.LineHeight(spec);
  std::vector<std::string_view> lines = SplitLines(text);
  int total = static_cast<int>(lines.size()) * lineHeight;
  int y = rect.Top;
  // Vertical placement applies to single-line text alone; several lines start at the top. A
  // 14-pixel line centred in a height of 20 starts 3 pixels down.
  if ((format & DT_SINGLELINE) != 0) {
    if ((format & DT_VCENTER) != 0) {
      y = rect.Top + (rect.Height() - lineHeight) / 2;
    } else if ((format & DT_BOTTOM) != 0) {
      y = rect.Bottom - total;
    }
  }
  TPoint o = Origin();
  TRect clip = SurfaceClip();
  if ((format & DT_NOCLIP) == 0) {
    clip = Intersect(clip, rect.Offset(o.X, o.Y));
  }
  if (within != nullptr) {
    clip = Intersect(clip, within->Offset(o.X, o.Y));
  }
  clip = Intersect(clip, surface->BoundsRect());
  if (clip.IsEmpty()) {
    return;
  }
  uint32_t bgr = static_cast<uint32_t>(ColorToRGB(color));
  TRect touched;
  for (std::string_view line : lines) {
    int width = engine.MeasureLine(spec, line).cx;
    int x = rect.Left;
    if ((format & DT_CENTER) != 0) {
      // A line wider than the rectangle gets a negative offset, so it sticks out on both sides:
      // width 120 in 100 starts at -10, and the clip decides what shows.
      x = rect.Left + (rect.Width() - width) / 2;
    } else if ((format & DT_RIGHT) != 0) {
      x = rect.Right - width;
    }
    engine.DrawLine(*surface, clip, o.X + x, o.Y + y, spec, line, bgr);
    // Collects only the visible part of each line's box, so text wholly outside the clip reports
    // no change.
    touched = Union(touched, Intersect(Bounds(o.X + x, o.Y + y, width, lineHeight), clip));
    y += lineHeight;
  }
  if (!touched.IsEmpty()) {
    Changed(touched);
  }
}

}  // namespace platform
