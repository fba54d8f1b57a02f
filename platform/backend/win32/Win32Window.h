#pragma once

// What the window system's files share: a window's state, the focus request, the cursors.

#include <set>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/PixelBuffer.h"

namespace platform::win32 {

struct Win32WindowSystem::Window {
  Win32WindowSystem* System = nullptr;
  // Made at the window's first show or first use of its handle: a window that never shows (the
  // splash of a run that skips it) costs no system window, and one that shows is made where it
  // stands, with no moves or shapes before.
  HWND Handle = nullptr;
  std::wstring Title;
  TargetId Target = 0;
  bool Borderless = false;
  bool Dialog = false;
  NativeWindowId Owner = 0;
  int Left = 0;  // the client area, in the program's pixels
  int Top = 0;
  int Width = 1;
  int Height = 1;
  std::vector<TRect> Shape;
  bool HasRegion = false;  // a region is set: taking the shape away needs a call
  TCursor Cursor = crDefault;
  SharedIcons Icons;
  HICON BigIcon = nullptr;
  HICON SmallIcon = nullptr;
  bool Minimized = false;
  bool Shown = false;  // since the first Show: the icon is made then
  // Until then (GetTickCount64) a focus taken away from the window just shown is taken back.
  ULONGLONG ClaimFocusUntil = 0;
  bool TrackingLeave = false;
  UINT_PTR MoveTimer = 0;
  std::set<uintptr_t> KeysDown;  // as posted: each gets its WM_KEYUP
  // The whole client image in the program's pixels, as presented, and the same shown at the
  // display scale in the bitmap that WM_PAINT copies from. The bitmap stays selected into a
  // memory DC of its own from its making to its freeing: a paint (many a second while the trace
  // runs) then only copies, where making a DC each time costs the system several requests.
  PixelBuffer Image;
  HBITMAP Bitmap = nullptr;
  HDC BitmapDc = nullptr;
  HGDIOBJ BitmapDcDefault = nullptr;  // what the DC held before the bitmap, given back at the end
  uint32_t* Bits = nullptr;           // the bitmap's pixels, top row first, 0x00RRGGBB
};

// Frees the window's bitmap and its DC (both null after).
void FreeBitmap(Win32WindowSystem::Window& w);

// Posted to a window just shown, to ask for the keyboard again once what is queued is done.
// Where the window shown follows one that closed (the splash, a box), a window manager may hand
// the keyboard to a window of its own in that moment; a request dated before that counts for
// nothing (the X server drops it), so the keys would go nowhere. With kFocusRenew it asks
// anew while it still has the focus; with kFocusRegain it takes back what another program
// took.
inline constexpr UINT kAskForFocus = WM_APP + 1;
inline constexpr WPARAM kFocusRenew = 0;
inline constexpr WPARAM kFocusRegain = 1;
// How long after showing that may happen; a key or a click at the window ends it sooner.
inline constexpr ULONGLONG kFocusClaimMs = 2000;

// The system's cursor for `cursor` (null for crNone).
HCURSOR CursorOf(TCursor cursor);

}  // namespace platform::win32
