#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/components/Canvas.h"
#include "platform/components/Colors.h"
#include "platform/components/Graphic.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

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
  // clNone outside. Built-in bytes still waiting to be decoded give the one pixel and stay
  // waiting.
  TColor Pixel(int x, int y) const;
  const PixelBuffer& Pixels() const { return Decoded(); }
  // A copy of the pixels of `area` (clipped to the bitmap); bytes still waiting to be decoded
  // are decoded for that part only and stay waiting.
  PixelBuffer Part(const TRect& area) const;
  // False while read bytes still wait to be decoded.
  bool PixelsDecoded() const { return decoded_; }
  // Replaces all pixels at once (a new size included) and fires OnChange.
  void SetPixels(PixelBuffer pixels);
  // Becomes `area` of `source` (clipped to it) with the source's palette; its own transparency
  // stays. Fires OnChange. Built-in bytes the source's pixels still equal are shared, and the
  // part waits undecoded like a picture read from them.
  void AssignPart(const TBitmap& source, const TRect& area);

  // Built-in bytes and the area of their picture that this bitmap's pixels equal.
  struct BuiltInArea {
    std::span<const uint8_t> Bytes;
    TRect Area;
  };
  // The bytes and area while the pixels are still those of built-in bytes (decoded or not);
  // nothing for any other bitmap.
  std::optional<BuiltInArea> BuiltInPixels() const;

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
  // The pixels of `area` (inside the bitmap) decoded from source_.
  PixelBuffer DecodeSource(const TRect& area) const;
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
  // Where the bitmap's top-left pixel lies in the picture of source_ (a part of it, or all).
  TPoint sourceOrigin_{0, 0};
  bool sourceIsPart_ = false;  // source_'s picture is larger than the bitmap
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

}  // namespace platform
