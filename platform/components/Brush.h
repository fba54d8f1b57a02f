/*
 * Holds the fill colour and style a canvas paints with, solid white at first, and offers OnChange
 * so its owner can follow changes.
 */
#pragma once

#include "platform/components/Classes.h"
#include "platform/components/Colors.h"

namespace platform {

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

}  // namespace platform
