// A whole run on the Windows backend under Wine: a fault that leaves the program block while
// the splash shows and the intro plays takes the windows, and the streams they own, down while
// every service is still in place, then the services themselves.
#include <gtest/gtest.h>

#include "platform/backend/win32/Win32Environment.h"
#include "platform/services/EventLoop.h"
#include "tests/support/FaultedRun.h"

namespace {

TEST(Win32Environment, AFaultInTheProgramBlockTakesTheWindowsDownBeforeTheServices) {
  // The fault once the splash is up and the intro plays on the system's device.
  const test_support::FaultedRun run =
      test_support::RunUntilFault(1500, [](const test_support::RunInLoop& runProgram) {
        platform::win32::Win32Environment environment(platform::win32::Win32Environment::WholeRun);
        runProgram(environment.Loop());
      });
  ASSERT_TRUE(run.FaultReached);
  test_support::ExpectWindowsWentDownBeforeTheServices(run);
  EXPECT_NE(run.During.Memory, run.Before.Memory);
  EXPECT_NE(run.During.Files, nullptr);
  // Nothing of the run is left behind: another one starts.
  platform::win32::Win32Environment again;
  EXPECT_TRUE(platform::EventLoop::HasMain());
}

}  // namespace
