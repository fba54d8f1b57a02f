// A control's properties and its own handling of messages.
#include "platform/components/Controls.h"

#include <algorithm>

namespace platform {

namespace {
// Not owned: whoever registers an observer must set null or another one before destroying it.
ControlObserver* controlObserver = nullptr;
}

void SetControlObserver(ControlObserver* observer) {
  controlObserver = observer;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  // The capture and the observer let go of the pointer first, while the control still has its
  // parent.
  SetMouseCapture(false);
  if (controlObserver != nullptr) {
    controlObserver->ControlGone(this);
  }
  if (parent_ != nullptr) {
    // A parent that is itself being destroyed is not asked to paint again, but the control still
    // leaves its list.
    if (!parent_->IsDestroying()) {
      parent_->InvalidateRect(BoundsRect(), true);
    }
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) {
    return;
  }
  if (parent_ != nullptr) {
    // The old place is requested while the old parent is still known; after the switch Invalidate
    // would reach the new one.
    parent_->InvalidateRect(BoundsRect(), true);
    parent_->RemoveControl(this);
  }
  // Set before the steps below, because the font and Invalidate both go through parent_.
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->InsertControl(this);
    if (parentFont_) {
      ParentFontChanged();
    }
    if (align_ != alNone) {
      parent_->Realign();
    }
    Invalidate();
  }
}

// Only stores the values: no repaint and no alignment, which are left to the caller.
void TControl::UpdateBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Clamped before the comparison, so a width of -5 on a control already 0 wide counts as no
  // change.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) {
    return;
  }
  if (parent_ != nullptr) {
    // Requests the place being left; Invalidate at the end requests the new one.
    parent_->InvalidateRect(BoundsRect(), true);
  }
  UpdateBounds(left, top, width, height);
  // While the parent is aligning its controls, a size change must not start another alignment
  // inside the first.
  if (parent_ != nullptr && align_ != alNone && !parent_->realigning_) {
    parent_->Realign();
  }
  Invalidate();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) {
    return;
  }
  align_ = align;
  if (parent_ != nullptr) {
    parent_->Realign();
  }
}

void TControl::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) {
    return;
  }
  autoSize_ = autoSize;
  if (autoSize_) {
    AdjustSize();
  }
}

bool TControl::CanAutoSize(int& newWidth, int& newHeight) {
  (void)newWidth;
  (void)newHeight;
  return false;
}

void TControl::AdjustSize() {
  int w = width_;
  int h = height_;
  // Both sizes start as the current ones, so an override may change just one of them.
  if (autoSize_ && CanAutoSize(w, h)) {
    SetBounds(left_, top_, w, h);
  }
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) {
    return;
  }
  visible_ = visible;
  if (!visible_) {
    SetMouseCapture(false);
  }
  if (parent_ != nullptr) {
    // Goes to the parent directly, because Invalidate does nothing for a control that has just
    // been hidden.
    parent_->InvalidateRect(BoundsRect(), true);
  }
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
}

bool TControl::Showing() const {
  if (!visible_) {
    return false;
  }
  if (parent_ != nullptr) {
    return parent_->Showing();
  }
  // The climb ends at a control without a parent, which counts as shown only if it is a top-level
  // one with a native window.
  auto* win = dynamic_cast<const TWinControl*>(this);
  return win != nullptr && win->IsTopLevel() && win->NativeWindow() != 0;
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) {
    return;
  }
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED, 0, 0);
  // The window shows the cursor: it learns which control's changed.
  if (TWinControl* top = parent_ != nullptr ? parent_->TopLevel() : nullptr) {
    top->Perform(CM_CURSORCHANGED, 0, PointerParam(this));
  }
}

void TControl::SetCaption(const TCaption& caption) {
  if (caption == caption_) {
    return;
  }
  caption_ = caption;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor color) {
  if (color == color_) {
    return;
  }
  color_ = color;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetFont(const TFont& font) {
  // Cleared here as well as in FontChanged, so the control stops following its parent even if the
  // assignment reports no change.
  parentFont_ = false;
  font_.Assign(font);
}

void TControl::FontChanged() {
  // updatingFont_ marks a font copied from the parent; any other change means the control now has
  // a font of its own.
  if (!updatingFont_) {
    parentFont_ = false;
  }
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || parent_ == nullptr) {
    return;
  }
  updatingFont_ = true;
  font_.Assign(parent_->font_);
  updatingFont_ = false;
}

void TControl::SetParentFont(bool parentFont) {
  // Turning this off keeps the font last copied from the parent.
  parentFont_ = parentFont;
  if (parentFont_) {
    ParentFontChanged();
  }
}

bool TControl::ShowHint() const {
  // Climbs until a control has its own setting or no parent, and uses that control's value.
  if (parentShowHint_ && parent_ != nullptr) {
    return parent_->ShowHint();
  }
  return showHint_;
}

void TControl::SetShowHint(bool showHint) {
  showHint_ = showHint;
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

intptr_t TControl::Perform(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // The result starts at 0, which is the answer when no handler sets one.
  TMessage message{msg, wparam, lparam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  if (HandleMouse(message)) {
    return;
  }
  switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      if (parent_ != nullptr) {
        // The first control puts itself in LParam and later ones leave it, so a form learns which
        // control the pointer entered or left, not just its direct child.
        parent_->Perform(message.Msg, 0, message.LParam != 0 ? message.LParam : PointerParam(this));
      }
      break;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      break;
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      break;
    default:
      break;
  }
}

// Adds up positions to the outermost control, whose own position counts as the screen position. A
// button at (5, 5) on a panel at (10, 20) in a form at (100, 50) gives (115, 75).
TPoint TControl::ClientOrigin() const {
  if (parent_ != nullptr) {
    TPoint p = parent_->ClientOrigin();
    return {p.X + left_, p.Y + top_};
  }
  return {left_, top_};
}

TPoint TControl::ClientToScreen(TPoint point) const {
  TPoint o = ClientOrigin();
  return {point.X + o.X, point.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint point) const {
  TPoint o = ClientOrigin();
  return {point.X - o.X, point.Y - o.Y};
}

}  // namespace platform
