/*
 * Paints a button's picture and caption, cutting each look's image out of a strip the first time
 * it is needed. Draw places both parts, then DrawImage asks StateImage for a slot in a list shared
 * with other glyphs of the same image size. stateIndex_ remembers those slots, and a slot other
 * than -1 implies that sharedList_ is set. A change of the strip comes in through its OnChange
 * handler and drops the slots, so the next draw cuts them afresh.
 */
#include "skin/ButtonGlyph.h"

namespace skin {

using platform::TBitmap;
using platform::TCanvas;
using platform::TPoint;
using platform::TRect;

TButtonGlyph::TButtonGlyph() : strip_(std::make_unique<TBitmap>()) {
  strip_->OnChange = [this](platform::TObject* sender) { StripChanged(sender); };
  if (SharedGlyphCache == nullptr) {
    SharedGlyphCache = new TGlyphCache();
  }
}

TButtonGlyph::~TButtonGlyph() {
  // The handler captures this object, so it is detached before the strip goes.
  strip_->OnChange = nullptr;
  strip_.reset();
  ReleaseImages();
  // Checked after ReleaseImages, which may have just destroyed the cache's last list. Glyphs that
  // live on without images get a new cache from StateImage.
  if (SharedGlyphCache != nullptr && SharedGlyphCache->IsEmpty()) {
    delete SharedGlyphCache;
    SharedGlyphCache = nullptr;
  }
}

void TButtonGlyph::AssignStrip(const TBitmap* picture) {
  ReleaseImages();
  strip_->Assign(picture);  // fires the strip's change notification
  if (picture != nullptr && picture->Height() > 0) {
    maskColor_ = picture->TransparentColor();
    // A 64x16 picture gives 4 images and an 80x16 one gives 5, taken as 1; 40x16 leaves the count
    // as it was. A zero width gives 0, which SetNumGlyphs ignores.
    if (picture->Width() % picture->Height() == 0) {
      int count = picture->Width() / picture->Height();
      if (count > 4) {
        count = 1;
      }
      SetNumGlyphs(static_cast<TNumGlyphs>(count));
    }
  }
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs value) {
  if (value == numGlyphs_ || value == 0) {
    return;
  }
  ReleaseImages();
  numGlyphs_ = value;
  // Passing the strip itself gets past the sender check, so a new count also fires OnGlyphChange.
  StripChanged(strip_.get());
}

void TButtonGlyph::StripChanged(platform::TObject* sender) {
  if (sender != strip_.get()) {
    return;
  }
  maskColor_ = strip_->TransparentColor();
  ReleaseImages();
  if (OnGlyphChange) {
    OnGlyphChange(this);
  }
}

void TButtonGlyph::ReleaseImages() {
  for (int& slot : stateIndex_) {
    if (slot != -1) {
      sharedList_->FreeSlot(slot);
      slot = -1;
    }
  }
  // The slots had to be freed first, since ReleaseList destroys only a list with none in use. The
  // pointer is cleared either way, as the list may be gone.
  if (sharedList_ != nullptr) {
    if (SharedGlyphCache != nullptr) {
      SharedGlyphCache->ReleaseList(sharedList_);
    }
    sharedList_ = nullptr;
  }
}

TVisualState TButtonGlyph::CachedLook(TVisualState look) const {
  // Without a pressed image of its own, the pressed look is the up look, slot and all.
  return look == vsDown && numGlyphs_ < 3 ? vsUp : look;
}

int TButtonGlyph::StripImage(TVisualState look) const {
  // With 2 images, disabled shows image 1 and hot (3) falls back to image 0, though hot still
  // fills a slot of its own.
  return look < numGlyphs_ ? look : 0;
}

int TButtonGlyph::StateImage(TVisualState look) {
  look = CachedLook(look);
  if (stateIndex_[look] != -1) {
    return stateIndex_[look];
  }
  // The division rounds down: 3 pixels for 4 images gives 0 and so no image.
  const int imageWidth = strip_->Width() / numGlyphs_;
  const int imageHeight = strip_->Height();
  if (imageWidth == 0 || imageHeight == 0) {
    return -1;
  }
  if (sharedList_ == nullptr) {
    if (SharedGlyphCache == nullptr) {
      SharedGlyphCache = new TGlyphCache();
    }
    sharedList_ = SharedGlyphCache->AcquireList(imageWidth, imageHeight);
  }
  {
    TBitmap image;
    // In a 64x16 strip of 4 images, the pressed look (2) starts at 32 and ends before 48.
    const int left = StripImage(look) * imageWidth;
    // Only this image's part of the strip; a strip of built-in bytes gives a reference to
    // them, which the list keeps instead of pixels.
    image.AssignPart(*strip_, TRect{left, 0, left + imageWidth, imageHeight});
    const platform::TColor key =
        strip_->TransparentMode() == platform::tmFixed ? maskColor_ : platform::clDefault;
    stateIndex_[look] = sharedList_->StoreMasked(image, key);
  }
  strip_->Dormant();
  return stateIndex_[look];
}

GlyphLayoutResult TButtonGlyph::ComputeLayout(TCanvas& canvas, const TRect& rect,
                                              const std::string& caption, TButtonLayout layout,
                                              int margin, int spacing) {
  const int boxWidth = rect.Right - rect.Left;
  const int boxHeight = rect.Bottom - rect.Top;
  int glyphWidth = 0;
  int glyphHeight = 0;
  if (!strip_->Empty()) {
    glyphWidth = strip_->Width() / numGlyphs_;
    glyphHeight = strip_->Height();
  }
  TRect captionRect;
  if (!caption.empty()) {
    captionRect = TRect{0, 0, boxWidth, 0};
    // DT_CALCRECT only measures: it sets captionRect to the text's size and draws nothing.
    canvas.DrawText(caption, captionRect, platform::DT_CALCRECT);
  }
  const GlyphPlacement place =
      PlaceGlyph(boxWidth, boxHeight, glyphWidth, glyphHeight, captionRect.Width(),
                 captionRect.Height(), layout, margin, spacing);
  // PlaceGlyph is given only sizes, so its positions count from the box's corner and are moved by
  // the rectangle's origin here.
  return GlyphLayoutResult{
      TPoint{place.GlyphX + rect.Left, place.GlyphY + rect.Top},
      captionRect.Offset(place.CaptionX + rect.Left, place.CaptionY + rect.Top)};
}

void TButtonGlyph::DrawImage(TCanvas& canvas, TPoint pos, TVisualState look) {
  if (strip_->Width() == 0 || strip_->Height() == 0) {
    return;
  }
  const int slot = StateImage(look);
  if (slot == -1) {
    return;
  }
  sharedList_->Draw(&canvas, pos.X, pos.Y, slot);
}

void TButtonGlyph::DrawCaption(TCanvas& canvas, const std::string& caption, const TRect& rect,
                               TVisualState look) {
  canvas.Brush()->SetStyle(platform::bsClear);
  if (caption.empty()) {
    return;
  }
  if (look == vsDisabled) {
    // The highlight copy goes first, one pixel down and right, so that the shadow copy lies over
    // it. The font is left in the shadow colour afterwards, while other looks draw in whatever
    // colour the font already has.
    TRect raised = rect.Offset(1, 1);
    canvas.Font()->SetColor(platform::clBtnHighlight);
    canvas.DrawText(caption, raised, 0);
    TRect sunk = rect;
    canvas.Font()->SetColor(platform::clBtnShadow);
    canvas.DrawText(caption, sunk, 0);
  } else {
    TRect centred = rect;
    canvas.DrawText(caption, centred,
                    platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
  }
}

TRect TButtonGlyph::Draw(TCanvas& canvas, const TRect& rect, const std::string& caption,
                         TButtonLayout layout, int margin, int spacing, TVisualState look) {
  const GlyphLayoutResult placed = ComputeLayout(canvas, rect, caption, layout, margin, spacing);
  DrawImage(canvas, placed.GlyphPos, look);
  DrawCaption(canvas, caption, placed.CaptionRect, look);
  return placed.CaptionRect;
}

}  // namespace skin
