// The pointer's shape over a window: the program's cursors as the system's shared ones.
#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"

namespace platform::win32 {

namespace {

LPCWSTR CursorName(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return IDC_HAND;
    case crHourGlass:
      return IDC_WAIT;
    case crDrag:
    case crSizeAll:
      return IDC_SIZEALL;
    case crIBeam:
      return IDC_IBEAM;
    case crCross:
      return IDC_CROSS;
    case crNo:
      return IDC_NO;
    default:
      return IDC_ARROW;
  }
}

}  // namespace

HCURSOR CursorOf(TCursor cursor) {
  if (cursor == crNone) {
    return nullptr;
  }
  // System cursors are shared: never destroyed.
  return LoadCursorW(nullptr, CursorName(cursor));
}

void Win32WindowSystem::SetCursor(NativeWindowId window, TCursor cursor) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  w->Cursor = cursor;
  if (w->Handle == nullptr) {
    return;  // no window for the pointer to be over yet
  }
  // The system asks again (WM_SETCURSOR) when the pointer moves; set it now if it is over this
  // window, or held by it.
  POINT p;
  if (GetCapture() == w->Handle || (GetCursorPos(&p) != 0 && WindowFromPoint(p) == w->Handle)) {
    ::SetCursor(CursorOf(cursor));
  }
}

}  // namespace platform::win32
