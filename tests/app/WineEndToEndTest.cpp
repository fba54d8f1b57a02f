#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/EndToEndSupport.h"
#include "tests/app/ModelSounds.h"

namespace {

using namespace e2e;

// The Windows program under Wine, as a user runs it: orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) in
// the Windows build's own prefix, on a private sound server. The feed speaks into the
// microphone sink, whose monitor is the default source; what the program plays is recorded
// from its sink's monitor. winmm reaches the server's 22050 Hz mono sinks unresampled, so what
// is played is checked sample by sample, all but the first samples of a run while the stream
// settles (the target's PlaybackSettles). On a busy
// machine Wine's stream to the server now and then runs dry for a few milliseconds and the
// server plays silence meanwhile: such gaps are counted and shown, nothing else may differ.
class WineEndToEndTest : public EndToEndTest {
 protected:
  Hearing Hear(const std::vector<int16_t>& played, const std::function<int16_t(size_t)>& expected,
               size_t count) {
    return e2e::Hear(played, expected, count, target.PlaybackSettles);
  }

  void SetUp() override { SetUpOnServer(kWine); }
  void TearDown() override {
    EndToEndTest::TearDown();
    StopSoundServer();
  }

  // Speech over a soft hum, never silent, with the marks: 15 s, said again and again.
  std::vector<int16_t> Feed() {
    return MarkedFeed::From(Speech("Practice makes perfect. Say it again, slowly."), 15 * 22050);
  }

  // What the sink played from its first sound after `from` up to its last, once `settled`
  // samples have come after that first sound.
  std::vector<int16_t> PlayedAfter(Clock::time_point from, size_t settled) {
    std::optional<size_t> first;
    EXPECT_TRUE(WaitFor(
        [&] {
          first = recorder->FirstNonZeroAfter(from);
          return first && recorder->Size() >= *first + settled;
        },
        30s));
    if (!first) {
      return {};
    }
    std::vector<int16_t> all = recorder->Samples();
    while (all.size() > *first && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
  }

  int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed) {
    return e2e::MatchLevelledFeed(played, feed, target.PlaybackSettles);
  }
};

TEST_F(WineEndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> feed = Feed();
  Clock::time_point launched = Clock::now();
  Launch({}, {}, "", true);

  // The intro plays while the splash shows, all of it: 23 buffers, then silence.
  std::vector<int16_t> intro = BuiltInIntro();
  ASSERT_GE(intro.size(), 23u * kBufferSamples);
  intro.resize(23 * kBufferSamples);
  // From its first sound to its last.
  const size_t lead = LeadingSilence(intro);
  auto sounding = static_cast<size_t>(
      std::find_if(intro.rbegin(), intro.rend(), [](int16_t v) { return v != 0; }).base() -
      intro.begin() - static_cast<ptrdiff_t>(lead));
  std::vector<int16_t> played = PlayedAfter(launched, intro.size() + 22050);
  Hearing hearing = Hear(
      played, [&](size_t j) { return intro[lead + j]; }, sounding);
  std::printf("the intro: %zu of %zu samples heard, %d gaps of %zu\n", hearing.Heard, sounding,
              hearing.Gaps, hearing.GapSamples);
  EXPECT_EQ(hearing.Heard, sounding);
  EXPECT_EQ(hearing.End, played.size());  // nothing sounds after it

  ASSERT_NO_FATAL_FAILURE(EndTheSplashByItsButton(10s));

  // The user speaks while Record is down.
  ASSERT_NO_FATAL_FAILURE(FeedTheMicrophone(feed));
  double recordSeconds = RecordByClicks("recording.png");
  feeder.reset();
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  EXPECT_EQ(MainMismatches(Shot(), kMinButton), 0);  // the minus sign is back

  // Play: the levelled take, whole buffers of it, then silence.
  Clock::time_point playClicked = Clock::now();
  ClickPlay();
  std::this_thread::sleep_for(1000ms);
  SaveShot("playing.png");
  played = PlayedAfter(playClicked, static_cast<size_t>((recordSeconds + 1.5) * 22050));
  int buffers = MatchLevelledFeed(played, feed);
  std::printf("under Wine the take: %d buffers recorded, levelled and played\n", buffers);
  ExpectAFewSecondsOfTake(buffers, recordSeconds);

  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

// No sound server at all: winmm has no device, and Record says so in a message box.
TEST_F(WineEndToEndTest, WithNoSoundDeviceRecordSaysSoAndTheProgramGoesOn) {
  environment = {{"PULSE_SERVER", "unix:/nonexistent/native"}};
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 20s));
  ClickRec();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  SaveShot("no-sound-device.png");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

}  // namespace
