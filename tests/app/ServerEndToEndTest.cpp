// The built program on a real sound server that stops answering, on every target (the Linux
// program and orlenvo.exe under Wine): the server is a private one whose sinks are null sinks,
// the screen is the one test.sh started, clicks are made by xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "tests/app/EndToEndSupport.h"

namespace {

using namespace e2e;

class ServerEndToEndTest : public EndToEndTest, public ::testing::WithParamInterface<Target> {
 protected:
  void SetUp() override { SetUpOnServer(GetParam()); }
  void TearDown() override {
    EndToEndTest::TearDown();
    StopSoundServer();
  }

  // The rows the trace is drawn on, right of where it starts.
  static constexpr platform::TRect kTraceBand{62, 36, 167, 42};

  bool PlayUp() { return MainMismatches(Shot(), kPlayButton) == 0; }
  uint32_t MiddleOfTheScreen() { return Shot().At(screenWidth / 2, screenHeight / 2); }
};

// Stop gives the Play button back at once, and a run that goes on when the server hangs is
// reported within a few seconds.
TEST_P(ServerEndToEndTest, OnAHungSoundServerStopAnswersAtOnceAndARunningTakeIsReported) {
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, Limit(10s)));
  // What the middle of the screen shows before the box, whatever the display's background.
  const uint32_t behind = MiddleOfTheScreen();

  ClickPlay();  // the intro, 4.3 s of it
  ASSERT_TRUE(WaitFor([&] { return !PlayUp(); }, Limit(5s)));
  std::this_thread::sleep_for(300ms);
  sound->Pause();
  ClickStop();
  Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return PlayUp(); }, 5s)) << "Play stays down while the server hangs";
  double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
  EXPECT_LT(answerMs, 1000.0);
  SaveShot("hung-server-stopped.png");

  sound->Resume();
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return !PlayUp(); }, Limit(5s)));
  sound->Pause();
  // The run cannot go on: a message box says why, and the recorder is idle behind it.
  ASSERT_TRUE(WaitFor([&] { return MiddleOfTheScreen() != behind; }, Limit(8s)));
  std::this_thread::sleep_for(300ms);
  SaveShot("hung-server-reported.png");
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  // The box goes and Play is up again; the main window shows its picture but for the trace.
  ASSERT_TRUE(WaitFor([&] { return MiddleOfTheScreen() == behind && PlayUp(); }, Limit(5s)));
  EXPECT_EQ(MiddleOfTheScreen(), behind);
  Screenshot after = Shot();
  EXPECT_EQ(MainMismatches(after) - MainMismatches(after, kTraceBand), 0);
  if (!target.Windows) {
    // The Linux program's window is drawn anew behind the box, the trace cleared with it;
    // under Wine the trace of the run stays until the next.
    ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  }
  sound->Resume();
  ClickOff();
  EXPECT_EQ(WaitForExit(Limit(10s)), 0);
}

INSTANTIATE_TEST_SUITE_P(Linux, ServerEndToEndTest, ::testing::Values(kLinux));
INSTANTIATE_TEST_SUITE_P(Wine, ServerEndToEndTest, ::testing::Values(kWine));

}  // namespace
