// The control that holds others: its child list, alignment, messages and shape.
#include <vector>

#include "platform/components/ControlCanvas.h"
#include "platform/components/Controls.h"

namespace platform {

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
}

TWinControl::~TWinControl() {
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) {
    delete controls_.back();
  }
}

TWinControl* TWinControl::TopLevel() {
  TWinControl* w = this;
  while (w->parent_ != nullptr) {
    w = w->parent_;
  }
  // A chain whose root is not a top-level window gives null, so callers must allow for a control
  // that is not placed in one yet.
  return w->IsTopLevel() ? w : nullptr;
}

TPoint TWinControl::OffsetInTopLevel() const {
  TPoint p;
  // The root's own position is left out. A control at (5, 5) in a panel at (10, 20) of a window at
  // (100, 100) gives (15, 25).
  for (const TWinControl* w = this; w->parent_ != nullptr; w = w->parent_) {
    p.X += w->left_;
    p.Y += w->top_;
  }
  return p;
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
  std::erase(controls_, control);
}

void TWinControl::Broadcast(TMessage& message) {
  // Indexing and rereading the size keeps the loop valid if a handler adds or removes children,
  // where an iterator could dangle. The first child to set a nonzero Result stops the rest.
  for (size_t i = 0; i < controls_.size(); ++i) {
    controls_[i]->WndProc(message);
    if (message.Result != 0) {
      break;
    }
  }
}

TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls) const {
  // Searches from the last child to the first, so where children overlap the one added later wins.
  // The point is in the same coordinates as the children's bounds.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!c->visible_ || (!c->enabled_ && !allowDisabled)) {
      continue;
    }
    if (!allowWinControls && dynamic_cast<TWinControl*>(c) != nullptr) {
      continue;
    }
    if (c->BoundsRect().Contains(point)) {
      return c;
    }
  }
  return nullptr;
}

void TWinControl::Realign() {
  // A call that arrives while children are being placed returns at once, so SetBounds cannot start
  // a second layout inside this one.
  if (realigning_) {
    return;
  }
  realigning_ = true;
  TRect area = ClientRect();
  // Each pass cuts its strip from what is left, so the order decides who gets the corners. In a
  // 100 x 80 area, a top child 20 high takes (0, 0, 100, 20), a left child 30 wide then takes (0,
  // 20, 30, 80), and a client child gets (30, 20, 100, 80).
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->align_ != pass || !c->visible_) {
        continue;
      }
      TRect r;
      switch (pass) {
        case alTop:
          r = {area.Left, area.Top, area.Right, area.Top + c->height_};
          area.Top = r.Bottom;
          break;
        case alBottom:
          r = {area.Left, area.Bottom - c->height_, area.Right, area.Bottom};
          area.Bottom = r.Top;
          break;
        case alLeft:
          r = {area.Left, area.Top, area.Left + c->width_, area.Bottom};
          area.Left = r.Right;
          break;
        case alRight:
          r = {area.Right - c->width_, area.Top, area.Right, area.Bottom};
          area.Right = r.Left;
          break;
        default:
          r = area;
          break;
      }
      c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
  }
  realigning_ = false;
}

void TWinControl::WndProc(TMessage& message) {
  if (RouteMouse(message)) {
    return;
  }
  switch (message.Msg) {
    case WM_ERASEBKGND: {
      TCanvas* canvas = WindowCanvas();
      canvas->Brush()->SetColor(Color());
      canvas->FillRect(ClientRect());
      // Marks the background as erased; the base class never sees this message.
      message.Result = 1;
      return;
    }
    case CM_FONTCHANGED:
      // The base handles the change first, so children are told only after this control has dealt
      // with it.
      TControl::WndProc(message);
      for (size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->Perform(CM_PARENTFONTCHANGED, 0, 0);
      }
      return;
    default:
      break;
  }
  TControl::WndProc(message);
}

int SetWindowRgn(TWinControl* window, HRGN region, bool redraw) {
  if (window == nullptr) {
    return 0;
  }
  // The window owns the region from here on, and the previous one is released. Resetting to the
  // handle already held would free it while still in use, hence the test.
  if (region != window->region_.get()) {
    window->region_.reset(region);
  }
  window->ShapeChanged();
  if (redraw) {
    window->Invalidate();
  }
  return 1;
}

}  // namespace platform
