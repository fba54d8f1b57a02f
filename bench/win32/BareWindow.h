#pragma once

// What the bare Win32 floors share: one 167 x 170 popup window in the screen's lower right,
// painted in one colour, and a message loop with a 10 ms tick (the system's timer at 1 ms). All
// inline, so that each floor makes the same calls, in the same order, as if written out in it.
#include "platform/backend/win32/Win32Api.h"

namespace bare {

constexpr int kWidth = 167;
constexpr int kHeight = 170;

// Paints the window in its one colour and ends the loop on a close request.
inline LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case platform::win32::sys::WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      HBRUSH brush = CreateSolidBrush(platform::win32::sys::Rgb(90, 80, 160));
      FillRect(dc, &paint.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case platform::win32::sys::WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

enum class Shape { Rectangle, Ellipse };

// Sets the system's timer to 1 ms, then registers the class, makes the window (an ellipse by
// SetWindowRgn when asked), shows and paints it; null when the window cannot be made.
inline HWND ShowWindowOfClass(HINSTANCE instance, const wchar_t* className, const wchar_t* title,
                              WNDPROC procedure, Shape shape) {
  timeBeginPeriod(1);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  const int left = GetSystemMetrics(SM_CXSCREEN) - kWidth;
  const int top = GetSystemMetrics(SM_CYSCREEN) - kHeight - 30;
  HWND window = CreateWindowExW(0, className, title, WS_POPUP, left, top, kWidth, kHeight, nullptr,
                                nullptr, instance, nullptr);
  if (window == nullptr) {
    return nullptr;
  }
  if (shape == Shape::Ellipse) {
    SetWindowRgn(window, CreateEllipticRgn(0, 0, kWidth, kHeight), FALSE);
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return window;
}

// Waits on the message queue, calling `tick` every 10 ms (missed ticks are not made up), until
// WM_QUIT; then `quit` gives the exit status, and the system's timer is set back.
template <typename Tick, typename Quit>
int RunTicking(Tick tick, Quit quit) {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const LONGLONG period = frequency.QuadPart / 100;  // 10 ms
  LONGLONG due = now.QuadPart + period;
  for (;;) {
    QueryPerformanceCounter(&now);
    if (now.QuadPart >= due) {
      tick();
      due += period;
      if (due <= now.QuadPart) {
        due = now.QuadPart + period;
      }
    }
    DWORD wait = static_cast<DWORD>((due - now.QuadPart) * 1000 / frequency.QuadPart + 1);
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == platform::win32::sys::WM_QUIT) {
        const int status = quit();
        timeEndPeriod(1);
        return status;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace bare
