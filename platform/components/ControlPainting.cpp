// The paint pipeline: requested and immediate repaints, painting a window's tree of controls
// on its back buffer, presenting what was drawn, and letting the back buffer go while idle.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/components/ControlCanvas.h"
#include "platform/components/Controls.h"
#include "platform/services/PageRelease.h"

namespace platform {

namespace {

// `a` without `b`: up to four rectangles.
void Subtract(const TRect& a, const TRect& b, std::vector<TRect>& out) {
  TRect cut = Intersect(a, b);
  if (cut.IsEmpty()) {
    out.push_back(a);
    return;
  }
  // The strips above and below keep the full width of `a`, the side pieces only the cut's height,
  // so no two pieces overlap. Taking (20, 30, 60, 70) out of (0, 0, 100, 100) gives (0, 0, 100,
  // 30), (0, 70, 100, 100), (0, 30, 20, 70) and (60, 30, 100, 70).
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

// The comparisons are inclusive, so rectangles that merely share an edge or a corner count as
// touching and get merged by AddInvalid.
bool Touches(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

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
  // Moved into top-level coordinates, which PaintChild and the paint clip use, and cut to the
  // parent's rectangle.
  TRect area = Intersect(BoundsRect().Offset(offset.X, offset.Y),
                         Bounds(offset.X, offset.Y, parent_->width_, parent_->height_));
  if (area.IsEmpty()) {
    return;
  }
  top->BeginDrawing();
  // A paint handler may call Repaint while another paint is under way; that outer paint needs its
  // own clip back afterwards.
  std::optional<TRect> saved = top->paintClip_;
  parent_->PaintChild(this, area, offset);
  parent_->PaintControlsAbove(this, area, offset);
  top->paintClip_ = saved;
  top->EndDrawing();
}

void TControl::Update() {
  TWinControl* top = parent_ != nullptr ? parent_->TopLevel() : nullptr;
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    // A top-level window may have no parent, so a windowed control looks for the top level
    // starting from itself.
    top = win->TopLevel();
  }
  if (top != nullptr) {
    top->PaintInvalid();
  }
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// Defined here because TControlCanvas is incomplete in Controls.h, and destroying the unique_ptr
// needs the whole type.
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

TCanvas* TWinControl::WindowCanvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TControlCanvas>(*this);
  }
  return canvas_.get();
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
  top->PaintRequested();
}

void TWinControl::Invalidate() {
  InvalidateRect(ClientRect(), true);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// Keeps the waiting areas from touching one another. A merge can make the rectangle reach entries
// already passed over, so the scan restarts: with (0, 0, 10, 10) and (30, 0, 40, 10) waiting,
// adding (10, 0, 30, 10) ends as the single (0, 0, 40, 10). Each restart has removed an entry, so
// the loop ends.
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

void TWinControl::PaintInvalid() {
  if (invalid_.empty()) {
    return;
  }
  // The list is emptied before painting, so an area that a handler invalidates meanwhile is kept
  // for the next paint instead of changing the list being walked.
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

// `offset` is this control's top-left in top-level coordinates. The area shrinks to the control's
// bounds at each level of the recursion, so a nested child cannot paint outside its ancestors.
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
    // WM_ERASEBKGND carries no rectangle, so this clip is what keeps the background off the opaque
    // children.
    top->paintClip_ = piece;
    PaintBackground(*WindowCanvas(), piece.Offset(-offset.X, -offset.Y));
  }
  // Then the children, bottom of the z-order first.
  std::vector<TControl*> children = controls_;
  // Painting runs handlers that may remove controls, so the loop walks a copy and looks each
  // pointer up in the live list before using it.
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
  // Set anew for each child, since painting an earlier sibling left its own clip here.
  top->paintClip_ = cr;
  child->Perform(WM_PAINT, 0, 0);
}

void TWinControl::PaintControlsAbove(TControl* control, const TRect& area, TPoint offset) {
  // The control's own paint has just run and may have taken it off this parent; then there is no
  // place in the z-order to start from.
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
  // Nested drawings only count down; the outermost one presents everything gathered, so the window
  // shows a finished picture in one step.
  if (--drawDepth_ == 0 && !pendingPresent_.IsEmpty()) {
    TRect area = pendingPresent_;
    pendingPresent_ = {};
    PresentArea(area);
  }
}

void TWinControl::Drawn(const TRect& area) {
  pendingPresent_ = Union(pendingPresent_, area);
  // Outside BeginDrawing and EndDrawing nothing will present later, so the area is shown at once.
  if (drawDepth_ == 0) {
    TRect all = pendingPresent_;
    pendingPresent_ = {};
    PresentArea(all);
  }
}

void TWinControl::FitBackBuffer() {
  // A buffer that was let go still counts as made; one never drawn on stays unmade.
  if (!backBuffer_.IsEmpty() || backBufferWithWindow_) {
    MakeBackBuffer();
  }
}

PixelBuffer* TWinControl::BackBuffer() {
  if (backBuffer_.IsEmpty()) {
    MakeBackBuffer();
  }
  WatchForIdle();
  return &backBuffer_;
}

void TWinControl::MakeBackBuffer() {
  // The flag is cleared as it is read, so the picture is fetched back once only. The resize below
  // comes after it, because the control may have changed size since.
  if (std::exchange(backBufferWithWindow_, false)) {
    NativeWindowId window = NativeWindow();
    if (window == 0 || !WindowSystem::HasCurrent() ||
        !WindowSystem::Current().ReadPresented(window, backBuffer_)) {
      // The window lost its picture since (a size it was not asked for): all of it is
      // painted again.
      backBuffer_ = PixelBuffer();
      Invalidate();
    }
  }
  backBuffer_.Resize(Width(), Height(), static_cast<uint32_t>(ColorToRGB(Color())));
}

void TWinControl::PresentArea(const TRect& area) {
  NativeWindowId window = NativeWindow();
  if (window != 0 && !backBuffer_.IsEmpty() && WindowSystem::HasCurrent()) {
    WindowSystem::Current().Present(window, backBuffer_, area);
    WatchForIdle();
  }
}

// A quarter of a second undrawn, checked on a tick: a playing trace draws far more often.
constexpr uint32_t kIdleCheckMs = 250;

void TWinControl::WatchForIdle() {
  // Set before the early returns, so that a timer already running learns of this use too.
  idleWatch_.Used = true;
  if (idleWatch_.Timer != 0 || !EventLoop::HasMain()) {
    return;
  }
  NativeWindowId window = NativeWindow();
  if (window == 0 || !WindowSystem::HasCurrent() ||
      !WindowSystem::Current().KeepsPresented(window)) {
    return;
  }
  idleWatch_.Loop = &EventLoop::Main();
  idleWatch_.Timer = idleWatch_.Loop->AddTimer(kIdleCheckMs, [this] { LetIdleBackBufferGo(); });
}

void TWinControl::LetIdleBackBufferGo() {
  // The exchange comes first so that every tick clears the flag. The first tick after a use
  // therefore only clears it and a later quiet one goes on: after a use 100 ms past a tick, the
  // buffer can go 400 ms later at the earliest.
  if (std::exchange(idleWatch_.Used, false) || drawDepth_ > 0 || !invalid_.empty()) {
    return;  // drawn on lately, or a paint is coming
  }
  // The timer stops even if the buffer turns out to have to stay; the next use starts it again
  // through WatchForIdle.
  idleWatch_.Loop->RemoveTimer(std::exchange(idleWatch_.Timer, 0));
  NativeWindowId window = NativeWindow();
  if (backBuffer_.IsEmpty() || !backBuffer_.TextRuns().empty() || window == 0 ||
      !WindowSystem::HasCurrent()) {
    return;
  }
  // Only where the window shows exactly these pixels.
  PixelBuffer shown;
  if (!WindowSystem::Current().ReadPresented(window, shown) || !(shown == backBuffer_)) {
    return;
  }
  // Both copies are dropped before ReleaseFreeHeap, so that their memory is already free when it
  // runs.
  shown = PixelBuffer();
  backBuffer_ = PixelBuffer();
  // Tells MakeBackBuffer to read the picture back rather than start from an empty buffer.
  backBufferWithWindow_ = true;
  ReleaseFreeHeap();
}

TWinControl::IdleWatch::~IdleWatch() {
  // The timer's callback holds the control's pointer, so it must not outlive the control. `Loop`
  // is used only if it is still the main loop; otherwise it is compared but never followed.
  if (Timer != 0 && EventLoop::HasMain() && &EventLoop::Main() == Loop) {
    Loop->RemoveTimer(Timer);
  }
}

}  // namespace platform
