/*
 * Checks that the Win32 driver's wait ends for a wake-up, a timer or a native message, and that
 * pumped messages reach the right receiver. Some tests call the driver directly; the others run it
 * under an EventLoop, built after the driver it refers to. Native messages are posted to the
 * test's own thread, whose queue the driver pumps. Elapsed times come from the driver's clock,
 * with a loose 2 s ceiling where a wait must end early.
 */
#include "platform/backend/win32/Win32LoopDriver.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/backend/win32/Win32Api.h"
#include "platform/services/EventLoop.h"

namespace platform::win32 {
namespace {

using namespace std::chrono_literals;

TEST(Win32LoopDriverTest, PostFromAnotherThreadWakesTheWait) {
  Win32LoopDriver driver;
  EventLoop loop(driver);
  // Zero means nothing has arrived yet, so the posted message number must be nonzero for RunUntil
  // to stop.
  int received = 0;
  TargetId target = loop.AddTarget([&](const Message& m) { received = static_cast<int>(m.Msg); });
  std::thread poster([&] {
    // The delay gives the loop time to block first, so that the post has to end a wait already
    // under way.
    std::this_thread::sleep_for(30ms);
    loop.Post(target, {5});
  });
  Micros start = driver.Now();
  loop.RunUntil([&] { return received != 0; });
  poster.join();
  EXPECT_EQ(received, 5);
  EXPECT_LT(driver.Now() - start, 2s);
}

TEST(Win32LoopDriverTest, AWakeBeforeTheWaitEndsIt) {
  Win32LoopDriver driver;
  driver.Wake();
  Micros start = driver.Now();
  driver.Wait(std::nullopt);  // would never return without the pending wake-up
  EXPECT_LT(driver.Now() - start, 2s);
}

TEST(Win32LoopDriverTest, TimerTicksNoEarlierThanItsInterval) {
  Win32LoopDriver driver;
  EventLoop loop(driver);
  int ticks = 0;
  loop.AddTimer(10, [&] { ++ticks; });
  Micros start = driver.Now();
  loop.RunUntil([&] { return ticks == 5; });
  // Five ticks of 10 ms need at least 50 ms; with no upper bound, a slow machine cannot fail this.
  EXPECT_GE(driver.Now() - start, 50ms);
}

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
  // A thread message has no window, so DispatchMessage could not deliver it; the negative last
  // argument shows that the sign survives the trip to the router.
  ASSERT_NE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 3, -4), 0);

  // Static because a lambda used as a window procedure cannot capture locals.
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
  // Only the posted window message counts: the thread message went to the router, and messages
  // sent during window creation bypass the queue.
  EXPECT_EQ(driver.WindowMessagesDispatched(), 1u);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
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

// The queue's messages end a wait: a message posted from another thread wakes it without Wake.
TEST(Win32LoopDriverTest, ANativeMessageEndsTheWait) {
  Win32LoopDriver driver;
  // Taken here because inside the lambda the call would return the poster's own id.
  DWORD gui = GetCurrentThreadId();
  std::thread poster([&] {
    std::this_thread::sleep_for(30ms);
    PostThreadMessageW(gui, WM_APP + 9, 0, 0);
  });
  Micros start = driver.Now();
  driver.Wait(std::nullopt);
  poster.join();
  EXPECT_LT(driver.Now() - start, 2s);
}

}  // namespace
}  // namespace platform::win32
