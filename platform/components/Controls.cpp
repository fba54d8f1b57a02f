#include "platform/components/Controls.h"

#include <algorithm>

#include "platform/components/Forms.h"
#include "platform/services/EventLoop.h"

namespace platform {

namespace {

TControl* captureControl = nullptr;

bool IsMouseMessage(uint32_t msg) {
  return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
}

TShiftState ShiftFromFlags(uintptr_t flags) {
  TShiftState shift = 0;
  if ((flags & MK_SHIFT) != 0) {
    shift |= ssShift;
  }
  if ((flags & MK_CONTROL) != 0) {
    shift |= ssCtrl;
  }
  if ((flags & MK_LBUTTON) != 0) {
    shift |= ssLeft;
  }
  if ((flags & MK_RBUTTON) != 0) {
    shift |= ssRight;
  }
  if ((flags & MK_MBUTTON) != 0) {
    shift |= ssMiddle;
  }
  return shift;
}

// `a` without `b`: up to four rectangles.
void Subtract(const TRect& a, const TRect& b, std::vector<TRect>& out) {
  TRect cut = Intersect(a, b);
  if (cut.IsEmpty()) {
    out.push_back(a);
    return;
  }
  if (cut.Top > a.Top) {
    out.push_back({a.Left, a.Top, a.Right, cut.Top});
  }
  if (cut.Bottom < a.Bottom) {
    out.push_back({a.Left, cut.Bottom, a.Right, a.Bottom});
  }
  if (cut.Left > a.Left) {
    out.push_back({a.Left, cut.Top, cut.Left, cut.Bottom});
  }
  if (cut.Right < a.Right) {
    out.push_back({cut.Right, cut.Top, a.Right, cut.Bottom});
  }
}

bool Touches(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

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
    return {parent.X + control_.left_, parent.Y + control_.top_};
  }
  TRect SurfaceClip() override {
    TWinControl* top = Top();
    if (top == nullptr) {
      return {};
    }
    TPoint o = Origin();
    TRect clip = Bounds(o.X, o.Y, control_.width_, control_.height_);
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

// ---- TControl -------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  if (captureControl == this) {
    captureControl = nullptr;
  }
  if (Screen != nullptr) {
    Screen->ControlGone(this);
  }
  if (parent_ != nullptr) {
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
    parent_->InvalidateRect(BoundsRect(), true);
    parent_->RemoveControl(this);
  }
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

void TControl::UpdateBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) {
    return;
  }
  if (parent_ != nullptr) {
    parent_->InvalidateRect(BoundsRect(), true);
  }
  UpdateBounds(left, top, width, height);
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
  if (!visible_ && captureControl == this) {
    captureControl = nullptr;
  }
  if (parent_ != nullptr) {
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
  auto* win = dynamic_cast<const TWinControl*>(this);
  return win != nullptr && win->IsTopLevel() && win->NativeWindow() != 0;
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) {
    return;
  }
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED, 0, 0);
  if (TForm* form = GetParentForm(this); form != nullptr && form != this) {
    form->Perform(CM_CURSORCHANGED, 0, PointerParam(this));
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
  parentFont_ = false;
  font_.Assign(font);
}

void TControl::FontChanged() {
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
  parentFont_ = parentFont;
  if (parentFont_) {
    ParentFontChanged();
  }
}

bool TControl::ShowHint() const {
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
  TMessage message{msg, wparam, lparam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    HandleMouse(message);
    return;
  }
  switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      if (parent_ != nullptr) {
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

void TControl::HandleMouse(TMessage& message) {
  uint32_t msg = message.Msg;
  if ((controlStyle_ & csDoubleClicks) == 0 &&
      (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)) {
    msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;  // taken as a plain press
  }
  TPoint p = PointFromParam(message.LParam);
  TShiftState shift = ShiftFromFlags(message.WParam);
  TMouseButton button = mbLeft;
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      button = mbRight;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      button = mbMiddle;
      break;
    default:
      break;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, p.X, p.Y);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        SetMouseCapture(true);
      }
      if (button == mbLeft && (controlStyle_ & csClickEvents) != 0) {
        clicked_ = true;
      }
      MouseDown(button, shift, p.X, p.Y);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        SetMouseCapture(true);
      }
      if (button == mbLeft && (controlStyle_ & csClickEvents) != 0) {
        DblClick();
      }
      MouseDown(button, shift | ssDouble, p.X, p.Y);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        SetMouseCapture(false);
      }
      if (button == mbLeft && clicked_) {
        clicked_ = false;
        if (ClientRect().Contains(p)) {
          Click();
        }
      }
      MouseUp(button, shift, p.X, p.Y);
      break;
    default:
      break;
  }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) {
    OnMouseDown(this, button, shift, x, y);
  }
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) {
    OnMouseMove(this, shift, x, y);
  }
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) {
    OnMouseUp(this, button, shift, x, y);
  }
}

void TControl::Click() {
  if (OnClick) {
    OnClick(this);
  }
}

void TControl::DblClick() {
  if (OnDblClick) {
    OnDblClick(this);
  }
}

void TControl::Invalidate() {
  if (parent_ != nullptr && visible_) {
    parent_->InvalidateRect(BoundsRect(), (controlStyle_ & csOpaque) == 0);
  }
}

void TControl::Repaint() {
  if (!visible_ || parent_ == nullptr) {
    return;
  }
  TWinControl* top = parent_->TopLevel();
  if (top == nullptr) {
    return;
  }
  TPoint offset = parent_->OffsetInTopLevel();
  TRect area = Intersect(BoundsRect().Offset(offset.X, offset.Y),
                         Bounds(offset.X, offset.Y, parent_->width_, parent_->height_));
  if (area.IsEmpty()) {
    return;
  }
  top->BeginDrawing();
  std::optional<TRect> saved = top->paintClip_;
  parent_->PaintChild(this, area, offset);
  parent_->PaintControlsAbove(this, area, offset);
  top->paintClip_ = saved;
  top->EndDrawing();
}

void TControl::Update() {
  TWinControl* top = parent_ != nullptr ? parent_->TopLevel() : nullptr;
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    top = win->TopLevel();
  }
  if (top != nullptr) {
    top->PaintInvalid();
  }
}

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

bool TControl::MouseCapture() const {
  return captureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
  if (capture) {
    captureControl = this;
  } else if (captureControl == this) {
    captureControl = nullptr;
  }
}

// ---- TGraphicControl ------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TControlCanvas>(*this);
  }
  return canvas_.get();
}

void TGraphicControl::WndProc(TMessage& message) {
  if (message.Msg == WM_PAINT) {
    Paint();
    message.Result = 0;
    return;
  }
  TControl::WndProc(message);
}

// ---- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
}

TWinControl::~TWinControl() {
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) {
    delete controls_.back();
  }
}

TCanvas* TWinControl::WindowCanvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TControlCanvas>(*this);
  }
  return canvas_.get();
}

TWinControl* TWinControl::TopLevel() {
  TWinControl* w = this;
  while (w->parent_ != nullptr) {
    w = w->parent_;
  }
  return w->IsTopLevel() ? w : nullptr;
}

TPoint TWinControl::OffsetInTopLevel() const {
  TPoint p;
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
  for (size_t i = 0; i < controls_.size(); ++i) {
    controls_[i]->WndProc(message);
    if (message.Result != 0) {
      break;
    }
  }
}

TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls) const {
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
  if (realigning_) {
    return;
  }
  realigning_ = true;
  TRect area = ClientRect();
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

void TWinControl::InvalidateRect(const TRect& rect, bool erase) {
  (void)erase;  // the background is always painted again, except under opaque children
  TWinControl* top = TopLevel();
  if (top == nullptr) {
    return;
  }
  TPoint o = OffsetInTopLevel();
  TRect area = Intersect(rect.Offset(o.X, o.Y), top->ClientRect());
  if (area.IsEmpty()) {
    return;
  }
  top->AddInvalid(area);
  top->RequestPaint();
}

void TWinControl::Invalidate() {
  InvalidateRect(ClientRect(), true);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::AddInvalid(const TRect& area) {
  TRect merged = area;
  bool again = true;
  while (again) {
    again = false;
    for (auto it = invalid_.begin(); it != invalid_.end(); ++it) {
      if (Touches(*it, merged)) {
        merged = Union(merged, *it);
        invalid_.erase(it);
        again = true;
        break;
      }
    }
  }
  invalid_.push_back(merged);
}

void TWinControl::RequestPaint() {
  if (auto* form = dynamic_cast<TForm*>(this); form != nullptr && EventLoop::HasMain()) {
    EventLoop::Main().InvalidateTarget(form->Target());
  }
}

void TWinControl::PaintInvalid() {
  if (invalid_.empty()) {
    return;
  }
  std::vector<TRect> areas = std::move(invalid_);
  invalid_.clear();
  BeginDrawing();
  std::optional<TRect> saved = paintClip_;
  for (const TRect& area : areas) {
    PaintTree(area, {0, 0});
  }
  paintClip_ = saved;
  EndDrawing();
}

void TWinControl::PaintTree(const TRect& area, TPoint offset) {
  TWinControl* top = TopLevel();
  TRect mine = Intersect(area, Bounds(offset.X, offset.Y, width_, height_));
  if (top == nullptr || mine.IsEmpty()) {
    return;
  }
  // Background everywhere but under opaque children.
  std::vector<TRect> pieces{mine};
  for (TControl* c : controls_) {
    if (!c->visible_ || (c->controlStyle_ & csOpaque) == 0) {
      continue;
    }
    std::vector<TRect> rest;
    TRect cr = c->BoundsRect().Offset(offset.X, offset.Y);
    for (const TRect& piece : pieces) {
      Subtract(piece, cr, rest);
    }
    pieces = std::move(rest);
  }
  for (const TRect& piece : pieces) {
    top->paintClip_ = piece;
    PaintBackground(*WindowCanvas(), piece.Offset(-offset.X, -offset.Y));
  }
  // Then the children, bottom of the z-order first.
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) {
      PaintChild(c, mine, offset);
    }
  }
}

void TWinControl::PaintChild(TControl* child, const TRect& area, TPoint offset) {
  if (!child->visible_) {
    return;
  }
  TRect cr = Intersect(area, child->BoundsRect().Offset(offset.X, offset.Y));
  if (cr.IsEmpty()) {
    return;
  }
  if (auto* win = dynamic_cast<TWinControl*>(child)) {
    win->PaintTree(cr, {offset.X + child->left_, offset.Y + child->top_});
    return;
  }
  TWinControl* top = TopLevel();
  if (top == nullptr) {
    return;
  }
  top->paintClip_ = cr;
  child->Perform(WM_PAINT, 0, 0);
}

void TWinControl::PaintControlsAbove(TControl* control, const TRect& area, TPoint offset) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) {
    return;
  }
  std::vector<TControl*> above(it + 1, controls_.end());
  for (TControl* c : above) {
    if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) {
      PaintChild(c, area, offset);
    }
  }
}

void TWinControl::PaintBackground(TCanvas& canvas, const TRect& area) {
  (void)canvas;
  (void)area;
  Perform(WM_ERASEBKGND, 0, 0);
}

void TWinControl::BeginDrawing() {
  ++drawDepth_;
}

void TWinControl::EndDrawing() {
  if (--drawDepth_ == 0 && !pendingPresent_.IsEmpty()) {
    TRect area = pendingPresent_;
    pendingPresent_ = {};
    PresentArea(area);
  }
}

void TWinControl::Drawn(const TRect& area) {
  pendingPresent_ = Union(pendingPresent_, area);
  if (drawDepth_ == 0) {
    TRect all = pendingPresent_;
    pendingPresent_ = {};
    PresentArea(all);
  }
}

PixelBuffer* TWinControl::BackBuffer() {
  if (backBuffer_.IsEmpty()) {
    backBuffer_.Resize(Width(), Height(), static_cast<uint32_t>(ColorToRGB(Color())));
  }
  return &backBuffer_;
}

void TWinControl::PresentArea(const TRect& area) {
  NativeWindowId window = NativeWindow();
  if (window != 0 && !backBuffer_.IsEmpty() && WindowSystem::HasCurrent()) {
    WindowSystem::Current().Present(window, backBuffer_, area);
  }
}

void TWinControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    TPoint p = PointFromParam(message.LParam);
    TControl* target = nullptr;
    if (captureControl != nullptr && captureControl != this) {
      for (TWinControl* w = captureControl->parent_; w != nullptr; w = w->parent_) {
        if (w == this) {
          target = captureControl;
          break;
        }
      }
    } else if (captureControl == nullptr) {
      target = ControlAtPos(p, false, true);
    }
    if (target != nullptr) {
      TPoint local = target->ScreenToClient(ClientToScreen(p));
      TMessage forwarded{message.Msg, message.WParam, MakePointParam(local.X, local.Y), 0};
      target->WndProc(forwarded);
      message.Result = forwarded.Result;
      return;
    }
  }
  switch (message.Msg) {
    case WM_ERASEBKGND: {
      TCanvas* canvas = WindowCanvas();
      canvas->Brush()->SetColor(Color());
      canvas->FillRect(ClientRect());
      message.Result = 1;
      return;
    }
    case CM_FONTCHANGED:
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

// ---- Shapes and capture ---------------------------------------------------------------------

int SetWindowRgn(TWinControl* window, HRGN region, bool redraw) {
  if (window == nullptr) {
    return 0;
  }
  if (region != window->region_.get()) {
    window->region_.reset(region);
  }
  window->ShapeChanged();
  if (redraw) {
    window->Invalidate();
  }
  return 1;
}

TControl* GetCaptureControl() {
  return captureControl;
}

void ReleaseCapture() {
  captureControl = nullptr;
}

TPoint GetCursorPos() {
  return WindowSystem::HasCurrent() ? WindowSystem::Current().PointerPosition() : TPoint{};
}

}  // namespace platform
