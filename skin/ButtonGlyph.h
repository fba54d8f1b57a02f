#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/components/Bitmap.h"
#include "platform/components/Canvas.h"
#include "platform/components/Classes.h"
#include "platform/components/Colors.h"
#include "platform/services/Types.h"
#include "skin/GlyphCache.h"
#include "skin/GlyphLayout.h"

namespace skin {

// The look of a picture button; also the number of the look's image in the glyph strip.
enum TVisualState : uint8_t {
  vsUp = 0,
  vsDisabled = 1,
  vsDown = 2,
  vsHot = 3,
};

// Number of images in a glyph strip: 1 to 4.
using TNumGlyphs = uint8_t;

// Where ComputeLayout puts a button's glyph and caption.
struct GlyphLayoutResult {
  platform::TPoint GlyphPos;
  platform::TRect CaptionRect;
};

// A button's glyph manager: owns the strip (up to four equal images side by side, image n
// for look n), cuts the image of a look out of it on first use into the shared cache, and
// draws the image and the caption of a look inside a rectangle.
//
// Any change of the strip drops the built images and fires OnGlyphChange.
class TButtonGlyph : public platform::TObject {
 public:
  TButtonGlyph();
  ~TButtonGlyph() override;

  // The strip itself: a stored strip is read straight into it.
  platform::TBitmap* Strip() { return strip_.get(); }
  // Copies `picture` into the strip (null: empty) and, for a strip whose width is an exact
  // multiple of its height, takes the image count from its proportions (more than four
  // square images count as one).
  void AssignStrip(const platform::TBitmap* picture);

  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  // 0 or the current value changes nothing; the caller keeps values within 1..4.
  void SetNumGlyphs(TNumGlyphs value);

  // The strip's transparent colour as of its last change.
  platform::TColor MaskColor() const { return maskColor_; }

  // Frees every built image and gives the list back to the cache.
  void ReleaseImages();
  // The slot in SharedList() of the look's image, built now if needed; -1 when the strip is
  // empty or narrower than NumGlyphs pixels. Errors of the image list propagate.
  int StateImage(TVisualState look);

  // The list holding this glyph's images (not owned); null until an image is built.
  TGlyphList* SharedList() const { return sharedList_; }
  // The slot of a look's built image, -1 when not built.
  int StateIndex(TVisualState look) const { return stateIndex_[look]; }

  // Draws the look's image and the caption inside `rect`; returns the caption's rectangle.
  platform::TRect Draw(platform::TCanvas& canvas, const platform::TRect& rect,
                       const std::string& caption, TButtonLayout layout, int margin, int spacing,
                       TVisualState look);
  // Where the glyph and the caption go inside `rect` (the caption measured in the canvas font).
  GlyphLayoutResult ComputeLayout(platform::TCanvas& canvas, const platform::TRect& rect,
                                  const std::string& caption, TButtonLayout layout, int margin,
                                  int spacing);
  // Draws the look's image at `pos` through its mask; an empty strip draws nothing.
  void DrawImage(platform::TCanvas& canvas, platform::TPoint pos, TVisualState look);
  // Draws the caption without background: a disabled look embossed in the 3-D highlight and
  // shadow colours from the rectangle's top-left, any other centred on one line.
  void DrawCaption(platform::TCanvas& canvas, const std::string& caption,
                   const platform::TRect& rect, TVisualState look);

  platform::TNotifyEvent OnGlyphChange;

 private:
  void StripChanged(platform::TObject* sender);
  // The look whose cache slot serves `look`, and the strip image it shows.
  TVisualState CachedLook(TVisualState look) const;
  int StripImage(TVisualState look) const;

  std::unique_ptr<platform::TBitmap> strip_;
  TGlyphList* sharedList_ = nullptr;
  std::array<int, 4> stateIndex_{-1, -1, -1, -1};
  platform::TColor maskColor_ = platform::clOlive;
  TNumGlyphs numGlyphs_ = 1;
};

}  // namespace skin
