// A whole run on the Windows backend under Wine: a fault that leaves the program block while
// the splash shows and the intro plays takes the windows, and the streams they own, down while
// every service is still in place, then the services themselves.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/Program.h"
#include "platform/backend/win32/Win32Environment.h"
#include "platform/components/Forms.h"
#include "platform/services/CommandLine.h"
#include "tests/support/InstalledServices.h"

namespace {

using test_support::InstalledServices;
using test_support::NowInstalled;
using test_support::ServicesWitness;

TEST(Win32Environment, AFaultInTheProgramBlockTakesTheWindowsDownBeforeTheServices) {
  const char* argv[] = {"orlenvo"};
  platform::SetCommandLine(1, argv);
  const InstalledServices before = NowInstalled();
  InstalledServices during;
  InstalledServices seenByTheWindows;
  bool faultReached = false;
  try {
    platform::win32::Win32Environment environment(platform::win32::Win32Environment::WholeRun);
    during = NowInstalled();
    new ServicesWitness(platform::Application, seenByTheWindows);
    // Once the splash is up and the intro plays on the system's device.
    environment.Loop().AddTimer(1500, [] { throw std::runtime_error("fault in the block"); });
    app::RunProgram();
  } catch (const std::runtime_error& fault) {
    faultReached = std::string(fault.what()) == "fault in the block";
  }
  ASSERT_TRUE(faultReached);
  EXPECT_TRUE(during.Loop && during.Windows);
  EXPECT_NE(during.Wave, before.Wave);
  EXPECT_NE(during.Memory, before.Memory);
  EXPECT_NE(during.SoundFiles, nullptr);
  EXPECT_NE(during.Folders, nullptr);
  EXPECT_NE(during.Files, nullptr);
  EXPECT_EQ(seenByTheWindows, during);
  EXPECT_EQ(NowInstalled(), before);
  EXPECT_EQ(platform::Application, nullptr);
  // Nothing of the run is left behind: another one starts.
  platform::win32::Win32Environment again;
  EXPECT_TRUE(platform::EventLoop::HasMain());
}

}  // namespace
