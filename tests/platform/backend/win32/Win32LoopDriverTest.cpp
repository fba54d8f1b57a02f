#include "platform/backend/win32/Win32LoopDriver.h"

#include <gtest/gtest.h>

#include "platform/backend/win32/Win32Api.h"
#include "platform/services/EventLoop.h"

// What only the Windows driver has: window messages dispatched to their windows, and the pump
// held while the system runs a modal loop (the rest is the loop-driver contract).

namespace platform::win32 {
namespace {

TEST(Win32LoopDriverTest, ThreadMessagesReachTheRouterAndWindowMessagesTheirWindow) {
  Win32LoopDriver driver;
  EventLoop loop(driver);
  uint32_t seen = 0;
  uintptr_t seenW = 0;
  intptr_t seenL = 0;
  driver.SetThreadMessageRouter([&](EventLoop&, uint32_t msg, uintptr_t w, intptr_t l) {
    seen = msg;
    seenW = w;
    seenL = l;
  });
  ASSERT_NE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 3, -4), 0);

  static UINT windowSaw = 0;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_APP + 8) {
      windowSaw = msg;
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  };
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrlenvoLoopTest";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(0, L"OrlenvoLoopTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(PostMessageW(window, WM_APP + 8, 0, 0), 0);

  loop.ProcessPending();
  EXPECT_EQ(seen, static_cast<uint32_t>(WM_APP + 7));
  EXPECT_EQ(seenW, 3u);
  EXPECT_EQ(seenL, -4);
  EXPECT_EQ(windowSaw, static_cast<UINT>(WM_APP + 8));
  EXPECT_EQ(driver.WindowMessagesDispatched(), 1u);
  DestroyWindow(window);
  UnregisterClassW(L"OrlenvoLoopTest", windowClass.hInstance);
}

// While the system's own modal loop runs, the pump leaves the queue to it.
TEST(Win32LoopDriverTest, AHeldPumpLeavesTheQueueAlone) {
  Win32LoopDriver driver;
  EventLoop loop(driver);
  uint32_t seen = 0;
  driver.SetThreadMessageRouter([&](EventLoop&, uint32_t msg, uintptr_t, intptr_t) { seen = msg; });
  ASSERT_NE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 0, 0), 0);
  driver.HoldPump(true);
  loop.ProcessPending();
  EXPECT_EQ(seen, 0u);
  driver.HoldPump(false);
  loop.ProcessPending();
  EXPECT_EQ(seen, static_cast<uint32_t>(WM_APP + 3));
}

}  // namespace
}  // namespace platform::win32
