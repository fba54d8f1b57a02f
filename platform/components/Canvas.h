#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/components/Brush.h"
#include "platform/components/Classes.h"
#include "platform/components/Colors.h"
#include "platform/components/Font.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

class TGraphic;

// DrawText format flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;

// Draws on a pixel surface: a bitmap's own, or a window's at a control's place. Coordinates
// are the canvas's own (0, 0 at its top-left); drawing is clipped to the canvas's area.
// Every drawing operation fires OnChange afterwards.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  TFont* Font() { return &font_; }
  TBrush* Brush() { return &brush_; }

  // Pixels: reads give the plain colour at the point, or clNone outside the canvas.
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);

  // Fills with the brush colour; a clear brush fills nothing.
  void FillRect(const TRect& rect);
  // Copies `source`'s rectangle `from` into `dest` here; stretched (nearest pixel) when the
  // sizes differ, a plain copy when they are equal.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& from);
  // Draws a graphic unscaled with its top-left at (x, y); a transparent graphic leaves the
  // pixels of its transparent colour as they were.
  void Draw(int x, int y, TGraphic* graphic);
  // Copies `pixels` to (x, y), skipping the pixels whose `mask` entry is 0 (no mask: all).
  void DrawPixels(int x, int y, const PixelBuffer& pixels, const std::vector<uint8_t>* mask);

  // Text in the canvas font. Lines break only at line-break characters (CR LF, LF or CR).
  TSize TextExtent(const std::string& text);
  // Draws `text` with its top-left at (x, y), clipped to `rect`, with the brush as background
  // (inside `rect`) unless it is clear.
  void TextRect(const TRect& rect, int x, int y, const std::string& text);
  // Draws (or with DT_CALCRECT only measures: `rect` gets the text's bounding rectangle with
  // its top-left kept) `text` in `rect`. DT_SINGLELINE puts it on one line, DT_CENTER and
  // DT_VCENTER centre it; without flags lines flow from the top-left corner. The background
  // is never drawn (the text is transparent); the result is the text's height.
  int DrawText(const std::string& text, TRect& rect, uint32_t format);

  // The canvas's own area: (0, 0, width, height) of what it draws on.
  virtual TRect ClipRect() = 0;
  // The part of the canvas that drawing can change right now (inside the clip of a paint
  // under way), in canvas coordinates; empty when there is nothing to draw on.
  TRect DrawableRect();

  TNotifyEvent OnChange;

 protected:
  // The surface drawn on, with the canvas's origin and its clip in surface coordinates.
  // `Surface` may return null (nothing to draw on): drawing then does nothing.
  virtual PixelBuffer* Surface() = 0;
  virtual TPoint Origin() = 0;
  virtual TRect SurfaceClip() = 0;
  // Called after drawing touched `area` (surface coordinates).
  virtual void Changed(const TRect& area);

 private:
  void DrawLines(const std::string& text, const TRect& rect, uint32_t format, TColor color,
                 const TRect* within = nullptr);

  TFont font_;
  TBrush brush_;
};

}  // namespace platform
