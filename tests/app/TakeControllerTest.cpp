// Record, Play and Stop: the states, their buttons, the feeds and the failures the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/Normality.h"
#include "app/Program.h"
#include "assets/BuiltInAssets.h"
#include "platform/backend/headless/ScriptedGlobalMemory.h"
#include "platform/services/PageRelease.h"
#include "tests/app/AppFixture.h"

namespace app::testing {
namespace {

using platform::headless::WaveCall;
namespace waveerr = platform::waveerr;

// Fixture that opens the main window before each test and offers helpers that check run flags,
// streams and button looks together. The tests drive the form through Click, Capture, PlayOne and
// Tick and then read its fields directly; the wave sessions behind it are scripted ones.
class TakeControllerTest : public AppTest {
 protected:
  void SetUp() override { CreateMainWindow(); }

  // Which of the five buttons are enabled: Play, Rec, Off, Min, Stop.
  std::vector<bool> Enabled() const {
    return {form->PlayButton->Enabled(), form->RecButton->Enabled(), form->OffButton->Enabled(),
            form->MinButton->Enabled(), form->StopButton->Enabled()};
  }
  // FeedStopped is not part of being idle: it is false at start-up and true after a playback, and
  // both pass here.
  void ExpectIdle() {
    EXPECT_FALSE(form->Recording);
    EXPECT_FALSE(form->Playing);
    EXPECT_FALSE(form->AudioIn1->Streaming());
    EXPECT_FALSE(form->AudioOut1->Streaming());
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, true}));
  }
  void ExpectUp(const skin::TCoolButton* button) {
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->VisualState, skin::vsUp);
  }
  // A point of `button` where its up and pressed images differ and the surface does not show
  // through, with the colour of the up image there.
  std::pair<platform::TPoint, uint32_t> UpLookPoint(skin::TCoolButton* button) {
    // The strip holds the button's images side by side, so a 420-pixel strip of four images gives
    // a width of 105, and pixel x of image i lies at i * width + x. The up image is read as image
    // 0.
    platform::TBitmap* strip = button->Glyph();
    const int width = strip->Width() / button->NumGlyphs();
    const platform::TColor key = strip->TransparentColor();
    for (int y = 0; y < strip->Height(); ++y) {
      for (int x = 0; x < width; ++x) {
        const platform::TColor up = strip->Pixel(x, y);
        if (up != key && up != strip->Pixel(skin::vsDown * width + x, y)) {
          return {{x, y}, static_cast<uint32_t>(platform::ColorToRGB(up))};
        }
      }
    }
    ADD_FAILURE() << "the up and pressed images are alike";
    return {};
  }
  void ExpectLatched(const skin::TCoolButton* button) {
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(button->VisualState, skin::vsDown);
  }
};

TEST_F(TakeControllerTest, StartsIdleWithTheIntroAsTake) {
  ExpectIdle();
  EXPECT_FALSE(form->FeedStopped);
  EXPECT_EQ(form->RecordedBuffers, 23);
  EXPECT_EQ(form->PlayPtr, form->TakeBuffer);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TakeControllerTest, RecordingCapturesBuffersAndAStopLevelsThem) {
  std::vector<int16_t> before(Take().begin(), Take().end());
  Click(form->RecButton);
  EXPECT_TRUE(form->Recording);
  EXPECT_TRUE(form->AudioIn1->Streaming());
  // Play and Min are locked during a recording; Rec and Stop stay enabled because either one ends
  // it.
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, false, true}));
  ExpectLatched(form->RecButton);
  EXPECT_TRUE(std::all_of(Take().begin(), Take().end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(form->RecordPtr, form->TakeBuffer);
  // 62 is the column before the trace's first one, 63, so a new run draws from the left again.
  EXPECT_EQ(form->TraceX, 62);
  // The old take must have held sound, otherwise the all-zero check above would prove nothing.
  EXPECT_NE(before, std::vector<int16_t>(Take().begin(), Take().end()));

  std::vector<int16_t> first = Ramp(-500, 10);
  std::vector<int16_t> second = Ramp(100, 7);
  Capture(first);
  Capture(second);
  EXPECT_EQ(form->RecordPtr, form->TakeBuffer + 2 * kBufferSamples);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), Take().begin()));

  Click(form->RecButton);  // a second press stops it
  ExpectIdle();
  ExpectUp(form->RecButton);
  EXPECT_EQ(form->RecordedBuffers, 2);
  std::vector<int16_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  // Both buffers are levelled as one run, so they share one peak and keep their relative loudness.
  LevelSamples(expected);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Take().begin()));
  EXPECT_EQ(Take()[2 * kBufferSamples], 0);
}

TEST_F(TakeControllerTest, ARecordingLeavesNothingOfALongerOneBeforeIt) {
  auto silent = [](std::span<const int16_t> samples) {
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
  };
  // The first runs past the take's end; the second is two buffers long.
  const int whole = form->TakeSize / kBufferBytes + 2;
  for (int buffers : {whole, 2}) {
    Click(form->RecButton);
    EXPECT_TRUE(silent(Take())) << buffers;
    for (int i = 0; i < buffers; ++i) {
      Capture(Ramp(static_cast<int16_t>(100 + i), 3));
    }
    Click(form->RecButton);
    EXPECT_EQ(form->RecordedBuffers, buffers);
  }
  EXPECT_FALSE(silent(Take().first(2 * kBufferSamples)));
  EXPECT_TRUE(silent(Take().subspan(2 * kBufferSamples)));
}

TEST_F(TakeControllerTest, PlaybackPrimesFromTheTakeAndStopsAtTheRecordedBuffers) {
  Click(form->PlayButton);
  EXPECT_TRUE(form->Playing);
  EXPECT_FALSE(form->FeedStopped);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, false, true}));
  ExpectLatched(form->PlayButton);
  ScriptedWaveSession* out = wave.LastOut();
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->IsPaused());  // released after all four buffers were queued
  ASSERT_EQ(out->Queue().size(), 4u);
  EXPECT_EQ(0, std::memcmp(out->Queue()[0]->Data, form->TakeBuffer, kBufferBytes));
  EXPECT_EQ(
      0, std::memcmp(out->Queue()[3]->Data, form->TakeBuffer + 3 * kBufferSamples, kBufferBytes));

  // Each round finishes one buffer and lets a tick see it. After 22 buffers the run goes on; the
  // tick after the 23rd finds the recorded count reached and stops it.
  for (int played = 1; played <= 23; ++played) {
    PlayOne();
    Tick();
    EXPECT_EQ(form->Playing, played < 23) << played;
  }
  ExpectIdle();
  ExpectUp(form->PlayButton);
  EXPECT_TRUE(form->FeedStopped);
  std::span<const int16_t> played(reinterpret_cast<const int16_t*>(out->Played().data()),
                                  out->Played().size() / 2);
  ASSERT_EQ(played.size(), 23u * kBufferSamples);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), Take().begin()));
}

TEST_F(TakeControllerTest, PlayButtonAndStopButtonStopRunsAndStopWhileIdleDoesNothing) {
  Click(form->StopButton);
  ExpectIdle();
  EXPECT_TRUE(wave.Sessions().empty());

  Click(form->PlayButton);
  Tick();
  Click(form->PlayButton);
  ExpectIdle();
  ExpectUp(form->PlayButton);
  EXPECT_TRUE(form->FeedStopped);
  EXPECT_EQ(form->TraceX, 62);
  EXPECT_FALSE(wave.LastOut()->IsOpen());

  Click(form->PlayButton);
  Click(form->StopButton);
  ExpectIdle();
  ExpectUp(form->PlayButton);

  Click(form->RecButton);
  // With a peak of 2000, levelling at the stop multiplies by 30000 / 2000 = 15.
  Capture(Ramp(2000, 0));
  Click(form->StopButton);
  ExpectIdle();
  ExpectUp(form->RecButton);
  EXPECT_EQ(form->RecordedBuffers, 1);
  EXPECT_EQ(Take()[0], 30000);  // levelled: 2000 is the peak
}

// With nothing recorded, levelling has no peak to work from and must leave the zeros alone.
// Playback still starts, since the count is looked at in the tick: 0 played buffers already reach
// 0 recorded ones, so the first tick ends the run.
TEST_F(TakeControllerTest, ARecordingStoppedBeforeItsFirstBufferLeavesAnEmptyTake) {
  Click(form->RecButton);
  Click(form->RecButton);
  EXPECT_EQ(form->RecordedBuffers, 0);
  EXPECT_TRUE(std::all_of(Take().begin(), Take().end(), [](int16_t s) { return s == 0; }));
  Click(form->PlayButton);
  EXPECT_TRUE(form->Playing);
  Tick();
  ExpectIdle();
}

// One way for a run to fail at its start. `capture` picks the recording or the playback side,
// `call` is the device call that fails and `code` the result it gives. `name` becomes the test's
// suffix, so it must be unique and free of spaces and punctuation.
struct StartFailure {
  const char* name;
  bool capture;
  WaveCall call;
  platform::WaveResult code;
};

class StartFailureTest : public TakeControllerTest,
                         public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, ShowsTheStreamsTextAndStaysIdle) {
  const StartFailure& f = GetParam();
  // The marker has to turn up in the stream's error text, which shows that the box carries the
  // device's own detail.
  wave.Detail = " (detail)";
  wave.Fail(f.capture, f.call, f.code);
  std::vector<int16_t> before(Take().begin(), Take().end());
  skin::TCoolButton* button = f.capture ? form->RecButton : form->PlayButton;
  Click(button);
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string& streamText =
      f.capture ? form->AudioIn1->ErrorText() : form->AudioOut1->ErrorText();
  EXPECT_FALSE(streamText.empty());
  EXPECT_NE(streamText.find("(detail)"), std::string::npos);
  EXPECT_EQ(Boxes()[0].Text, f.capture ? streamText : "Audio Out failed because: \r" + streamText);
  ExpectIdle();
  // Up after the box, though the press's release went to the box: nothing of the press is
  // left, and the window shows the up look.
  ExpectUp(button);
  EXPECT_FALSE(button->Pressing());
  Dispatch();
  auto [point, up] = UpLookPoint(button);
  EXPECT_EQ(Shown(button->Left() + point.X, button->Top() + point.Y), up);
  // A recording that does start zeroes the take; a failed start must leave the samples as they
  // were.
  EXPECT_EQ(before, std::vector<int16_t>(Take().begin(), Take().end()));

  // The mouse works as before: the other run starts and stops.
  skin::TCoolButton* other = f.capture ? form->PlayButton : form->RecButton;
  Click(other);
  EXPECT_TRUE(f.capture ? form->Playing : form->Recording);
  Click(other);
  ExpectIdle();
  // The next press tries again, and now the device is there.
  Click(button);
  // In the playback cases the recording just stopped left RecordedBuffers at 0. Playing is
  // therefore read before any tick, since the first one would end that run.
  EXPECT_EQ(f.capture ? form->Recording : form->Playing, true);
  EXPECT_EQ(Boxes().size(), 1u);
}

// Each direction fails both while opening and later, at Start or at the first Write, when the
// device is already open and has to be given up again.
INSTANTIATE_TEST_SUITE_P(
    Devices, StartFailureTest,
    ::testing::Values(
        StartFailure{"NoCaptureDevice", true, WaveCall::Open, waveerr::NoDevice},
        StartFailure{"CaptureBusy", true, WaveCall::Open, waveerr::Allocated},
        StartFailure{"CaptureRefusesToStart", true, WaveCall::Start, waveerr::NoDriver},
        StartFailure{"NoPlaybackDevice", false, WaveCall::Open, waveerr::NoDevice},
        StartFailure{"PlaybackBusy", false, WaveCall::Open, waveerr::Allocated},
        StartFailure{"PlaybackRefusesTheFirstWrite", false, WaveCall::Write, waveerr::DeviceLost}),
    [](const ::testing::TestParamInfo<StartFailure>& param) {
      return std::string(param.param.name);
    });

TEST_F(TakeControllerTest, ACaptureDeviceLostMidRunEndsTheRecordingWithItsText) {
  Click(form->RecButton);
  std::vector<int16_t> captured;
  for (int16_t base : {-3000, 200, 900, -40}) {
    std::vector<int16_t> buffer = Ramp(base, 13);
    Capture(buffer);
    captured.insert(captured.end(), buffer.begin(), buffer.end());
  }
  Tick();
  // The device goes away: every queued buffer comes back and it takes none again.
  wave.FailIn(WaveCall::AddBuffer, waveerr::DeviceLost, 0, -1);
  wave.LastIn()->ReturnAll();
  Dispatch();
  Tick();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, form->AudioIn1->ErrorText());
  EXPECT_FALSE(Boxes()[0].Text.empty());
  ExpectIdle();
  ExpectUp(form->RecButton);
  // The take keeps the buffers that reached it, levelled as after any recording.
  EXPECT_EQ(form->RecordedBuffers, form->AudioIn1->FillCount());
  // ReturnAll may hand over further buffers besides the four captured ones, so four is a lower
  // bound, and the comparison below covers just those four.
  EXPECT_GE(form->RecordedBuffers, 4);
  std::vector<int16_t> expected = captured;
  LevelSamples(expected);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Take().begin()));
  // The recorder works again.
  wave.ClearFailures();
  Click(form->RecButton);
  EXPECT_TRUE(form->Recording);
}

TEST_F(TakeControllerTest, APlaybackDeviceLostMidRunEndsThePlaybackWithItsText) {
  Click(form->PlayButton);
  PlayOne();
  Tick();
  wave.FailOut(WaveCall::Write, waveerr::DeviceLost, 0, -1);
  wave.LastOut()->ReturnAll();
  Dispatch();
  Tick();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Audio Out failed because: \r" + form->AudioOut1->ErrorText());
  ExpectIdle();
  ExpectUp(form->PlayButton);
  EXPECT_TRUE(form->FeedStopped);
  wave.ClearFailures();
  // The lost run left FeedStopped set; a new start has to clear it, or the feed would refuse to
  // supply data.
  Click(form->PlayButton);
  EXPECT_TRUE(form->Playing);
}

TEST_F(TakeControllerTest, APlaybackDeviceLostWithinTheLastBuffersIsReportedNotTakenForTheEnd) {
  // A take of three buffers: all of them are queued when the device goes.
  form->RecordedBuffers = 3;
  Click(form->PlayButton);
  PlayOne();
  Tick();
  wave.LastOut()->Lose();
  Dispatch();
  Tick();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Audio Out failed because: \r" + form->AudioOut1->ErrorText());
  EXPECT_EQ(form->AudioOut1->DoneCount(), 1);
  ExpectIdle();
  ExpectUp(form->PlayButton);
}

// A device lost just before the user stops the run: whichever comes first, the click or the
// tick, the loss is told once, the buttons come back up, and a recording's take holds what
// was recorded, levelled.
struct LossOrder {
  const char* name;
  bool capture;
  bool clickFirst;
  bool clickRunButton;  // the run's own button (Rec, Play) rather than Stop
};

class DeviceLossOrderTest : public TakeControllerTest,
                            public ::testing::WithParamInterface<LossOrder> {};

TEST_P(DeviceLossOrderTest, IsToldOnceAndTheTakeKeepsWhatWasRecorded) {
  const LossOrder order = GetParam();
  skin::TCoolButton* runButton = order.capture ? form->RecButton : form->PlayButton;
  std::vector<int16_t> captured;
  if (order.capture) {
    Click(form->RecButton);
    for (int16_t base : {-2000, 700}) {
      std::vector<int16_t> buffer = Ramp(base, 9);
      Capture(buffer);
      captured.insert(captured.end(), buffer.begin(), buffer.end());
    }
    wave.LastIn()->Lose();
  } else {
    Click(form->PlayButton);
    PlayOne();
    wave.LastOut()->Lose();
  }
  Dispatch();
  ASSERT_EQ(order.capture ? form->AudioIn1->Streaming() : form->AudioOut1->Streaming(), false);
  auto click = [&] { Click(order.clickRunButton ? runButton : form->StopButton); };
  if (order.clickFirst) {
    click();
    Tick();
  } else {
    Tick();
    click();  // after the loss was told: Stop does nothing, the run's button starts anew
  }
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string text = order.capture
                               ? form->AudioIn1->ErrorText()
                               : "Audio Out failed because: \r" + form->AudioOut1->ErrorText();
  EXPECT_EQ(Boxes()[0].Text, text);
  if (!order.clickFirst && order.clickRunButton) {
    EXPECT_TRUE(order.capture ? form->Recording : form->Playing);  // a new run
    return;
  }
  ExpectIdle();
  ExpectUp(runButton);
  if (order.capture) {
    EXPECT_EQ(form->RecordedBuffers, 2);
    LevelSamples(captured);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), Take().begin()));
  } else {
    EXPECT_TRUE(form->FeedStopped);
  }
  Tick();
  EXPECT_EQ(Boxes().size(), 1u);  // once
}

INSTANTIATE_TEST_SUITE_P(ClickOrTickFirst, DeviceLossOrderTest,
                         ::testing::Values(LossOrder{"CaptureThenStop", true, true, false},
                                           LossOrder{"CaptureThenRec", true, true, true},
                                           LossOrder{"CaptureTickThenStop", true, false, false},
                                           LossOrder{"CaptureTickThenRec", true, false, true},
                                           LossOrder{"PlaybackThenStop", false, true, false},
                                           LossOrder{"PlaybackThenPlay", false, true, true},
                                           LossOrder{"PlaybackTickThenStop", false, false, false},
                                           LossOrder{"PlaybackTickThenPlay", false, false, true}),
                         [](const ::testing::TestParamInfo<LossOrder>& param) {
                           return std::string(param.param.name);
                         });

// Pages given back, with what the main window showed at that moment.
struct Release {
  uintptr_t First;
  size_t Size;
  platform::PixelBuffer Shown;
};
std::vector<Release> releases;
const platform::PixelBuffer* shownNow = nullptr;
void RecordRelease(const void* pages, size_t size) {
  releases.push_back({reinterpret_cast<uintptr_t>(pages), size, *shownNow});
}
// The free heap given back: how many page releases came before it, and what the streams held.
struct HeapRelease {
  size_t PagesBefore;
  bool StreamsClosed;
  size_t StreamBlocks;
};
std::vector<HeapRelease> heapReleases;
const platform::headless::ScriptedGlobalMemory* streamMemory = nullptr;
void RecordHeapRelease() {
  heapReleases.push_back(
      {.PagesBefore = releases.size(),
       .StreamsClosed = !Form1->AudioIn1->DeviceOpen() && !Form1->AudioOut1->DeviceOpen(),
       .StreamBlocks = streamMemory->LiveBlocks()});
}

TEST_F(TakeControllerTest, ARunGivesBackTheBuiltInBytesItsRepaintsReadOnceItEnds) {
  constexpr size_t kPage = 4096;
  releases.clear();
  heapReleases.clear();
  shownNow = &env.Window(*form)->Shown;
  platform::headless::ScriptedGlobalMemory memory;  // the streams' buffers and headers
  streamMemory = &memory;
  std::optional<platform::ServicesScope> releaser(
      platform::Services{.Memory = &memory,
                         .Releaser = &RecordRelease,
                         .PageSize = kPage,
                         .RereadsBuiltIn = true,
                         .FreeHeap = &RecordHeapRelease});
  // The built-in parts a run's repaints and the model's decoding may read, and those that lie
  // among them.
  std::vector<std::span<const uint8_t>> builtIn{assets::IntroBlock()};
  for (std::span<const uint8_t> picture : BuiltInPictures()) {
    builtIn.push_back(picture);
  }
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    builtIn.push_back(drawing.Rgba);
  }
  auto ofPart = [&](const Release& r, std::span<const uint8_t> bytes) {
    auto start = reinterpret_cast<uintptr_t>(bytes.data());
    return r.First >= start && r.First + r.Size <= start + bytes.size() &&
           r.Size + 2 * kPage > bytes.size();  // every whole page inside
  };
  auto partsOn = [&](uintptr_t page) {
    return std::ranges::count_if(builtIn, [page](std::span<const uint8_t> part) {
      auto start = reinterpret_cast<uintptr_t>(part.data());
      return page < start + part.size() && page + kPage > start;
    });
  };
  // Each run: the built-in parts of two pages or more once each (a smaller one may hold no
  // whole page), and besides only pages where one ends and the next begins; when the window
  // already shows how the run left it. Then the free heap, once, with the streams closed and their
  // buffers gone.
  auto expectGivenBack = [&](const char* run) {
    for (std::span<const uint8_t> bytes : builtIn) {
      auto once =
          std::ranges::count_if(releases, [&](const Release& r) { return ofPart(r, bytes); });
      EXPECT_EQ(once, bytes.size() >= 2 * kPage ? 1 : once) << run << " " << bytes.size();
      EXPECT_LE(once, 1) << run;
    }
    for (const Release& r : releases) {
      if (std::ranges::none_of(builtIn,
                               [&](std::span<const uint8_t> part) { return ofPart(r, part); })) {
        for (uintptr_t page = r.First; page < r.First + r.Size; page += kPage) {
          EXPECT_GE(partsOn(page), 1) << run << ": a page of other data went at " << page;
        }
      }
    }
    ASSERT_EQ(heapReleases.size(), 1u) << run;
    EXPECT_EQ(heapReleases[0].PagesBefore, releases.size()) << run;
    EXPECT_TRUE(heapReleases[0].StreamsClosed) << run;
    EXPECT_EQ(heapReleases[0].StreamBlocks, 0u) << run;
    Dispatch();
    for (const Release& r : releases) {
      EXPECT_EQ(r.Shown, env.Window(*form)->Shown) << run << ": a repaint came after";
    }
    releases.clear();
    heapReleases.clear();
  };

  Click(form->RecButton);
  Capture(Ramp(100, 3));
  Tick();
  EXPECT_TRUE(releases.empty());  // not while it runs
  EXPECT_TRUE(heapReleases.empty());
  Capture(Ramp(200, 3));
  form->TimeLimit = 0.0;  // the tick ends it, as at the limit
  Tick();
  ASSERT_FALSE(form->Recording);
  form->TimeLimit = 10.0;
  expectGivenBack("recording");
  Tick();
  EXPECT_TRUE(releases.empty());  // idle: nothing more
  EXPECT_TRUE(heapReleases.empty());

  Click(form->PlayButton);
  PlayOne();
  Tick();
  EXPECT_TRUE(releases.empty());
  EXPECT_TRUE(heapReleases.empty());
  PlayOne();
  Tick();  // the tick ends it after the recorded buffers
  ASSERT_FALSE(form->Playing);
  expectGivenBack("playback");
  releaser.reset();
  shownNow = nullptr;
  streamMemory = nullptr;
}

TEST_F(TakeControllerTest, FeedsStayInsideTheTake) {
  // TakeSize is in bytes and TakeBuffer points to 16-bit samples, hence the division by 2.
  int16_t* end = form->TakeBuffer + form->TakeSize / 2;
  std::vector<int16_t> input = Ramp(1, 1);
  int32_t size = kBufferBytes;
  // Leaves room for ten samples of a whole buffer: ten are copied, the rest is dropped and
  // RecordPtr stops exactly at the end. The handlers are called directly, without a running
  // stream.
  form->RecordPtr = end - 10;
  EXPECT_TRUE(form->AudioIn1BufferFilled(input.data(), size));
  EXPECT_EQ(form->RecordPtr, end);
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + 10, end - 10));
  EXPECT_TRUE(form->AudioIn1BufferFilled(input.data(), size));  // at the end: dropped
  EXPECT_EQ(form->RecordPtr, end);
  EXPECT_EQ(size, kBufferBytes);

  // Prefilled with -1 so that written silence can be told from samples the feed never touched.
  std::vector<int16_t> output(kBufferSamples, -1);
  form->PlayPtr = end - 10;
  EXPECT_TRUE(form->AudioOut1FillBuffer(output.data(), size));
  EXPECT_TRUE(std::equal(output.begin(), output.begin() + 10, end - 10));
  EXPECT_TRUE(std::all_of(output.begin() + 10, output.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(form->PlayPtr, end);
  std::fill(output.begin(), output.end(), int16_t{-1});
  EXPECT_TRUE(form->AudioOut1FillBuffer(output.data(), size));  // behind the end: silence
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(size, kBufferBytes);

  // A stopped feed returns false and writes nothing, unlike running out of take, which still
  // returns true and delivers silence.
  form->FeedStopped = true;
  std::fill(output.begin(), output.end(), int16_t{-1});
  EXPECT_FALSE(form->AudioOut1FillBuffer(output.data(), size));
  EXPECT_EQ(output[0], -1);
}

TEST_F(TakeControllerTest, NormalityLevelsTheRecordedBuffersOnly) {
  // The peak is the sample of largest magnitude with its sign kept: 30000 / -1500 = -20. So -1500
  // becomes 30000 and 1000 becomes -20000.
  std::fill(Take().begin(), Take().end(), int16_t{1000});
  Take()[5] = -1500;
  form->RecordedBuffers = 1;
  form->Normality();
  EXPECT_EQ(Take()[5], 30000);
  EXPECT_EQ(Take()[kBufferSamples - 1], -20000);
  EXPECT_EQ(Take()[kBufferSamples], 1000);

  // More buffers than the take holds: the whole take, nothing beyond it.
  std::fill(Take().begin(), Take().end(), int16_t{1000});
  Take()[5] = -1500;
  form->RecordedBuffers = 500;
  form->Normality();
  EXPECT_EQ(Take()[Take().size() - 1], -20000);
  EXPECT_EQ(Take()[5], 30000);
}

TEST_F(TakeControllerTest, ClosingDuringARecordingStopsItWithoutLevelling) {
  Click(form->RecButton);
  Capture(Ramp(100, 1));
  ScriptedWaveSession* in = wave.LastIn();
  form->Close();
  Dispatch();
  EXPECT_FALSE(in->IsOpen());
  // The stop on closing leaves the count at the intro's 23, although one buffer was captured; an
  // ordinary stop would have set it to 1 and levelled the take.
  EXPECT_EQ(form->RecordedBuffers, 23);
  EXPECT_EQ(form->TakeBuffer, nullptr);
}

}  // namespace
}  // namespace app::testing
