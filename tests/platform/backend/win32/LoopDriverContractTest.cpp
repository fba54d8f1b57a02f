// The loop-driver contract on the Windows driver: the thread's message queue is the native
// queue.
#include <functional>
#include <memory>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32LoopDriver.h"
#include "tests/platform/contract/LoopDriverContract.h"

namespace platform::testing {
namespace {

struct Win32LoopBackend {
  static constexpr bool NativeEventsWakeTheWait = true;
  static constexpr uint32_t kNative = WM_APP + 9;

  void SetUp() {
    driver = std::make_unique<win32::Win32LoopDriver>();
    driver->SetThreadMessageRouter([this](EventLoop&, uint32_t msg, uintptr_t, intptr_t) {
      if (msg == kNative) {
        seen = true;
      }
    });
  }
  void TearDown() { driver.reset(); }
  LoopDriver& Driver() { return *driver; }
  // A thread message to the GUI thread, which any thread may post.
  std::function<void()> NativePoster() {
    return [gui = GetCurrentThreadId()] { PostThreadMessageW(gui, kNative, 0, 0); };
  }
  bool NativeEventSeen() const { return seen; }

  std::unique_ptr<win32::Win32LoopDriver> driver;
  bool seen = false;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LoopDriverContract, ::testing::Types<Win32LoopBackend>);

}  // namespace platform::testing
