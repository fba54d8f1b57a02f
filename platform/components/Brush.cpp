/*
 * Applies changes to a brush's colour and style and reports them through OnChange.
 */
#include "platform/components/Brush.h"

namespace platform {

void TBrush::SetColor(TColor color) {
  if (color != color_ || style_ == bsClear) {
    color_ = color;
    style_ = bsSolid;  // a colour makes the brush solid again
    if (OnChange) {
      OnChange(this);
    }
  }
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style != style_) {
    style_ = style;
    if (OnChange) {
      OnChange(this);
    }
  }
}

// Notifies even when both brushes were already equal, unlike the setters.
void TBrush::Assign(const TBrush& other) {
  color_ = other.color_;
  style_ = other.style_;
  if (OnChange) {
    OnChange(this);
  }
}

}  // namespace platform
