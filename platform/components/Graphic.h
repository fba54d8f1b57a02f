#pragma once

#include <memory>

#include "platform/components/Canvas.h"
#include "platform/components/Classes.h"
#include "platform/services/Types.h"

namespace platform {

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

}  // namespace platform
