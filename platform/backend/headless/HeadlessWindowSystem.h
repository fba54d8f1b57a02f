#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/EventLoop.h"
#include "platform/services/WindowSystem.h"

namespace platform::headless {

// Windows in memory: tests read what a window shows, its shape and its place, and inject
// mouse and key input at screen points. Injected input is posted at once to the window under
// the point (topmost shown window whose shape holds it), or, while a button is held, to the
// window that got the press; the pointer state (PointerPosition, PointerButtons) changes at
// injection. Tests that need each step to be handled before the next (a drag that runs its
// own loop) inject from the loop driver's OnIdle hook (see HeadlessEnvironment::Script).
class HeadlessWindowSystem final : public WindowSystem {
 public:
  struct Window {
    NativeWindowId Id = 0;
    TargetId Target = 0;
    int Left = 0;
    int Top = 0;
    bool Borderless = false;
    bool Dialog = false;
    NativeWindowId Owner = 0;
    bool Visible = false;
    bool Minimized = false;
    std::string Title;
    TCursor Cursor = crDefault;
    std::vector<TRect> Shape;  // empty: rectangular
    PixelBuffer Shown;         // what the window shows: the presented pixels
    int Presents = 0;          // number of Present calls
    IconSet Icons;

    int Width() const { return Shown.Width(); }
    int Height() const { return Shown.Height(); }
    bool ShapeContains(int x, int y) const;  // client point inside the window and its shape
  };

  explicit HeadlessWindowSystem(EventLoop& loop) : loop_(loop) {}

  NativeWindowId CreateWindow(const WindowParams& params) override;
  void DestroyWindow(NativeWindowId window) override;
  void Present(NativeWindowId window, const PixelBuffer& pixels, const TRect& area) override;
  void SetShape(NativeWindowId window, const std::vector<TRect>& rects) override;
  void SetBorderless(NativeWindowId window, bool borderless) override;
  void SetTitle(NativeWindowId window, const std::string& title) override;
  void Move(NativeWindowId window, int left, int top) override;
  void Resize(NativeWindowId window, int width, int height) override;
  void Show(NativeWindowId window) override;
  void Hide(NativeWindowId window) override;
  void Minimize(NativeWindowId window) override;
  void Restore(NativeWindowId window) override;
  void SetCursor(NativeWindowId window, TCursor cursor) override;
  void SetIcon(NativeWindowId window, SharedIcons icons) override;
  TPoint PointerPosition() override { return pointer_; }
  uint32_t PointerButtons() override { return buttons_; }
  TSize ScreenSize() override { return screen_; }

  void SetScreenSize(int width, int height) { screen_ = {width, height}; }

  // Windows: by id (null when unknown), in stacking order (bottom first), the topmost shown one
  // at a screen point (shape respected), and the one whose events go to a target.
  const Window* Find(NativeWindowId window) const;
  const Window* FindByTarget(TargetId target) const;
  std::vector<const Window*> Stack() const;
  const Window* WindowAt(TPoint screen) const;
  // What the screen shows at a point: the topmost shown window's pixel there, else `desktop`.
  uint32_t ScreenPixel(int x, int y, uint32_t desktop = 0) const;

  // Mouse input at screen points; `button` is mbLeft 0, mbRight 1, mbMiddle 2.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y, int button = 0);
  void MouseUp(int x, int y, int button = 0);
  // A press and release, or the second press of a double click (comes as DBLCLK) and release.
  void Click(int x, int y, int button = 0);
  void DoubleClick(int x, int y, int button = 0);
  // A character typed on the window under the pointer (`alt`: as WM_SYSCHAR).
  void TypeChar(char c, bool alt = false);
  // A key (as Messages.h names keys, with its kKey* flags) going down or up on the window that
  // has the focus: the topmost shown one. PressKey is both.
  void KeyDown(uintptr_t key, intptr_t flags = 0);
  void KeyUp(uintptr_t key, intptr_t flags = 0);
  void PressKey(uintptr_t key, intptr_t flags = 0);
  // Files dropped at a screen point, on the topmost shown window there.
  void DropFiles(int x, int y, std::vector<std::string> paths);
  // The user restores a minimised window (as from a taskbar) / asks to close it.
  void UserRestore(NativeWindowId window);
  void UserClose(NativeWindowId window);
  // The process was told to quit.
  void Quit();

 private:
  void PostMouse(uint32_t msg, TPoint screen);
  void TrackPointer(TPoint screen);
  uintptr_t KeyFlags() const;
  const Window* Focused() const;
  Window* Get(NativeWindowId window);

  EventLoop& loop_;
  std::map<NativeWindowId, Window> windows_;
  std::vector<NativeWindowId> order_;  // bottom first
  NativeWindowId nextId_ = 1;
  TSize screen_{1024, 768};
  TPoint pointer_{0, 0};
  uint32_t buttons_ = 0;
  NativeWindowId grab_ = 0;     // the window that got the press while buttons are held
  NativeWindowId hovered_ = 0;  // the window the pointer is over
};

}  // namespace platform::headless
