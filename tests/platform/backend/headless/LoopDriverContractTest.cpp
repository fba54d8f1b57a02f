// The loop-driver contract on the headless driver: its clock moves on to the next timer at
// once, and its pump hook stands in for the native queue.
#include <atomic>
#include <functional>

#include "platform/backend/headless/HeadlessLoopDriver.h"
#include "tests/platform/contract/LoopDriverContract.h"

namespace platform::testing {
namespace {

struct HeadlessLoopBackend {
  // Its native events are what the test injects on the GUI thread when the loop pumps.
  static constexpr bool NativeEventsWakeTheWait = false;

  void SetUp() {
    driver.OnPump = [this](EventLoop&) {
      if (pending.exchange(false)) {
        seen = true;
      }
    };
  }
  void TearDown() {}
  LoopDriver& Driver() { return driver; }
  std::function<void()> NativePoster() {
    return [this] { pending = true; };
  }
  bool NativeEventSeen() const { return seen; }

  headless::HeadlessLoopDriver driver;
  std::atomic<bool> pending{false};
  bool seen = false;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Headless, LoopDriverContract, ::testing::Types<HeadlessLoopBackend>);

}  // namespace platform::testing
