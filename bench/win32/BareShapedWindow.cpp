// The yardstick for the Windows program's figures: a bare Win32 program that shows one shaped
// 167 x 170 window (an ellipse, by SetWindowRgn), paints it from a bitmap and then waits on its
// message queue with a 10 ms tick (the system's timer at 1 ms), doing nothing else.
#include "platform/backend/win32/Win32Api.h"

namespace {

constexpr int kWidth = 167;
constexpr int kHeight = 170;

LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  timeBeginPeriod(1);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"BareShapedWindow";
  RegisterClassW(&windowClass);
  const int left = GetSystemMetrics(SM_CXSCREEN) - kWidth;
  const int top = GetSystemMetrics(SM_CYSCREEN) - kHeight - 30;
  HWND window = CreateWindowExW(0, L"BareShapedWindow", L"bare", WS_POPUP, left, top, kWidth,
                                kHeight, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  SetWindowRgn(window, CreateEllipticRgn(0, 0, kWidth, kHeight), FALSE);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const LONGLONG tick = frequency.QuadPart / 100;  // 10 ms
  LONGLONG due = now.QuadPart + tick;
  unsigned long ticks = 0;
  for (;;) {
    QueryPerformanceCounter(&now);
    if (now.QuadPart >= due) {
      ++ticks;  // the tick itself does nothing
      due += tick;
      if (due <= now.QuadPart) {
        due = now.QuadPart + tick;  // missed ticks are not made up
      }
    }
    DWORD wait = static_cast<DWORD>((due - now.QuadPart) * 1000 / frequency.QuadPart + 1);
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == platform::win32::sys::WM_QUIT) {
        timeEndPeriod(1);
        return static_cast<int>(ticks & 0x7F);
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}
