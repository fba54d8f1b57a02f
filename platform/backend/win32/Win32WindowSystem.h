#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/EventLoop.h"
#include "platform/services/FontEngine.h"
#include "platform/services/WindowSystem.h"

namespace platform::win32 {

// Real windows on the Windows window manager, drawn in software: each window keeps its image in
// a device-independent bitmap and paints from it on WM_PAINT. Borderless windows are WS_POPUP
// windows shaped by SetWindowRgn; a press takes the mouse capture, so the window that got it
// hears the pointer until the last button is let go; double clicks come from the window class.
// Window messages reach the window procedure through the loop driver's pump, which posts them
// to the loop as the seam's messages. Every window takes dropped files (WM_DROPFILES with the
// paths kept in DroppedFiles). Keys come as WM_KEYDOWN (repeats flagged) and one WM_KEYUP per
// key, also when the window loses the focus while the key is held; Alt+F4 stays the system's.
//
// At a display scale n above 1 the program still works in its own pixels: every window is
// shown n times as large with each pixel an n x n block (lines of text that `sharpText` can
// draw again are drawn at n times their size), shapes are scaled with it, and pointer
// positions, mouse events and the screen's size are divided by n. When a window is moved to a
// screen of another density the system says so (WM_DPICHANGED) and `scaleForDpi` gives the
// new scale.
//
// One file per job: Win32WindowSystem.cpp the window class and the windows' life, place, size
// and scale; Win32WindowMessages.cpp the translation of the system's messages (keys included);
// Win32WindowDrop.cpp, Win32WindowIcons.cpp, Win32WindowCursors.cpp, Win32WindowShape.cpp and
// Win32WindowPainting.cpp the rest; Win32Window.h the window's state they share.
class Win32WindowSystem final : public WindowSystem {
 public:
  using ScaleForDpi = int (*)(unsigned dpi);
  Win32WindowSystem(EventLoop& loop, int scale = 1, FontEngine* sharpText = nullptr,
                    ScaleForDpi scaleForDpi = nullptr);
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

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
  TPoint PointerPosition() override;
  uint32_t PointerButtons() override;
  TSize ScreenSize() override;

  int Scale() const { return scale_; }
  // Shows every window at `scale` from now on (sizes, shapes and pictures made again).
  void SetScale(int scale);
  // Called with true when the system starts a modal move or size loop of its own, and with
  // false when it ends (the environment holds the loop driver's pump meanwhile).
  void SetSystemLoopHook(std::function<void(bool)> hook) { systemLoopHook_ = std::move(hook); }
  // The system's window (an HWND), made now if it was not yet, or null.
  void* NativeHandle(NativeWindowId window);

  struct Window;
  // The window procedure's side; public for the procedure only.
  intptr_t Handle(Window& window, unsigned msg, uintptr_t wParam, intptr_t lParam);

 private:
  Window* Get(NativeWindowId window);
  // Makes the window's system window where it is not yet made; false if it cannot be.
  bool Realize(Window& window);
  void Place(Window& window);
  void ApplyShape(Window& window);
  void ApplyIcon(Window& window);
  void MakeBitmap(Window& window);
  // Draws `area` of the window's image into its bitmap; shows it on the window at once with
  // `now`, else when the window next paints.
  void Paint(Window& window, const TRect& area, bool now = false);
  void KeyDown(Window& window, uintptr_t virtualKey, intptr_t lParam);
  void KeyUp(Window& window, uintptr_t virtualKey);
  void ReleaseKeys(Window& window);
  void Drop(Window& window, uintptr_t drop);

  EventLoop& loop_;
  int scale_;
  FontEngine* sharpText_;
  ScaleForDpi scaleForDpi_;
  std::function<void(bool)> systemLoopHook_;
  std::map<NativeWindowId, std::unique_ptr<Window>> windows_;
  NativeWindowId nextId_ = 1;
};

}  // namespace platform::win32
