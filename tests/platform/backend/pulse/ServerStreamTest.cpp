// The streams on a real sound server, PulseAudio and PipeWire, through the server's own
// protocol, checked against what the server actually rendered: a ramp fed into the
// microphone tells which sound reached a take, and the monitor of the program's sink tells
// what was heard and when.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <thread>

#include "tests/platform/backend/sdl/SdlAudioFixture.h"
#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/Ramp.h"
#include "tests/support/sound_server/SoundServer.h"

namespace audio::testing {
namespace {

using namespace std::chrono_literals;

constexpr int SamplesPerBuffer = 4096;
constexpr int64_t Rate = 22050;
// 30 ms, the slack allowed at either end of a run.
constexpr int64_t Slack = 30 * Rate / 1000;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The breaks as text, for a failure message that shows what went wrong where.
std::string Describe(const std::vector<RampBreak>& breaks) {
  const char* names[] = {"gap", "lost", "repeat", "alien"};
  std::string text;
  for (const RampBreak& b : breaks) {
    text += std::string(names[static_cast<int>(b.What)]) + " of " + std::to_string(b.Length) +
            " at " + std::to_string(b.At) + "; ";
  }
  return text;
}

// True when `part` stands in `whole` sample for sample, somewhere.
bool HoldsStretch(const std::vector<int16_t>& whole, std::span<const int16_t> part) {
  if (part.empty() || part.size() > whole.size()) {
    return false;
  }
  for (size_t at = 0; at + part.size() <= whole.size(); ++at) {
    if (whole[at] == part.front() &&
        std::equal(part.begin(), part.end(), whole.begin() + static_cast<ptrdiff_t>(at))) {
      return true;
    }
  }
  return false;
}

class ServerStreamTest : public SdlAudioFixture, public ::testing::WithParamInterface<ServerKind> {
 protected:
  void SetUp() override {
    SdlAudioFixture::SetUp();
    std::string whyNot;
    sound = SoundServer::Start(GetParam(), whyNot);
    ASSERT_TRUE(sound) << whyNot;
    UseServerProtocol();
  }
  void TearDown() override {
    if (sound) {
      sound->Resume();
    }
    SdlAudioFixture::TearDown();
    sound.reset();
  }

  std::unique_ptr<SoundServer> sound;
};

// A capture handler that keeps everything it is handed.
struct Keeper {
  std::vector<int16_t> samples;
  bool operator()(void* buffer, int32_t& size) {
    auto* data = static_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), data, data + size / 2);
    return true;
  }
};

// A playback feed of `buffers` buffers of the ramp, then nothing; endless with -1.
struct RampOut {
  int buffers = -1;
  int64_t next = 0;
  bool operator()(void* buffer, int32_t& size) {
    if (buffers >= 0 && next >= static_cast<int64_t>(buffers) * SamplesPerBuffer) {
      return false;
    }
    std::vector<int16_t> ramp = MakeRamp(next, static_cast<size_t>(size / 2));
    std::copy(ramp.begin(), ramp.end(), static_cast<int16_t*>(buffer));
    next += size / 2;
    return true;
  }
};

TEST_P(ServerStreamTest, TakeHoldsWhatWasSaidFromThePressToTheStop) {
  std::string whyNot;
  auto feeder = Feeder::Start(MakeRamp(0, 20 * Rate), whyNot);
  ASSERT_TRUE(feeder) << whyNot;
  // What the server renders into the microphone, for comparison. Its recorder also keeps that
  // sink rendering in small blocks: PipeWire's null sink, fed by one low-latency stream with
  // nothing else on it, now and then drops or pads one 64-frame cycle of what its monitor
  // gives.
  auto mic = MonitorRecorder::Start(whyNot, SoundServer::MicSource);
  ASSERT_TRUE(mic) << whyNot;
  RunFor(300ms);
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  Clock::time_point pressed = Clock::now();
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  RunFor(2500ms);
  Clock::time_point stopped = Clock::now();
  int32_t whole = in->DoneCount();
  in->StopImmediately();

  ASSERT_EQ(keeper.samples.size(), static_cast<size_t>(whole) * SamplesPerBuffer);
  ASSERT_GE(whole, 10);
  // The take begins with the sound at the press, within 30 ms: PipeWire starts a capture with
  // one 64-frame cycle of silence, or of sound from just before.
  std::vector<RampBreak> breaks = FindRampBreaks(keeper.samples);
  size_t from = 0;
  while (!breaks.empty() && breaks.front().At < static_cast<size_t>(Slack)) {
    from = breaks.front().At + static_cast<size_t>(std::max<int64_t>(breaks.front().Length, 0));
    breaks.erase(breaks.begin());
  }
  while (from < keeper.samples.size() && keeper.samples[from] == 0) {
    ++from;
  }
  ASSERT_LT(from, static_cast<size_t>(Slack));
  // From there on the take is exactly what the server rendered into the microphone: nothing
  // lost, repeated or added on the way (a cycle the server itself dropped is gone from both).
  std::span<const int16_t> take(keeper.samples.data() + from, keeper.samples.size() - from);
  EXPECT_TRUE(HoldsStretch(mic->Samples(), take)) << Describe(breaks);
  std::optional<int64_t> atPress = feeder->SampleAt(pressed);
  std::optional<int64_t> atStop = feeder->SampleAt(stopped);
  ASSERT_TRUE(atPress && atStop);
  std::optional<int64_t> first = RampPosition(take.front(), *atPress);
  std::optional<int64_t> last = RampPosition(take.back(), *atStop);
  ASSERT_TRUE(first && last);
  // The first sound of the take is the sound at the press.
  EXPECT_NEAR(static_cast<double>(*first - static_cast<int64_t>(from)),
              static_cast<double>(*atPress), Slack)
      << "ms: " << (*first - *atPress) * 1000.0 / Rate;
  // What was said up to the stop is there but for the partly filled buffer stopping drops.
  EXPECT_LE(*atStop - *last, SamplesPerBuffer + Slack)
      << "ms lost: " << (*atStop - *last) * 1000.0 / Rate;
  EXPECT_LE(*last, *atStop + Slack);
}

TEST_P(ServerStreamTest, PlaybackIsHeardWholeAndEachBufferIsDoneOnceHeard) {
  std::string whyNot;
  auto recorder = MonitorRecorder::Start(whyNot);
  ASSERT_TRUE(recorder) << whyNot;
  RunFor(200ms);
  constexpr int Buffers = 8;
  RampOut feed{.buffers = Buffers};
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  out->SetPaused(true);
  Clock::time_point pressed = Clock::now();
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  out->SetPaused(false);
  std::vector<Clock::time_point> doneAt;
  Clock::time_point closedAt{};
  ASSERT_TRUE(RunUntil(
      [&] {
        while (static_cast<int>(doneAt.size()) < out->DoneCount()) {
          doneAt.push_back(Clock::now());
        }
        if (!out->Streaming() && closedAt == Clock::time_point{}) {
          closedAt = Clock::now();
        }
        return !out->Streaming();
      },
      20s));
  ASSERT_TRUE(recorder->WaitUntilRecorded(Clock::now() + 200ms, 5s));

  std::vector<int16_t> heard = recorder->Samples();
  std::optional<size_t> start = recorder->FirstNonZeroAfter(pressed);
  ASSERT_TRUE(start);
  std::vector<int16_t> played(heard.begin() + static_cast<ptrdiff_t>(*start), heard.end());
  while (!played.empty() && played.back() == 0) {
    played.pop_back();
  }
  // Every buffer whole, in order, with no gap and no repeat.
  ASSERT_EQ(played.size(), static_cast<size_t>(Buffers) * SamplesPerBuffer);
  EXPECT_EQ(Describe(FindRampBreaks(played)), "");
  EXPECT_EQ(played.front(), RampValue(0));
  // A buffer is reported done only once its last sample has sounded (30 ms allowed).
  ASSERT_EQ(doneAt.size(), static_cast<size_t>(Buffers));
  for (int k = 0; k < Buffers; ++k) {
    std::optional<Clock::time_point> lastHeard =
        recorder->TimeOf(*start + static_cast<size_t>(k + 1) * SamplesPerBuffer - 1);
    ASSERT_TRUE(lastHeard);
    EXPECT_GT(Ms(doneAt[static_cast<size_t>(k)] - *lastHeard), -30.0) << "buffer " << k;
  }
  EXPECT_GT(Ms(closedAt - *recorder->TimeOf(*start + played.size() - 1)), -30.0);
}

TEST_P(ServerStreamTest, StopSilencesAtOnceWithoutWaitingForTheServer) {
  std::string whyNot;
  auto recorder = MonitorRecorder::Start(whyNot);
  ASSERT_TRUE(recorder) << whyNot;
  RampOut feed;
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  RunFor(600ms);
  Clock::time_point stop = Clock::now();
  out->StopImmediately();
  Clock::time_point back = Clock::now();
  EXPECT_LT(Ms(back - stop), 100.0);
  ASSERT_TRUE(recorder->WaitUntilRecorded(back + 300ms, 5s));
  std::optional<size_t> last = recorder->LastNonZeroBefore(back + 300ms);
  ASSERT_TRUE(last);
  // What the server still held was dropped: the sound ends within 40 ms of the stop.
  EXPECT_LT(Ms(*recorder->TimeOf(*last) - stop), 40.0);
}

TEST_P(ServerStreamTest, AHungServerNeverHoldsTheCallerAndIsReportedAsLost) {
  RampOut feed;
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  RunFor(500ms);
  sound->Pause();
  // Both runs end by themselves within a few seconds, with a text that says why.
  Clock::time_point hung = Clock::now();
  ASSERT_TRUE(RunUntil([&] { return !out->Streaming() && !in->Streaming(); }, 8s));
  EXPECT_LT(Ms(Clock::now() - hung), 4000.0);
  EXPECT_NE(out->ErrorText().find("stopped answering"), std::string::npos) << out->ErrorText();
  EXPECT_NE(in->ErrorText().find("stopped answering"), std::string::npos) << in->ErrorText();
  // Stopping a run on the hung server returns at once.
  ASSERT_FALSE(out->Start(out));  // the server does not answer the open
  sound->Resume();
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  sound->Pause();
  Clock::time_point stop = Clock::now();
  out->StopImmediately();
  EXPECT_LT(Ms(Clock::now() - stop), 100.0);
}

TEST_P(ServerStreamTest, AServerThatHangsBeforeTheFirstOpenFailsTheStartWithinSeconds) {
  sound->Pause();
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = RampOut{};
  Clock::time_point pressed = Clock::now();
  // Not handed to SDL's drivers, which would wait on the same server for ever.
  EXPECT_FALSE(out->Start(out));
  EXPECT_LT(Ms(Clock::now() - pressed), 4000.0);
  EXPECT_NE(out->ErrorText().find("did not answer"), std::string::npos) << out->ErrorText();
}

TEST_P(ServerStreamTest, ADeadServerEndsTheRunsAndWhatItGaveBackIsNotCounted) {
  // A short take: the server goes while the last of its buffers are queued.
  RampOut feed{.buffers = 3};
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  RunFor(100ms);
  sound->Kill();
  ASSERT_TRUE(RunUntil([&] { return !out->Streaming() && !in->Streaming(); }, 5s));
  EXPECT_EQ(out->ErrorText().rfind(platform::WaveResultText(platform::waveerr::DeviceLost), 0), 0u)
      << out->ErrorText();
  EXPECT_EQ(in->ErrorText().rfind(platform::WaveResultText(platform::waveerr::DeviceLost), 0), 0u)
      << in->ErrorText();
  // 100 ms in, no buffer had been heard: none counts as played.
  EXPECT_EQ(out->DoneCount(), 0);
  EXPECT_EQ(keeper.samples.size(), static_cast<size_t>(in->DoneCount()) * SamplesPerBuffer);
}

TEST_P(ServerStreamTest, ASourceThatDeliversInBurstsLosesNothing) {
  std::string whyNot;
  if (!sound->AddBurstySource("orlenvo_burst", 2000, whyNot)) {
    GTEST_SKIP() << whyNot;
  }
  ASSERT_TRUE(sound->Pactl("set-default-source orlenvo_burst"));
  constexpr int64_t Fed = 5 * Rate;
  ASSERT_TRUE(sound->FeedBursty("orlenvo_burst", MakeRamp(0, Fed)));
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  // Everything fed arrives, in order, whole buffers of it as they come back.
  ASSERT_TRUE(RunUntil([&] { return keeper.samples.size() >= static_cast<size_t>(Fed); }, 15s))
      << keeper.samples.size();
  in->StopImmediately();
  std::vector<int16_t> fed(keeper.samples.begin(), keeper.samples.begin() + Fed);
  size_t firstSound = 0;
  while (firstSound < fed.size() && fed[firstSound] == 0) {
    ++firstSound;
  }
  ASSERT_LT(firstSound, fed.size());
  EXPECT_EQ(fed[firstSound], RampValue(0));
  EXPECT_EQ(Describe(FindRampBreaks(keeper.samples)), "");
  std::vector<int16_t> nonZero;
  std::copy_if(keeper.samples.begin(), keeper.samples.end(), std::back_inserter(nonZero),
               [](int16_t s) { return s != 0; });
  EXPECT_EQ(nonZero.size(), static_cast<size_t>(Fed));
}

// Where no server runs the program's words say so and what to do, in both directions; SDL's
// own reason stays for a driver the user chose in SDL_AUDIODRIVER.
struct NoServerCase {
  const char* name;
  const char* driver;
  bool capture;
  bool saysNoServer;
};

void PrintTo(const NoServerCase& c, std::ostream* os) {
  *os << c.name;
}

class NoServerTest : public SdlAudioFixture, public ::testing::WithParamInterface<NoServerCase> {
 protected:
  void SetUp() override {
    SdlAudioFixture::SetUp();
    for (const char* name : {"PULSE_SERVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    UseServerProtocol();
  }
  void TearDown() override {
    SdlAudioFixture::TearDown();
    for (const auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_P(NoServerTest, TheStartFailsWithTextsThatTellWhy) {
  const NoServerCase& c = GetParam();
  setenv("SDL_AUDIODRIVER", c.driver, 1);
  setenv("SDL_DISKAUDIOFILEIN", (dir / "missing.raw").c_str(), 1);
  auto* in = new TAudioIn(&owner);
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = RampOut{};
  auto start = [&] { return c.capture ? in->Start(in) : out->Start(out); };
  auto text = [&] { return c.capture ? in->ErrorText() : out->ErrorText(); };
  ASSERT_FALSE(start());
  if (c.saysNoServer) {
    EXPECT_EQ(text(), platform::pulse::PulseWaveSystem::NoServerText);
    EXPECT_NE(text().find("No sound server answered"), std::string::npos);
    EXPECT_NE(text().find("systemctl --user start pipewire-pulse"), std::string::npos);
    EXPECT_NE(text().find("pulseaudio --start"), std::string::npos);
  } else {
    EXPECT_EQ(text().find("sound server"), std::string::npos) << text();
    EXPECT_NE(text().find("missing.raw"), std::string::npos) << text();
    return;
  }
  // A server that comes up later is used at the next start.
  std::string whyNot;
  auto sound = SoundServer::Start(ServerKind::PulseAudio, whyNot);
  ASSERT_TRUE(sound) << whyNot;
  ASSERT_TRUE(start()) << text();
  in->StopImmediately();
  out->StopImmediately();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoServerTest,
    ::testing::Values(NoServerCase{"PlaybackWithoutServer", "pulseaudio", false, true},
                      NoServerCase{"CaptureWithoutServer", "pulseaudio", true, true},
                      NoServerCase{"CaptureOnTheDiskDriverChosen", "disk", true, false}),
    [](const ::testing::TestParamInfo<NoServerCase>& param) {
      return std::string(param.param.name);
    });

INSTANTIATE_TEST_SUITE_P(Servers, ServerStreamTest,
                         ::testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const ::testing::TestParamInfo<ServerKind>& param) {
                           return std::string(ServerKindName(param.param));
                         });

}  // namespace
}  // namespace audio::testing
