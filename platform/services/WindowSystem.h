#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/services/EventLoop.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

// Identity of a native window. Never reused; 0 names no window.
using NativeWindowId = uint64_t;

// Cursor shapes by the class library's numbers (16-bit signed).
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;

// Pointer buttons as PointerButtons() reports them.
constexpr uint32_t kButtonLeft = 1;
constexpr uint32_t kButtonRight = 2;
constexpr uint32_t kButtonMiddle = 4;

struct WindowParams {
  int Left = 0;  // screen position of the client area's top-left corner
  int Top = 0;
  int Width = 1;  // client size
  int Height = 1;
  bool Borderless = false;
  // A dialog box: its size is fixed, and the window manager offers no maximising.
  bool Dialog = false;
  // The window it belongs to (0: none): it stays above its owner and has no taskbar entry of
  // its own.
  NativeWindowId Owner = 0;
  // What the window manager shows for it (taskbar, window switcher, title bar).
  std::string Title;
  // Whether a left press at a client point moves the window. Systems on which the program
  // cannot place its windows itself (Wayland) hand such presses to their own move, and the
  // press is not posted; elsewhere the program moves the window (TForm's drag).
  std::function<bool(TPoint client)> MovesWindowAt;
  // Input and window events for the window are posted to this target of the main loop.
  TargetId Target = 0;
};

// An RGBA image (4 bytes a pixel, red first), e.g. a window icon of 32 x 32.
struct IconImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgba;
  // Pixels that outlive every window (the program's built-in data), read in place of Rgba when
  // Rgba is empty: a size the window system never shows is then never read, and takes no
  // memory of its own.
  std::span<const uint8_t> Lasting{};

  std::span<const uint8_t> Pixels() const {
    return Rgba.empty() ? Lasting : std::span<const uint8_t>(Rgba);
  }
  bool operator==(const IconImage& other) const {
    return Width == other.Width && Height == other.Height &&
           std::ranges::equal(Pixels(), other.Pixels());
  }
};
// One icon drawn at several sizes; the window manager picks the size it shows.
using IconSet = std::vector<IconImage>;
// Every window shows the application's one icon: one copy serves them all.
using SharedIcons = std::shared_ptr<const IconSet>;

// The seam to a windowing backend: SDL on Linux (backend/sdl), the system's own windows on
// Windows (backend/win32), in-memory windows for tests (backend/headless). GUI thread only.
//
// Events the backend posts to a window's target (client coordinates in LParam, see
// MakePointParam; WParam holds MK_ flags):
// - WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN, WM_[LRM]BUTTONUP, WM_[LRM]BUTTONDBLCLK (the second press
//   of a double click comes as DBLCLK instead of DOWN). While a button is held the window that
//   got the press receives the pointer's events, also outside it. A shaped window receives
//   input only inside its shape.
// - WM_MOUSELEAVE when the pointer has left the window.
// - WM_CHAR / WM_SYSCHAR (Alt held) with the character in WParam; WM_KEYDOWN.
// - WM_CLOSE when the user asks to close it; WM_SIZE with SIZE_MINIMIZED / SIZE_RESTORED.
// A request to end the program (the process was told to quit) is posted as WM_QUIT to the
// application target.
// Failures to create a window give id 0; operations on an unknown id do nothing.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  static WindowSystem& Current();
  static bool HasCurrent();
  static void SetCurrent(WindowSystem* system);

  // Created hidden.
  virtual NativeWindowId CreateWindow(const WindowParams& params) = 0;
  virtual void DestroyWindow(NativeWindowId window) = 0;

  // Shows `area` (client coordinates) of `pixels`, the window's whole client image.
  virtual void Present(NativeWindowId window, const PixelBuffer& pixels, const TRect& area) = 0;
  // Whether the system keeps what was presented to the window pixel for pixel, so that
  // ReadPresented can give it back: the caller may then hold no copy of its own.
  virtual bool KeepsPresented(NativeWindowId /*window*/) { return false; }
  // The window's whole client image as presented, into `image`; false (and `image` as it
  // was) where the system keeps no exact copy of it.
  virtual bool ReadPresented(NativeWindowId /*window*/, PixelBuffer& /*image*/) { return false; }

  // The window shows and takes input only inside these client rectangles; empty: all of it.
  virtual void SetShape(NativeWindowId window, const std::vector<TRect>& rects) = 0;
  virtual void SetBorderless(NativeWindowId window, bool borderless) = 0;
  virtual void SetTitle(NativeWindowId window, const std::string& title) = 0;
  virtual void Move(NativeWindowId window, int left, int top) = 0;
  virtual void Resize(NativeWindowId window, int width, int height) = 0;
  // Showing also raises the window above the others.
  virtual void Show(NativeWindowId window) = 0;
  virtual void Hide(NativeWindowId window) = 0;
  virtual void Minimize(NativeWindowId window) = 0;
  virtual void Restore(NativeWindowId window) = 0;
  virtual void SetCursor(NativeWindowId window, TCursor cursor) = 0;
  virtual void SetIcon(NativeWindowId window, SharedIcons icons) = 0;

  // The pointer's screen position and its held buttons (kButton* flags), as of now.
  virtual TPoint PointerPosition() = 0;
  virtual uint32_t PointerButtons() = 0;
  // Size of the primary display. Like every position and size here it is in the program's
  // pixels: a backend that shows windows at a display scale divides by it (see DisplayScale).
  virtual TSize ScreenSize() = 0;

  void SetApplicationTarget(TargetId target) { applicationTarget_ = target; }
  TargetId ApplicationTarget() const { return applicationTarget_; }

 private:
  TargetId applicationTarget_ = 0;
};

}  // namespace platform
