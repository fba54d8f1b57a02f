// The instruments themselves: a private server of each kind passes a ramp through unchanged,
// the feeder's and the recorder's times agree with each other and with the wall clock, and
// the server can be made to hang, go on and die.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/Ramp.h"
#include "tests/support/sound_server/SoundServer.h"

namespace audio::testing {
namespace {

using namespace std::chrono_literals;
using Kind = RampBreak::Kind;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

TEST(RampTest, PositionsComeBackFromValuesNearTheExpectedOne) {
  struct Case {
    int64_t position;
    int64_t near;
  };
  for (Case c : {Case{0, 0}, Case{29999, 29990}, Case{30000, 29995}, Case{30005, 29990},
                 Case{123456, 120000}, Case{5, 14000}}) {
    EXPECT_EQ(RampPosition(RampValue(c.position), c.near), c.position)
        << c.position << " near " << c.near;
  }
  EXPECT_EQ(RampValue(0), 1);
  EXPECT_EQ(RampValue(RampPeriod - 1), RampPeriod);
  EXPECT_FALSE(RampPosition(0, 100));
  EXPECT_FALSE(RampPosition(-3, 100));
  EXPECT_FALSE(RampPosition(30001, 100));
}

TEST(RampTest, BreaksAreFoundWhereTheRampDoesNotGoOnByOne) {
  auto ramp = [](int64_t first, size_t count) { return MakeRamp(first, count); };
  auto join = [](std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  };
  const std::vector<int16_t> zeros(5, 0);
  struct Case {
    const char* what;
    std::vector<int16_t> samples;
    std::vector<RampBreak> breaks;
  };
  const Case cases[] = {
      {"whole, across the wrap, silence around", join({zeros, ramp(29990, 40), zeros}), {}},
      {"a gap, nothing lost", join({ramp(100, 10), zeros, ramp(110, 10)}), {{Kind::Gap, 10, 5}}},
      {"a gap where sound was lost",
       join({ramp(100, 10), zeros, ramp(115, 10)}),
       {{Kind::Gap, 10, 5}, {Kind::Lost, 15, 5}}},
      {"a repeat", join({ramp(100, 10), ramp(104, 10)}), {{Kind::Repeat, 10, 6}}},
      {"a jump", join({ramp(100, 10), ramp(2110, 10)}), {{Kind::Lost, 10, 2000}}},
      {"foreign values", join({ramp(1, 3), {-7, -7}, ramp(4, 3)}), {{Kind::Alien, 3, 2}}},
      {"nothing", zeros, {}},
  };
  for (const Case& c : cases) {
    std::vector<RampBreak> found = FindRampBreaks(c.samples);
    ASSERT_EQ(found.size(), c.breaks.size()) << c.what;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].What, c.breaks[i].What) << c.what;
      EXPECT_EQ(found[i].At, c.breaks[i].At) << c.what;
      EXPECT_EQ(found[i].Length, c.breaks[i].Length) << c.what;
    }
  }
}

class SoundServerTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    std::string whyNot;
    server = SoundServer::Start(GetParam(), whyNot);
    ASSERT_TRUE(server) << whyNot;
  }

  std::unique_ptr<SoundServer> server;
};

// Where the first `count` samples of the ramp lie in `recorded`: the index of the first
// non-zero sample, or none.
std::optional<size_t> FirstSound(const std::vector<int16_t>& recorded) {
  for (size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i] != 0) {
      return i;
    }
  }
  return std::nullopt;
}

TEST_P(SoundServerTest, ARampFedToTheMicrophoneComesBackSampleForSampleWithItsTimes) {
  std::string whyNot;
  auto recorder = MonitorRecorder::Start(whyNot, SoundServer::MicSource);
  ASSERT_TRUE(recorder) << whyNot;
  const std::vector<int16_t> ramp = MakeRamp(0, 2 * SampleRate);
  Clock::time_point before = Clock::now();
  auto feeder = Feeder::Start(ramp, whyNot);
  ASSERT_TRUE(feeder) << whyNot;
  for (int i = 0; i < 600 && !feeder->Finished(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(feeder->Finished());
  ASSERT_TRUE(recorder->WaitForSilence(200ms, 5s));
  Clock::time_point after = Clock::now();

  std::vector<int16_t> recorded = recorder->Samples();
  std::optional<size_t> first = FirstSound(recorded);
  ASSERT_TRUE(first);
  ASSERT_GE(recorded.size(), *first + ramp.size());
  EXPECT_TRUE(
      std::equal(ramp.begin(), ramp.end(), recorded.begin() + static_cast<ptrdiff_t>(*first)));
  for (const RampBreak& b : FindRampBreaks(recorded)) {
    ADD_FAILURE() << "break " << static_cast<int>(b.What) << " at " << b.At << ": " << b.Length;
  }
  EXPECT_EQ(recorder->Overflows(), 0);

  // Both instruments tell when each sample was rendered: they agree within a few ms (even on a
  // loaded machine with two cores), the times rise at the sample rate and lie within the run.
  // PipeWire tells times to within about two of its graph cycles, 128 frames (5.8 ms) at the
  // least here.
  const double agreeMs = GetParam() == ServerKind::PipeWire ? 2 * 5.8 + 4.0 : 8.0;
  for (size_t i : {size_t{0}, size_t{11025}, ramp.size() - 1}) {
    std::optional<Clock::time_point> fed = feeder->TimeOfSample(static_cast<int64_t>(i));
    std::optional<Clock::time_point> heard = recorder->TimeOf(*first + i);
    ASSERT_TRUE(fed && heard);
    EXPECT_NEAR(Ms(*heard - *fed), 0.0, agreeMs) << "sample " << i;
    EXPECT_GT(*fed, before);
    EXPECT_LT(*fed, after);
    std::optional<int64_t> at = feeder->SampleAt(*fed + 1ms);
    ASSERT_TRUE(at);
    // The two lookups take their readings by position and by time: they agree within 0.5 ms.
    EXPECT_NEAR(static_cast<double>(*at), static_cast<double>(i) + 22.05, 11.0);
  }
  EXPECT_NEAR(Ms(*feeder->TimeOfSample(SampleRate) - *feeder->TimeOfSample(0)), 1000.0, 5.0);
  EXPECT_EQ(recorder->FirstNonZeroAfter(*feeder->TimeOfSample(0) - 50ms), *first);
  EXPECT_EQ(recorder->LastNonZeroBefore(after), *first + ramp.size() - 1);
}

TEST_P(SoundServerTest, ABurstySourceDeliversTheWholeFeedInBursts) {
  std::string whyNot;
  if (GetParam() == ServerKind::PipeWire) {
    EXPECT_FALSE(server->AddBurstySource("orlenvo_bursty", 1000, whyNot));
    GTEST_SKIP() << whyNot;
  }
  ASSERT_TRUE(server->AddBurstySource("orlenvo_bursty", 1000, whyNot)) << whyNot;
  auto recorder = MonitorRecorder::Start(whyNot, "orlenvo_bursty");
  ASSERT_TRUE(recorder) << whyNot;
  const std::vector<int16_t> ramp = MakeRamp(0, 3 * SampleRate);
  ASSERT_TRUE(server->FeedBursty("orlenvo_bursty", ramp));
  // How much arrives at once: a burst comes as one lump, not spread over its second.
  size_t biggestStep = 0;
  size_t last = 0;
  std::optional<size_t> first;
  for (int i = 0; i < 600 && !(first && last >= *first + ramp.size()); ++i) {
    std::this_thread::sleep_for(10ms);
    std::vector<int16_t> recorded = recorder->Samples();
    biggestStep = std::max(biggestStep, recorded.size() - last);
    last = recorded.size();
    first = FirstSound(recorded);
  }
  std::vector<int16_t> recorded = recorder->Samples();
  ASSERT_TRUE(first);
  ASSERT_GE(recorded.size(), *first + ramp.size());
  EXPECT_TRUE(
      std::equal(ramp.begin(), ramp.end(), recorded.begin() + static_cast<ptrdiff_t>(*first)));
  EXPECT_GT(biggestStep, SampleRate / 2) << "the source delivered smoothly";
}

// The instruments outlive a server that hangs or dies: they stop growing and go away at once.
TEST_P(SoundServerTest, TheServerHangsGoesOnAndDies) {
  std::vector<pid_t> pids = server->Pids();
  ASSERT_FALSE(pids.empty());
  auto state = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close == std::string::npos ? '?' : line[close + 2];
  };
  std::string whyNot;
  auto feeder = Feeder::Start(MakeRamp(0, 10 * SampleRate), whyNot);
  auto recorder = MonitorRecorder::Start(whyNot, SoundServer::MicSource);
  ASSERT_TRUE(feeder && recorder) << whyNot;
  auto grows = [&] {
    size_t before = recorder->Size();
    std::this_thread::sleep_for(200ms);
    return recorder->Size() > before;
  };
  ASSERT_TRUE(grows());

  server->Pause();
  for (pid_t pid : pids) {
    for (int i = 0; i < 100 && state(pid) != 'T'; ++i) {
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(state(pid), 'T') << pid;
  }
  EXPECT_FALSE(grows());
  Clock::time_point start = Clock::now();
  feeder.reset();
  EXPECT_LT(Ms(Clock::now() - start), 500.0) << "a hung server held the feeder's end";
  server->Resume();
  EXPECT_TRUE(grows());
  EXPECT_TRUE(server->Pactl("info"));

  server->Kill();
  EXPECT_TRUE(server->Pids().empty());
  EXPECT_FALSE(server->Pactl("info"));
  EXPECT_FALSE(grows());
  start = Clock::now();
  recorder.reset();
  EXPECT_LT(Ms(Clock::now() - start), 500.0);
}

INSTANTIATE_TEST_SUITE_P(EachKind, SoundServerTest,
                         ::testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const auto& kind) { return std::string(ServerKindName(kind.param)); });

}  // namespace
}  // namespace audio::testing
