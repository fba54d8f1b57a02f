/*
 * Maps a control's drawing onto the back buffer of the top-level window above it. Surface, origin
 * and clip are worked out anew on each call, so they follow the control when it moves or changes
 * parent. What was drawn is then reported to that window, which presents it.
 */
#pragma once

// Internal to the controls: the canvas that TGraphicControl and TWinControl draw through.

#include "platform/components/Controls.h"

namespace platform {

// The canvas on a control's place in its window's back buffer.
class TControlCanvas final : public TCanvas {
 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}

  TRect ClipRect() override { return control_.ClientRect(); }

 protected:
  PixelBuffer* Surface() override {
    TWinControl* top = Top();
    return top != nullptr ? top->BackBuffer() : nullptr;
  }
  TPoint Origin() override {
    auto* win = dynamic_cast<TWinControl*>(&control_);
    if (win != nullptr) {
      return win->OffsetInTopLevel();
    }
    TPoint parent = control_.parent_ != nullptr ? control_.parent_->OffsetInTopLevel() : TPoint{};
    // A windowless control adds its own position to its parent's offset: at (5, 5) on a parent at
    // (10, 20) it draws from (15, 25).
    return {parent.X + control_.left_, parent.Y + control_.top_};
  }
  TRect SurfaceClip() override {
    TWinControl* top = Top();
    if (top == nullptr) {
      return {};
    }
    TPoint o = Origin();
    TRect clip = Bounds(o.X, o.Y, control_.width_, control_.height_);
    // Set only while a paint is running; otherwise the control's whole rectangle can be drawn on.
    if (top->paintClip_) {
      clip = Intersect(clip, *top->paintClip_);
    }
    return clip;
  }
  void Changed(const TRect& area) override {
    TCanvas::Changed(area);
    if (TWinControl* top = Top()) {
      top->Drawn(area);
    }
  }

 private:
  TWinControl* Top() {
    auto* win = dynamic_cast<TWinControl*>(&control_);
    if (win != nullptr) {
      return win->TopLevel();
    }
    return control_.parent_ != nullptr ? control_.parent_->TopLevel() : nullptr;
  }

  TControl& control_;
};

}  // namespace platform
