#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SdlAudioFixture.h"
#include "platform/backend/sdl/SdlWaveDevice.h"

namespace audio::testing {
namespace {

using namespace std::chrono_literals;
using namespace platform;

constexpr int SamplesPerBuffer = 4096;

// A playback feed of `buffers` whole buffers of the pattern, then nothing.
struct PatternOut {
  int buffers = 0;
  int64_t next = 0;
  int calls = 0;
  bool operator()(void* buffer, int32_t& size) {
    ++calls;
    if (next >= static_cast<int64_t>(buffers) * SamplesPerBuffer) {
      return false;
    }
    auto* samples = static_cast<int16_t*>(buffer);
    for (int32_t i = 0; i < size / 2; ++i) {
      samples[i] = PatternSample(next++);
    }
    return true;
  }
};

// A capture handler that keeps every buffer and the size it was handed.
struct Keeper {
  std::vector<int16_t> samples;
  std::vector<int32_t> sizes;
  bool operator()(void* buffer, int32_t& size) {
    sizes.push_back(size);
    auto* data = static_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), data, data + size / 2);
    return true;
  }
};

std::vector<int16_t> WithoutSilence(const std::vector<int16_t>& samples) {
  std::vector<int16_t> sound;
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(sound),
               [](int16_t s) { return s != 0; });
  return sound;
}

using SdlDiskAudioTest = SdlAudioFixture;

TEST_F(SdlDiskAudioTest, PlaybackWritesExactlyWhatTheFeedSuppliedAndClosesItself) {
  UseDisk(4);
  PatternOut feed{.buffers = 30};
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  out->SetPaused(true);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  out->SetPaused(false);
  ASSERT_TRUE(RunUntil([&] { return !out->Streaming(); }, 60s));
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_EQ(out->DoneCount(), 30);
  EXPECT_EQ(out->FillCount(), 30);

  // The device plays silence wherever it had nothing queued; the pattern has none.
  std::vector<int16_t> written = ReadSamples(OutFile());
  std::vector<int16_t> sound = WithoutSilence(written);
  ASSERT_EQ(sound.size(), 30u * SamplesPerBuffer);
  for (size_t i = 0; i < sound.size(); ++i) {
    ASSERT_EQ(sound[i], PatternSample(static_cast<int64_t>(i))) << "sample " << i;
  }
}

TEST_F(SdlDiskAudioTest, CaptureDeliversTheInputInOrderInWholeBuffers) {
  UseDisk(8);
  std::vector<int16_t> input(10 * SamplesPerBuffer + 1234);
  for (size_t i = 0; i < input.size(); ++i) {
    input[i] = PatternSample(static_cast<int64_t>(i));
  }
  WriteSamples(InFile(), input);
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  ASSERT_TRUE(RunUntil([&] { return in->DoneCount() >= 12; }, 60s));
  in->StopImmediately();
  EXPECT_FALSE(in->Streaming());

  EXPECT_EQ(keeper.sizes, std::vector<int32_t>(keeper.sizes.size(), 8192));
  ASSERT_GE(keeper.samples.size(), 12u * SamplesPerBuffer);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), keeper.samples.begin()));
  // Past the end of the input the device records silence.
  EXPECT_TRUE(std::all_of(keeper.samples.begin() + static_cast<ptrdiff_t>(input.size()),
                          keeper.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SdlDiskAudioTest, StopImmediatelyHaltsBothStreamsAtOnce) {
  UseDisk(4);
  WriteSamples(InFile(), std::vector<int16_t>(100 * SamplesPerBuffer, 5));
  PatternOut feed{.buffers = 1000};
  Keeper keeper;
  auto* out = new TAudioOut(&owner);
  auto* in = new TAudioIn(&owner);
  out->OnFillBuffer = std::ref(feed);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  ASSERT_TRUE(RunUntil([&] { return out->DoneCount() >= 3 && in->DoneCount() >= 3; }, 60s));

  out->StopImmediately();
  in->StopImmediately();
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(in->Streaming());
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_FALSE(in->DeviceOpen());
  int fills = feed.calls;
  size_t delivered = keeper.sizes.size();
  const size_t written = ReadSamples(OutFile()).size();
  RunFor(300ms);
  EXPECT_EQ(feed.calls, fills);
  EXPECT_EQ(keeper.sizes.size(), delivered);
  // Nothing of the stream sounds after the stop. The device is paused at once and closed on a
  // thread of its own; until that close has run (later on a busy machine) the disk driver
  // writes the silence of a paused device.
  std::vector<int16_t> after = ReadSamples(OutFile());
  ASSERT_GE(after.size(), written);
  EXPECT_TRUE(std::all_of(after.begin() + static_cast<ptrdiff_t>(written), after.end(),
                          [](int16_t s) { return s == 0; }));
}

TEST_F(SdlDiskAudioTest, PositionAdvancesWhileRunningAndIsZeroWhenStopped) {
  UseDisk(10);
  WriteSamples(InFile(), std::vector<int16_t>(100 * SamplesPerBuffer, 5));
  PatternOut feed{.buffers = 1000};
  auto* out = new TAudioOut(&owner);
  auto* in = new TAudioIn(&owner);
  out->OnFillBuffer = std::ref(feed);
  EXPECT_EQ(out->PositionSeconds(), 0.0);
  EXPECT_EQ(in->PositionSeconds(), 0.0);
  ASSERT_TRUE(out->Start(out));
  ASSERT_TRUE(in->Start(in));
  std::vector<double> outSeen{out->PositionSeconds()};
  std::vector<double> inSeen{in->PositionSeconds()};
  for (int i = 0; i < 6; ++i) {
    RunFor(60ms);
    outSeen.push_back(out->PositionSeconds());
    inSeen.push_back(in->PositionSeconds());
  }
  EXPECT_TRUE(std::is_sorted(outSeen.begin(), outSeen.end()));
  EXPECT_TRUE(std::is_sorted(inSeen.begin(), inSeen.end()));
  EXPECT_GT(outSeen.back(), outSeen.front());
  EXPECT_GT(inSeen.back(), inSeen.front());
  // The device counts what it has played: never more than the buffers handed back plus the
  // one in progress. A buffer is handed back once played, so take what was handed back by now.
  loop->ProcessPending();
  EXPECT_LE(out->PositionSeconds(), (out->DoneCount() + 1) * SamplesPerBuffer / 22050.0);

  out->SetPaused(true);
  RunFor(30ms);
  double paused = out->PositionSeconds();
  RunFor(150ms);
  EXPECT_EQ(out->PositionSeconds(), paused);
  out->SetPaused(false);

  out->StopImmediately();
  in->StopImmediately();
  EXPECT_EQ(out->PositionSeconds(), 0.0);
  EXPECT_EQ(in->PositionSeconds(), 0.0);
}

TEST_F(SdlDiskAudioTest, CapturePositionGoesOnWithinEachChunkAndStaysWithTheSound) {
  // Real time: each period of 4096 frames takes as long as it sounds, about 186 ms.
  UseDisk(186);
  WriteSamples(InFile(), std::vector<int16_t>(100 * SamplesPerBuffer, 5));
  Keeper keeper;
  auto* in = new TAudioIn(&owner);
  in->OnBufferFilled = std::ref(keeper);
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  ASSERT_TRUE(RunUntil([&] { return in->DoneCount() >= 1; }, 20s));
  std::vector<double> seen;
  for (int i = 0; i < 100; ++i) {
    RunFor(10ms);
    seen.push_back(in->PositionSeconds());
    // Never ahead of what came in by more than the chunk coming in now and one on its way.
    EXPECT_LE(seen.back(), (static_cast<double>(keeper.samples.size()) + 2 * 4096) / 22050.0);
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // About 5 chunks came in over that second; a position that moved only with them would show
  // no more than 6 values.
  std::vector<double> distinct = seen;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GE(distinct.size(), 30u);
  in->StopImmediately();
}

TEST_F(SdlDiskAudioTest, DeviceThatStopsWorkingEndsTheStreamWithItsOwnText) {
  UseDisk(2);
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);  // every write fails
  PatternOut feed{.buffers = 1000};
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = std::ref(feed);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  ASSERT_TRUE(RunUntil([&] { return !out->Streaming(); }, 20s));
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_EQ(out->ErrorText(), WaveResultText(waveerr::DeviceLost));
}

// Opens that fail: each has its own code, and SDL's reason where it has one.
struct OpenFailure {
  const char* name;
  bool capture;
  const char* driver;
  int32_t frameRate;
  int32_t device;
  WaveResult code;
  const char* detail;  // expected inside the text
};

class SdlOpenFailureTest : public SdlAudioFixture,
                           public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(SdlOpenFailureTest, ReportsItsOwnCodeAndSdlsDetail) {
  const OpenFailure& c = GetParam();
  UseDisk(1);
  setenv("SDL_AUDIODRIVER", c.driver, 1);
  setenv("SDL_DISKAUDIOFILEIN", (dir / "missing.raw").c_str(), 1);
  TAudioIO* stream = nullptr;
  bool started = false;
  PatternOut feed{.buffers = 10};
  if (c.capture) {
    auto* in = new TAudioIn(&owner);
    in->SetFrameRate(c.frameRate);
    in->SetWaveDevice(c.device);
    started = in->Start(in);
    stream = in;
  } else {
    auto* out = new TAudioOut(&owner);
    out->OnFillBuffer = std::ref(feed);
    out->SetFrameRate(c.frameRate);
    out->SetWaveDevice(c.device);
    started = out->Start(out);
    stream = out;
  }
  EXPECT_FALSE(started);
  EXPECT_FALSE(stream->DeviceOpen());
  EXPECT_EQ(stream->ErrorText().rfind(WaveResultText(c.code), 0), 0u) << stream->ErrorText();
  EXPECT_NE(stream->ErrorText().find(c.detail), std::string::npos) << stream->ErrorText();
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlOpenFailureTest,
                         ::testing::Values(OpenFailure{"NoDriver", false, "nosuchdriver", 22050, -1,
                                                       waveerr::NoDriver, "nosuchdriver"},
                                           OpenFailure{"NoInputFile", true, "disk", 22050, -1,
                                                       waveerr::NoDevice, "missing.raw"},
                                           OpenFailure{"RateTooLow", false, "disk", 100, -1,
                                                       waveerr::BadFormat,
                                                       "100 samples per second"},
                                           OpenFailure{"NoSuchNumber", true, "disk", 22050, 7,
                                                       waveerr::BadDeviceId, ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SdlOpenFailureCode, TellsABusyDeviceFromAMissingOne) {
  using platform::sdl::OpenFailureCode;
  EXPECT_EQ(OpenFailureCode("ALSA: Couldn't open audio device: Device or resource busy"),
            waveerr::Allocated);
  EXPECT_EQ(OpenFailureCode("Device is in use by another application"), waveerr::Allocated);
  EXPECT_EQ(OpenFailureCode("ALSA: Couldn't open audio device: No such file or directory"),
            waveerr::NoDevice);
  EXPECT_EQ(OpenFailureCode("Couldn't open /tmp/in.raw"), waveerr::NoDevice);
  EXPECT_EQ(OpenFailureCode(""), waveerr::NoDevice);
}

}  // namespace
}  // namespace audio::testing
