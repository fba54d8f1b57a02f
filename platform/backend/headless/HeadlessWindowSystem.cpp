/*
 * Keeps windows as in-memory records and turns injected pointer, key, drop and close input into
 * messages posted to the loop. The records sit in a map by id, while order_ holds the same ids
 * from bottom to top, so hit tests and focus walk it backwards. Mouse input updates the pointer
 * and hover state first, then the held buttons and the grab, and then posts its message. Posting
 * only queues: a window reacts when the loop dispatches.
 */
#include "platform/backend/headless/HeadlessWindowSystem.h"

#include <algorithm>

#include "platform/services/DroppedFiles.h"
#include "platform/services/Messages.h"

namespace platform::headless {

namespace {

// Any number other than 1 or 2 counts as left, matching DownMessage, so flags and messages agree.
uint32_t ButtonFlag(int button) {
  switch (button) {
    case 1:
      return kButtonRight;
    case 2:
      return kButtonMiddle;
    default:
      return kButtonLeft;
  }
}

// Callers add 1 for the release and 2 for the double click, so each button's three message codes
// must stay consecutive.
uint32_t DownMessage(int button) {
  return button == 1 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
}

}  // namespace

bool HeadlessWindowSystem::Window::ShapeContains(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
    return false;
  }
  // No rectangles means no shape: the whole window counts, so setting an empty list undoes an
  // earlier shape.
  if (Shape.empty()) {
    return true;
  }
  return std::any_of(Shape.begin(), Shape.end(), [&](const TRect& r) { return r.Contains(x, y); });
}

HeadlessWindowSystem::Window* HeadlessWindowSystem::Get(NativeWindowId window) {
  auto it = windows_.find(window);
  return it != windows_.end() ? &it->second : nullptr;
}

const HeadlessWindowSystem::Window* HeadlessWindowSystem::Find(NativeWindowId window) const {
  auto it = windows_.find(window);
  return it != windows_.end() ? &it->second : nullptr;
}

const HeadlessWindowSystem::Window* HeadlessWindowSystem::FindByTarget(TargetId target) const {
  for (const auto& [id, window] : windows_) {
    if (window.Target == target) {
      return &window;
    }
  }
  return nullptr;
}

// Bottom window first, hidden and minimized ones included.
std::vector<const HeadlessWindowSystem::Window*> HeadlessWindowSystem::Stack() const {
  std::vector<const Window*> stack;
  for (NativeWindowId id : order_) {
    stack.push_back(Find(id));
  }
  return stack;
}

NativeWindowId HeadlessWindowSystem::CreateWindow(const WindowParams& params) {
  NativeWindowId id = nextId_++;
  Window& w = windows_[id];
  w.Id = id;
  w.Target = params.Target;
  w.Left = params.Left;
  w.Top = params.Top;
  w.Borderless = params.Borderless;
  w.Dialog = params.Dialog;
  w.Owner = params.Owner;
  w.Title = params.Title;
  // A requested size of 0 x 0 still gives one pixel; Resize keeps the same minimum.
  w.Shown = PixelBuffer(std::max(params.Width, 1), std::max(params.Height, 1));
  order_.push_back(id);
  return id;
}

void HeadlessWindowSystem::DestroyWindow(NativeWindowId window) {
  windows_.erase(window);
  std::erase(order_, window);
  // A grab left on a destroyed window would make PostMouse find nothing and drop mouse messages
  // until the last button is released.
  if (grab_ == window) {
    grab_ = 0;
  }
  if (hovered_ == window) {
    hovered_ = 0;
  }
}

void HeadlessWindowSystem::Present(NativeWindowId window, const PixelBuffer& pixels,
                                   const TRect& area) {
  if (Window* w = Get(window)) {
    // The area is in window coordinates and lands at the same place, clipped to the window's
    // current size.
    w->Shown.CopyFrom(pixels, area, area.Left, area.Top, w->Shown.BoundsRect());
    ++w->Presents;
  }
}

void HeadlessWindowSystem::SetShape(NativeWindowId window, const std::vector<TRect>& rects) {
  if (Window* w = Get(window)) {
    w->Shape = rects;
  }
}

void HeadlessWindowSystem::SetBorderless(NativeWindowId window, bool borderless) {
  if (Window* w = Get(window)) {
    w->Borderless = borderless;
  }
}

void HeadlessWindowSystem::SetTitle(NativeWindowId window, const std::string& title) {
  if (Window* w = Get(window)) {
    w->Title = title;
  }
}

void HeadlessWindowSystem::Move(NativeWindowId window, int left, int top) {
  if (Window* w = Get(window)) {
    w->Left = left;
    w->Top = top;
  }
}

void HeadlessWindowSystem::Resize(NativeWindowId window, int width, int height) {
  if (Window* w = Get(window)) {
    w->Shown.Resize(std::max(width, 1), std::max(height, 1));
  }
}

void HeadlessWindowSystem::Show(NativeWindowId window) {
  if (Window* w = Get(window)) {
    w->Visible = true;
    // Erasing before appending keeps one entry per window and raises a window that was already
    // visible. Minimized is left as it is.
    std::erase(order_, window);
    order_.push_back(window);
  }
}

void HeadlessWindowSystem::Hide(NativeWindowId window) {
  if (Window* w = Get(window)) {
    w->Visible = false;
  }
}

void HeadlessWindowSystem::Minimize(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && !w->Minimized) {
    w->Minimized = true;
    loop_.Post(w->Target, Message{WM_SIZE, SIZE_MINIMIZED, 0});
  }
}

// Posts no message, unlike UserRestore, which stands for the user's action.
void HeadlessWindowSystem::Restore(NativeWindowId window) {
  if (Window* w = Get(window)) {
    w->Minimized = false;
  }
}

void HeadlessWindowSystem::SetCursor(NativeWindowId window, TCursor cursor) {
  if (Window* w = Get(window)) {
    w->Cursor = cursor;
  }
}

void HeadlessWindowSystem::SetIcon(NativeWindowId window, SharedIcons icons) {
  if (Window* w = Get(window)) {
    w->Icons = icons ? *icons : IconSet{};
  }
}

const HeadlessWindowSystem::Window* HeadlessWindowSystem::WindowAt(TPoint screen) const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Window* w = Find(*it);
    // Find cannot give null here, because windows enter and leave order_ and the map together. A
    // point outside a window's shape falls through to the window below.
    if (w->Visible && !w->Minimized && w->ShapeContains(screen.X - w->Left, screen.Y - w->Top)) {
      return w;
    }
  }
  return nullptr;
}

uint32_t HeadlessWindowSystem::ScreenPixel(int x, int y, uint32_t desktop) const {
  const Window* w = WindowAt({x, y});
  return w != nullptr ? w->Shown.At(x - w->Left, y - w->Top) : desktop;
}

// Reads the buttons as they are now, so callers change buttons_ before posting: a press includes
// its own button, a release does not.
uintptr_t HeadlessWindowSystem::KeyFlags() const {
  uintptr_t flags = 0;
  if ((buttons_ & kButtonLeft) != 0) {
    flags |= MK_LBUTTON;
  }
  if ((buttons_ & kButtonRight) != 0) {
    flags |= MK_RBUTTON;
  }
  if ((buttons_ & kButtonMiddle) != 0) {
    flags |= MK_MBUTTON;
  }
  return flags;
}

void HeadlessWindowSystem::TrackPointer(TPoint screen) {
  pointer_ = screen;
  const Window* under = WindowAt(screen);
  NativeWindowId now = under != nullptr ? under->Id : 0;
  // A window holding the grab gets no leave message while the pointer is dragged off it; MouseUp
  // posts that once the last button is up.
  if (hovered_ != 0 && hovered_ != now && grab_ != hovered_) {
    if (const Window* left = Find(hovered_)) {
      loop_.Post(left->Target, Message{WM_MOUSELEAVE, 0, 0});
    }
  }
  hovered_ = now;
}

void HeadlessWindowSystem::PostMouse(uint32_t msg, TPoint screen) {
  // With a grab the point may lie outside the window: for Left 100, screen x 90 is sent as -10.
  const Window* w = grab_ != 0 ? Find(grab_) : WindowAt(screen);
  if (w == nullptr) {
    return;
  }
  loop_.Post(w->Target,
             Message{msg, KeyFlags(), MakePointParam(screen.X - w->Left, screen.Y - w->Top)});
}

void HeadlessWindowSystem::MouseMove(int x, int y) {
  TrackPointer({x, y});
  PostMouse(WM_MOUSEMOVE, {x, y});
}

void HeadlessWindowSystem::MouseDown(int x, int y, int button) {
  TrackPointer({x, y});
  // Only the first button pressed chooses the grab; further buttons pressed during a drag keep it.
  if (buttons_ == 0) {
    const Window* w = WindowAt({x, y});
    grab_ = w != nullptr ? w->Id : 0;
  }
  buttons_ |= ButtonFlag(button);
  PostMouse(DownMessage(button), {x, y});
}

void HeadlessWindowSystem::MouseUp(int x, int y, int button) {
  TrackPointer({x, y});
  buttons_ &= ~ButtonFlag(button);
  // Must come before the grab is cleared, so that the window that had the press also gets a
  // release made elsewhere.
  PostMouse(DownMessage(button) + 1, {x, y});
  if (buttons_ == 0) {
    NativeWindowId grabbed = grab_;
    grab_ = 0;
    // Released outside the window that had the press: it learns the pointer has gone.
    if (grabbed != 0 && grabbed != hovered_) {
      if (const Window* w = Find(grabbed)) {
        loop_.Post(w->Target, Message{WM_MOUSELEAVE, 0, 0});
      }
    }
  }
}

void HeadlessWindowSystem::Click(int x, int y, int button) {
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

void HeadlessWindowSystem::DoubleClick(int x, int y, int button) {
  TrackPointer({x, y});
  if (buttons_ == 0) {
    const Window* w = WindowAt({x, y});
    grab_ = w != nullptr ? w->Id : 0;
  }
  buttons_ |= ButtonFlag(button);
  // Stands for the second press only; no first click is posted here.
  PostMouse(DownMessage(button) + 2, {x, y});
  MouseUp(x, y, button);
}

void HeadlessWindowSystem::TypeChar(char c, bool alt) {
  // Characters go to the window under the pointer, not to Focused(), and failing that to the top
  // of the stack, even if it is hidden.
  const Window* w = WindowAt(pointer_);
  if (w == nullptr && !order_.empty()) {
    w = Find(order_.back());
  }
  if (w != nullptr) {
    // The cast stops a negative char from being sign-extended: byte 0xE9 arrives as 233.
    loop_.Post(w->Target, Message{alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), 0});
  }
}

const HeadlessWindowSystem::Window* HeadlessWindowSystem::Focused() const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Window* w = Find(*it);
    if (w != nullptr && w->Visible && !w->Minimized) {
      return w;
    }
  }
  return nullptr;
}

// Posts the key message alone; a character has to be sent with TypeChar.
void HeadlessWindowSystem::KeyDown(uintptr_t key, intptr_t flags) {
  if (const Window* w = Focused()) {
    loop_.Post(w->Target, Message{WM_KEYDOWN, key, flags});
  }
}

void HeadlessWindowSystem::KeyUp(uintptr_t key, intptr_t flags) {
  if (const Window* w = Focused()) {
    loop_.Post(w->Target, Message{WM_KEYUP, key, flags});
  }
}

void HeadlessWindowSystem::PressKey(uintptr_t key, intptr_t flags) {
  KeyDown(key, flags);
  KeyUp(key, flags);
}

void HeadlessWindowSystem::DropFiles(int x, int y, std::vector<std::string> paths) {
  // The paths are kept only when a window is hit, since the message carries what KeepDroppedFiles
  // returns.
  if (const Window* w = WindowAt({x, y})) {
    loop_.Post(w->Target, Message{WM_DROPFILES, KeepDroppedFiles(std::move(paths)), 0});
  }
}

void HeadlessWindowSystem::UserRestore(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && w->Minimized) {
    w->Minimized = false;
    loop_.Post(w->Target, Message{WM_SIZE, SIZE_RESTORED, 0});
  }
}

// Only asks: the window's record stays until DestroyWindow is called.
void HeadlessWindowSystem::UserClose(NativeWindowId window) {
  if (const Window* w = Find(window)) {
    loop_.Post(w->Target, Message{WM_CLOSE, 0, 0});
  }
}

void HeadlessWindowSystem::Quit() {
  // The quit message goes to the application's target rather than a window; while that is 0,
  // nothing is posted.
  if (ApplicationTarget() != 0) {
    loop_.Post(ApplicationTarget(), Message{WM_QUIT, 0, 0});
  }
}

}  // namespace platform::headless
