#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/components/Classes.h"
#include "platform/services/FontEngine.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

// A colour: red in the lowest byte, green in the next, blue in the third. The top byte marks
// the kind: 0 plain, 0x02 palette-relative (drawn as its plain colour on our true-colour
// surfaces), 0xFF a system colour whose low byte is the system colour's index.
using TColor = int32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr TColor PALETTERGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(0x02000000 | r | (g << 8) | (b << 16));
}
constexpr uint8_t GetRValue(TColor c) {
  return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t GetGValue(TColor c) {
  return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColor c) {
  return static_cast<uint8_t>((c >> 16) & 0xFF);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: 0xFF000000 | index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;

// The plain colour of a system colour index (0 for unknown indexes).
TColor GetSysColor(int index);
// The plain colour that `color` is drawn as: system colours resolved, the kind byte cleared.
TColor ColorToRGB(TColor color);

class TCanvas;

// A font: face name, height, colour and style. Changes fire OnChange.
class TFont : public TPersistent {
 public:
  TFont();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Negative: the character height in pixels; positive: the cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points at 96 pixels per inch (Height = -Size * 96 / 72).
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  bool Italic() const { return italic_; }
  uint8_t Charset() const { return charset_; }  // 1: the default character set
  void SetCharset(uint8_t charset);

  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;
  FontSpec Spec() const { return {name_, height_, bold_, italic_}; }

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  bool bold_ = false;
  bool italic_ = false;
  uint8_t charset_ = 1;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  void Assign(const TBrush& other);

  TNotifyEvent OnChange;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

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

class TGraphic;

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

// A picture of some kind: bitmaps are the one kind the platform reads.
class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Draws the graphic unscaled at `rect`'s top-left, clipped to `rect`.
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  // Fired whenever the graphic's picture, size or transparency changes.
  TNotifyEvent OnChange;

 protected:
  void Changed() {
    if (OnChange) {
      OnChange(this);
    }
  }

 private:
  bool transparent_ = false;
};

class TBitmapCanvas;

enum TTransparentMode { tmAuto, tmFixed };

// A bitmap held as 32-bit pixels, with the palette it was read with (if any). Reading BMP
// bytes: 1, 4 and 8 bits per pixel with a palette, 24 and 32 bits without, uncompressed,
// bottom-up or top-down; anything else, or damaged data, gives an empty bitmap. Bytes that
// are read are checked at once but kept as they are until the pixels are first used: a
// picture that is never shown costs its (smaller) file bytes only.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;

  int Width() const override { return decoded_ ? pixels_.Width() : storedWidth_; }
  int Height() const override { return decoded_ ? pixels_.Height() : storedHeight_; }
  bool Empty() const override { return Width() == 0 || Height() == 0; }
  void Draw(TCanvas& canvas, const TRect& rect) override;
  std::unique_ptr<TGraphic> Clone() const override;

  // New pixels are white; the overlapping part keeps its pixels.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // The canvas on the bitmap's pixels; drawing on it fires OnChange.
  TCanvas* Canvas();
  TColor Pixel(int x, int y) const;  // clNone outside
  const PixelBuffer& Pixels() const { return Decoded(); }
  // A copy of the pixels of `area` (clipped to the bitmap); bytes still waiting to be decoded
  // are decoded for that part only and stay waiting.
  PixelBuffer Part(const TRect& area) const;
  // False while read bytes still wait to be decoded.
  bool PixelsDecoded() const { return decoded_; }
  // Replaces all pixels at once (a new size included) and fires OnChange.
  void SetPixels(PixelBuffer pixels);

  // Palette entries as plain colours; empty for a bitmap read without one.
  const std::vector<TColor>& Palette() const { return palette_; }
  void SetPalette(std::vector<TColor> palette);
  bool Monochrome() const { return monochrome_; }

  // The fixed colour if one was set, else the bottom-left pixel (white for a monochrome
  // bitmap); clNone for an empty bitmap. Bytes still waiting to be decoded stay so.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);  // makes the colour fixed
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  // Copies picture, palette and transparency of `source` (null: becomes empty); fires OnChange.
  void Assign(const TBitmap* source);

  // Reads BMP bytes; returns false (and leaves the bitmap empty) when they do not parse.
  // Fires OnChange either way.
  bool LoadFromBytes(std::span<const uint8_t> bytes);
  // The same for bytes that stay valid and unchanged while the program runs (its built-in
  // data): they are not copied, and while the pixels still equal them Dormant lets the
  // decoded pixels go; they are decoded again when next used.
  bool LoadFromBuiltIn(std::span<const uint8_t> bytes);
  // BMP bytes: 8 bits per pixel when every pixel is a palette colour, else 24.
  std::vector<uint8_t> SaveToBytes() const;

  // System resources: using the canvas allocates one. Dormant releases it; the pixels stay
  // (built-in bytes the pixels still equal stand in for them until they are next used).
  bool HandleAllocated() const { return handleAllocated_; }
  void Dormant();

 private:
  friend class TBitmapCanvas;
  void PixelsChanged();
  const PixelBuffer& Decoded() const;
  bool BuiltInPending() const { return !decoded_ && !ownedSource_; }
  void DrawPixels(TCanvas& canvas, int x, int y, const PixelBuffer& pixels) const;
  PixelBuffer& Surface();
  bool Load(std::span<const uint8_t> bytes, bool builtIn);
  void DropSource();   // decodes first: the pixels stay
  void ClearSource();  // pixels_ alone hold the picture

  // The checked BMP bytes the pixels come from: until they are decoded, and for built-in
  // bytes also afterwards, as long as the pixels have not been changed.
  mutable std::span<const uint8_t> source_;
  // Holds source_ for bytes that were copied; shared by copies of the bitmap.
  mutable std::shared_ptr<const std::vector<uint8_t>> ownedSource_;
  mutable bool decoded_ = true;  // false while source_ waits to be decoded
  int storedWidth_ = 0;
  int storedHeight_ = 0;
  mutable PixelBuffer pixels_;
  std::vector<TColor> palette_;
  bool monochrome_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  bool handleAllocated_ = false;
  std::unique_ptr<TBitmapCanvas> canvas_;
};

// Holds one graphic (or none) and reports its changes.
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes a copy of `graphic` (null: no graphic); fires OnChange.
  void SetGraphic(const TGraphic* graphic);
  // The picture as a bitmap: without a graphic, or holding another kind, it gets an empty one.
  TBitmap* Bitmap();
  void SetBitmap(const TBitmap* bitmap) { SetGraphic(bitmap); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  void Assign(const TPicture* source);
  // Reads a stored bitmap; bytes that do not parse give an empty bitmap.
  bool LoadFromBytes(std::span<const uint8_t> bytes);
  // The same for the program's built-in bytes (TBitmap::LoadFromBuiltIn).
  bool LoadFromBuiltIn(std::span<const uint8_t> bytes);

  // Fired when the graphic is replaced or changes itself.
  TNotifyEvent OnChange;

 private:
  void Adopt(std::unique_ptr<TGraphic> graphic);
  void Changed();

  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace platform
