/*
 * Keeps a bitmap's picture as checked BMP bytes, as 32-bit pixels, or as both, and decodes only
 * when needed. Load stores the bytes and Decoded turns them into pixels_ on first full use, while
 * Part, Pixel and TransparentColor can read what they need from waiting bytes. source_,
 * ownedSource_, decoded_ and the stored size must change together, because Width and Height choose
 * their answer by decoded_. An edit of the pixels drops the bytes through DropSource or
 * ClearSource; otherwise Dormant could later bring the old picture back.
 */
#include "platform/components/Bitmap.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/services/BmpCodec.h"

namespace platform {

// The canvas on a bitmap's own pixels.
class TBitmapCanvas final : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  TRect ClipRect() override { return bitmap_.Surface().BoundsRect(); }

 protected:
  // Decodes waiting bytes, since drawing needs real pixels to write to. ClipRect and SurfaceClip
  // go through the same call and so decode as well.
  PixelBuffer* Surface() override { return &bitmap_.Surface(); }
  TPoint Origin() override { return {0, 0}; }
  TRect SurfaceClip() override { return bitmap_.Surface().BoundsRect(); }
  // Runs after the pixels were written: the canvas's own listeners hear first, then the bitmap
  // forgets its bytes and reports its change.
  void Changed(const TRect& area) override {
    TCanvas::Changed(area);
    bitmap_.PixelsChanged();
  }

 private:
  TBitmap& bitmap_;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) : pixels_(width, height, static_cast<uint32_t>(clWhite)) {}

// Defined here because destroying canvas_ needs the complete TBitmapCanvas, which the header only
// declares.
TBitmap::~TBitmap() = default;

void TBitmap::PixelsChanged() {
  DropSource();  // the pixels no longer equal the bytes
  Changed();
}

PixelBuffer TBitmap::DecodeSource(const TRect& area) const {
  // Bytes that hold exactly this bitmap are decoded whole. Otherwise the area is moved into the
  // coordinates of the stored picture: with sourceOrigin_.X at 16, an area starting at 4 is read
  // from 20.
  if (!sourceIsPart_ && area == Bounds(0, 0, storedWidth_, storedHeight_)) {
    std::optional<DecodedBmp> decoded = DecodeBmp(source_);
    return decoded ? std::move(decoded->Pixels) : PixelBuffer();
  }
  std::optional<PixelBuffer> pixels =
      DecodeBmpArea(source_, area.Offset(sourceOrigin_.X, sourceOrigin_.Y));
  return pixels ? std::move(*pixels) : PixelBuffer();
}

// Const, yet it fills the mutable members: the picture is the same before and after, only its form
// changes. Built-in bytes stay in source_ afterwards, which is what lets Dormant free the pixels
// again.
const PixelBuffer& TBitmap::Decoded() const {
  if (!decoded_) {
    // The bytes were checked when read, so this gives the pixels.
    pixels_ = DecodeSource(Bounds(0, 0, storedWidth_, storedHeight_));
    decoded_ = true;
    if (ownedSource_) {
      // A copy of the bytes would only double the pixels' cost.
      ownedSource_.reset();
      source_ = {};
    }
  }
  return pixels_;
}

PixelBuffer& TBitmap::Surface() {
  Decoded();
  return pixels_;
}

void TBitmap::DropSource() {
  Decoded();
  ClearSource();
}

// From here Width and Height follow pixels_, so a caller must have decoded first, as DropSource
// does, or set pixels_ itself.
void TBitmap::ClearSource() {
  source_ = {};
  ownedSource_.reset();
  sourceOrigin_ = {0, 0};
  sourceIsPart_ = false;
  decoded_ = true;
}

void TBitmap::Dormant() {
  handleAllocated_ = false;
  // Pixels go only if they can be decoded again. Copied bytes were released on decoding, and an
  // edited bitmap has no source_, so both keep their pixels.
  if (decoded_ && !source_.empty() && !ownedSource_) {
    pixels_ = PixelBuffer();
    decoded_ = false;
  }
}

// Only the top-left corner of rect is used; the picture is drawn at its own size and not
// stretched.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) {
    return;
  }
  if (BuiltInPending()) {
    // Only the part that shows is decoded, and not kept: the bytes stay the picture.
    const TRect shown =
        Intersect(canvas.DrawableRect(), Bounds(rect.Left, rect.Top, Width(), Height()));
    if (shown.IsEmpty()) {
      return;
    }
    // The shown area is in canvas coordinates and Part wants bitmap ones: drawn at Left 10 with
    // the visible area starting at 30, the part starts at column 20.
    DrawPixels(canvas, shown.Left, shown.Top, Part(shown.Offset(-rect.Left, -rect.Top)));
    return;
  }
  DrawPixels(canvas, rect.Left, rect.Top, Decoded());
}

PixelBuffer TBitmap::Part(const TRect& area) const {
  const TRect part = Intersect(area, TRect{0, 0, Width(), Height()});
  if (part.IsEmpty()) {
    return PixelBuffer();
  }
  // Covers copied bytes as well as built-in ones; neither is used up by reading a part.
  if (!decoded_) {
    return DecodeSource(part);
  }
  PixelBuffer pixels(part.Width(), part.Height());
  pixels.CopyFrom(pixels_, part, 0, 0, pixels.BoundsRect());
  return pixels;
}

void TBitmap::DrawPixels(TCanvas& canvas, int x, int y, const PixelBuffer& pixels) const {
  if (!Transparent()) {
    canvas.DrawPixels(x, y, pixels, nullptr);
    return;
  }
  // The key comes from the whole bitmap even when pixels is only a part of it, so a clipped draw
  // leaves out the same colour as a full one.
  uint32_t key = static_cast<uint32_t>(ColorToRGB(TransparentColor()));
  std::vector<uint8_t> mask(static_cast<size_t>(pixels.Width()) * pixels.Height());
  for (int py = 0; py < pixels.Height(); ++py) {
    for (int px = 0; px < pixels.Width(); ++px) {
      mask[static_cast<size_t>(py) * pixels.Width() + px] = pixels.At(px, py) != key ? 1 : 0;
    }
  }
  canvas.DrawPixels(x, y, pixels, &mask);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(this);
  return copy;
}

void TBitmap::SetWidth(int width) {
  SetSize(width, Height());
}

void TBitmap::SetHeight(int height) {
  SetSize(Width(), height);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) {
    return;
  }
  // A zero side leaves nothing; growing from nothing starts white.
  if (width == 0 || height == 0) {
    ClearSource();
    pixels_ = PixelBuffer();
  } else {
    // Decodes before resizing, because Resize needs the old pixels to keep the overlapping part.
    DropSource();
    pixels_.Resize(width, height, static_cast<uint32_t>(clWhite));
  }
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(*this);
  }
  handleAllocated_ = true;
  return canvas_.get();
}

TColor TBitmap::Pixel(int x, int y) const {
  if (BuiltInPending()) {
    if (!Bounds(0, 0, Width(), Height()).Contains(x, y)) {
      return clNone;
    }
    std::optional<uint32_t> pixel = ReadBmpPixel(source_, sourceOrigin_.X + x, sourceOrigin_.Y + y);
    return pixel ? static_cast<TColor>(*pixel) : clNone;
  }
  // Copied bytes are decoded in full here, unlike built-in ones, and then released.
  const PixelBuffer& pixels = Decoded();
  if (!pixels.Contains(x, y)) {
    return clNone;
  }
  return static_cast<TColor>(pixels.At(x, y));
}

void TBitmap::SetPixels(PixelBuffer pixels) {
  ClearSource();
  pixels_ = std::move(pixels);
  Changed();
}

void TBitmap::AssignPart(const TBitmap& source, const TRect& area) {
  const TRect part = Intersect(area, TRect{0, 0, source.Width(), source.Height()});
  // Sharing needs bytes that outlive both bitmaps and still match the source's pixels. A source
  // that has already decoded its built-in bytes qualifies too.
  if (&source != this && !part.IsEmpty() && !source.source_.empty() && !source.ownedSource_) {
    source_ = source.source_;
    ownedSource_.reset();
    // Origins add up for a part of a part: column 8 of a bitmap that itself starts at column 16 is
    // column 24 of the stored picture.
    sourceOrigin_ = {source.sourceOrigin_.X + part.Left, source.sourceOrigin_.Y + part.Top};
    sourceIsPart_ = true;
    decoded_ = false;
    storedWidth_ = part.Width();
    storedHeight_ = part.Height();
    pixels_ = PixelBuffer();
  } else {
    // Read before ClearSource, since source may be this very bitmap with its bytes still waiting.
    PixelBuffer pixels = source.Part(part);
    ClearSource();
    pixels_ = std::move(pixels);
  }
  palette_ = source.palette_;
  Changed();
}

std::optional<TBitmap::BuiltInArea> TBitmap::BuiltInPixels() const {
  if (source_.empty() || ownedSource_) {
    return std::nullopt;
  }
  return BuiltInArea{source_, Bounds(sourceOrigin_.X, sourceOrigin_.Y, Width(), Height())};
}

void TBitmap::SetPalette(std::vector<TColor> palette) {
  palette_ = std::move(palette);
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed) {
    return transparentColor_;
  }
  if (Empty()) {
    return clNone;
  }
  if (monochrome_) {
    return clWhite;
  }
  // Row Height() - 1 is the bottom one of this bitmap, shifted by its origin because the stored
  // picture may be larger.
  if (!decoded_) {
    std::optional<uint32_t> corner =
        ReadBmpPixel(source_, sourceOrigin_.X, sourceOrigin_.Y + Height() - 1);
    return corner ? static_cast<TColor>(*corner) : clNone;
  }
  return Pixel(0, Height() - 1);
}

// Passing clDefault goes back to the automatic colour instead of fixing one.
void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) {
    return;
  }
  transparentMode_ = mode;
  if (mode == tmAuto) {
    transparentColor_ = clDefault;
  } else {
    transparentColor_ = TransparentColor();
  }
  Changed();
}

void TBitmap::Assign(const TBitmap* source) {
  if (source == this) {
    return;
  }
  if (source == nullptr) {
    ClearSource();
    pixels_ = PixelBuffer();
    palette_.clear();
    monochrome_ = false;
    transparentColor_ = clDefault;
    transparentMode_ = tmAuto;
  } else {
    // Bytes the pixels still equal are shared, not copied, and the copy decodes them when it
    // needs to.
    source_ = source->source_;
    ownedSource_ = source->ownedSource_;
    sourceOrigin_ = source->sourceOrigin_;
    sourceIsPart_ = source->sourceIsPart_;
    if (!source_.empty()) {
      // Set even when the source has decoded its pixels, so the copy costs little until it is
      // used. The stored size must then be filled in, as Width and Height rely on it.
      decoded_ = false;
      storedWidth_ = source->Width();
      storedHeight_ = source->Height();
      pixels_ = PixelBuffer();
    } else {
      decoded_ = true;
      pixels_ = source->pixels_;
    }
    palette_ = source->palette_;
    monochrome_ = source->monochrome_;
    transparentColor_ = source->transparentColor_;
    transparentMode_ = source->transparentMode_;
    if (source->Transparent() != Transparent()) {
      // Quietly: one change notification for the whole copy.
      auto onChange = std::move(OnChange);
      // A move need not leave the handler empty, so it is cleared before SetTransparent runs.
      OnChange = nullptr;
      SetTransparent(source->Transparent());
      OnChange = std::move(onChange);
    }
  }
  Changed();
}

bool TBitmap::LoadFromBytes(std::span<const uint8_t> bytes) {
  return Load(bytes, false);
}

bool TBitmap::LoadFromBuiltIn(std::span<const uint8_t> bytes) {
  return Load(bytes, true);
}

bool TBitmap::Load(std::span<const uint8_t> bytes, bool builtIn) {
  std::optional<BmpInfo> info = InspectBmp(bytes);
  // Transparency and the old picture are reset before the result is looked at, so failed bytes
  // leave nothing of the former bitmap's look behind.
  transparentColor_ = clDefault;
  transparentMode_ = tmAuto;
  ClearSource();
  pixels_ = PixelBuffer();
  if (!info) {
    palette_.clear();
    monochrome_ = false;
    Changed();
    return false;
  }
  if (builtIn) {
    source_ = bytes;
  } else {
    // source_ views the vector held here; copies of the bitmap share the pointer, which keeps that
    // view valid for each of them.
    ownedSource_ = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    source_ = *ownedSource_;
  }
  decoded_ = false;
  storedWidth_ = info->Width;
  storedHeight_ = info->Height;
  palette_ = std::move(info->Palette);
  monochrome_ = info->Monochrome;
  Changed();
  return true;
}

// Decodes waiting bytes first, so the result is a fresh encoding and not the bytes that were read.
std::vector<uint8_t> TBitmap::SaveToBytes() const {
  return EncodeBmp(Decoded(), palette_);
}

}  // namespace platform
