// The yardstick for the Windows program's figures: a bare Win32 program that shows one shaped
// 167 x 170 window (an ellipse, by SetWindowRgn), paints it from a bitmap and then waits on its
// message queue with a 10 ms tick (the system's timer at 1 ms), doing nothing else.
#include "bench/win32/BareWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (bare::ShowWindowOfClass(instance, L"BareShapedWindow", L"bare", &bare::WindowProcedure,
                              bare::Shape::Ellipse) == nullptr) {
    return 1;
  }
  unsigned long ticks = 0;
  return bare::RunTicking([&] { ++ticks; },  // the tick itself does nothing
                          [&] { return static_cast<int>(ticks & 0x7F); });
}
