/*
 * Drives a playback stream against a scripted output device, from the start that fills and writes
 * the buffers to the close. The feed supplies sound and remembers the requests and the bytes it
 * gave, PlayOne finishes the oldest queued buffer and dispatches the message, and the stream
 * answers by asking the feed for a refill. Comparing the played bytes with the fed ones shows
 * lost, doubled or reordered buffers. A stream ends when its queue runs out, when it is stopped or
 * when the device is lost, and a later start opens a new device.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScriptedFixture.h"

namespace audio::testing {
namespace {

using namespace platform;
using Names = std::vector<std::string>;

class AudioOutTest : public ScriptedFixture {
 protected:
  AudioOutTest() {
    out = new TAudioOut(&owner);
    out->OnFillBuffer = std::ref(feed);
  }

  ScriptedWaveSession& Session() { return *wave.LastOut(); }
  // Plays the oldest queued buffer and delivers what the device posted.
  bool PlayOne() {
    // False when nothing is queued or the device is paused, so a drain loop on a paused stream
    // ends at once.
    bool played = Session().CompleteNext();
    Dispatch();
    return played;
  }

  TAudioOut* out;
  PatternFeed feed;
};

TEST_F(AudioOutTest, StartPrimesEveryBufferInSlotOrder) {
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  EXPECT_EQ(wave.CallNames(),
            (Names{"out.open", "out.prepare", "out.prepare", "out.prepare", "out.prepare",
                   "out.write", "out.write", "out.write", "out.write"}));
  ASSERT_EQ(feed.calls.size(), 4u);
  // Each request to the feed and the header at the same place in the queue must share one buffer;
  // otherwise the sound would play out of order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(feed.calls[i].Size, 8192);
    EXPECT_EQ(Session().Queue()[i]->Data, feed.calls[i].Buffer);
    EXPECT_EQ(Session().Queue()[i]->Flags & WHDR_PREPARED, WHDR_PREPARED);
  }
  EXPECT_TRUE(out->Streaming());
  EXPECT_TRUE(out->DeviceOpen());
  EXPECT_EQ(out->FillCount(), 4);
  EXPECT_EQ(out->PendingCount(), 4);
  EXPECT_EQ(out->DoneCount(), 0);
  EXPECT_EQ(Session().Format().SamplesPerSec, 22050u);
  EXPECT_EQ(Session().DeviceId(), -1);
}

TEST_F(AudioOutTest, PausedStartPausesBeforeTheFirstWriteAndSoundsAtTheRestart) {
  out->SetPaused(true);
  ASSERT_TRUE(out->Start(out));
  // Index 5 skips the open and the four prepares. The pause has to come before the first write, or
  // the device would begin to sound.
  EXPECT_EQ(wave.CallNames(5),
            (Names{"out.pause", "out.write", "out.write", "out.write", "out.write"}));
  EXPECT_TRUE(Session().IsPaused());
  EXPECT_FALSE(PlayOne());
  EXPECT_EQ(out->PositionSeconds(), 0.0);
  out->SetPaused(false);
  EXPECT_EQ(wave.CallNames().back(), "out.restart");
  EXPECT_TRUE(PlayOne());
  EXPECT_DOUBLE_EQ(out->PositionSeconds(), 4096.0 / 22050);
}

TEST_F(AudioOutTest, EachDoneRefillsThePlayedSlotAndThePlayedBytesAreTheFedOnes) {
  ASSERT_TRUE(out->Start(out));
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(PlayOne());
    EXPECT_EQ(out->DoneCount(), k);
    EXPECT_EQ(out->PendingCount(), 4);
    // The slot just played is the one offered: slots go round 0, 1, 2, 3, 0, ...
    EXPECT_EQ(feed.calls.back().Buffer, feed.calls[(k - 1) % 4].Buffer);
  }
  // Thirteen buffers were fed, four at the start and nine refills, but only nine have been played,
  // so the comparison stops there.
  std::vector<uint8_t> expected(feed.supplied.begin(), feed.supplied.begin() + 9 * 8192);
  EXPECT_EQ(Session().Played(), expected);
}

// A feed that fills `fills` buffers and then declines: exactly those are played, and the
// stream closes by itself once the last of them is back.
class DrainTest : public AudioOutTest, public ::testing::WithParamInterface<int> {};

// With 5 fills, for example, four are written at the start and one after the first buffer is
// played; the next request is declined, and the stream closes when the last of the five is back.
// The pause flag, the pending count and the notifier are in their idle state by then.
TEST_P(DrainTest, PlaysWhatWasFilledThenClosesItself) {
  feed.fills = GetParam();
  ASSERT_TRUE(out->Start(out));
  int dones = 0;
  while (PlayOne()) {
    ++dones;
  }
  EXPECT_EQ(dones, feed.fills);
  EXPECT_EQ(Session().Played(), feed.supplied);
  EXPECT_EQ(Session().Played().size(), static_cast<size_t>(feed.fills) * 8192);
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_FALSE(out->Paused());
  EXPECT_EQ(out->PendingCount(), 0);
  EXPECT_EQ(out->DoneCount(), feed.fills);
  EXPECT_EQ(out->NotifyWindow(), nullptr);
  EXPECT_EQ(wave.CallNames().back(), "out.close");
}

INSTANTIATE_TEST_SUITE_P(Fills, DrainTest, ::testing::Values(1, 2, 3, 4, 5, 9));

TEST_F(AudioOutTest, PausedStreamThatRunsDryReadsNotPaused) {
  feed.fills = 2;
  out->SetPaused(true);
  ASSERT_TRUE(out->Start(out));
  out->SetPaused(false);
  out->SetPaused(true);
  // The last change must release the device, because a paused one plays nothing and the loop below
  // would stop with buffers still queued.
  out->SetPaused(false);
  while (PlayOne()) {
  }
  EXPECT_FALSE(out->Paused());
  EXPECT_FALSE(out->Streaming());
}

TEST_F(AudioOutTest, DeclinedFillAtStartKeepsLaterSlotsOffTheDevice) {
  feed.fills = 2;
  ASSERT_TRUE(out->Start(out));
  EXPECT_EQ(feed.calls.size(), 3u);  // slot 2 declined: slot 3 is not asked
  EXPECT_EQ(Session().Queue().size(), 2u);
  EXPECT_EQ(out->PendingCount(), 2);
  feed.fills = -1;  // the feed has sound again
  ASSERT_TRUE(PlayOne());
  // The free slot behind the queued ones is offered, so the ring stays in order.
  EXPECT_EQ(feed.calls.back().Buffer, feed.calls[2].Buffer);
  // One buffer was played and one written. The declined fill did not end the stream, since buffers
  // were still queued.
  EXPECT_EQ(Session().Queue().size(), 2u);
  while (Session().Queue().size() > 0 && PlayOne()) {
    if (out->DoneCount() == 6) {
      // The feed has no limit now, so without this stop the loop would not end. The buffers still
      // queued are played out.
      out->StopWhenDrained();
    }
  }
  EXPECT_EQ(Session().Played(), feed.supplied);
  EXPECT_FALSE(out->Streaming());
}

TEST_F(AudioOutTest, ShortenedSizeIsPlayedExactlyAndOversizeIsClamped) {
  struct Case {
    int32_t set;
    size_t played;
  };
  for (Case c : {Case{100, 100}, Case{0, 0}, Case{9000, 8192}, Case{-4, 0}, Case{8192, 8192}}) {
    PatternFeed local;
    // A single fill for each stream, so all that was played is that one buffer. A size of 0 still
    // counts as a fill: the start succeeds with nothing to hear.
    local.fills = 1;
    local.setSize = c.set;
    // The stream holds only a reference to local, so it has to be drained before the round ends.
    out->OnFillBuffer = std::ref(local);
    ASSERT_TRUE(out->Start(out)) << c.set;
    while (PlayOne()) {
    }
    EXPECT_EQ(Session().Played().size(), c.played) << c.set;
    EXPECT_FALSE(out->Streaming());
  }
}

// Start failures: which call fails, what the stream reports, and that it ends up closed.
struct StartFailure {
  const char* name;
  WaveCall call;
  int skip;
  WaveResult code;
  bool started;  // Start still returns true (a later write failed)
};

class StartFailureTest : public AudioOutTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, ReportsTheDeviceTextAndLeavesNoDeviceBehind) {
  const StartFailure& c = GetParam();
  wave.Detail = "scripted";
  wave.FailOut(c.call, c.code, c.skip);
  // A start succeeds once at least one buffer is written. FirstWrite leaves none and fails;
  // ThirdWrite has two queued, so only ErrorText tells of the failure.
  EXPECT_EQ(out->Start(out), c.started);
  EXPECT_EQ(out->ErrorText(), WaveResultText(c.code) + " (scripted)");
  if (!c.started) {
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_FALSE(out->Streaming());
    EXPECT_EQ(out->NotifyWindow(), nullptr);
    EXPECT_FALSE(loop.HasTarget(wave.LastNotify().Target));
    if (wave.LastOut() != nullptr) {
      EXPECT_FALSE(wave.LastOut()->IsOpen());
    }
  }
  // Whatever failed, a new start works.
  wave.ClearFailures();
  // Needed in the ThirdWrite case, where the stream is still running and would refuse a second
  // start; on a closed stream it does nothing.
  out->StopImmediately();
  feed.fills = -1;
  EXPECT_TRUE(out->Start(out)) << out->ErrorText();
  EXPECT_TRUE(Session().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(StartFailure{"OpenNoDevice", WaveCall::Open, 0, waveerr::NoDevice, false},
                      StartFailure{"OpenBusy", WaveCall::Open, 0, waveerr::Allocated, false},
                      StartFailure{"OpenFormat", WaveCall::Open, 0, waveerr::BadFormat, false},
                      StartFailure{"ThirdPrepare", WaveCall::Prepare, 2, waveerr::NoMemory, false},
                      StartFailure{"FirstWrite", WaveCall::Write, 0, waveerr::DeviceLost, false},
                      StartFailure{"ThirdWrite", WaveCall::Write, 2, waveerr::DeviceLost, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AudioOutTest, StartWithoutFilledBufferFailsAndCanBeRetried) {
  // No handler and a handler that declines at once must come to the same. The device is already
  // open when the first fill is asked for, so the start has to close it again.
  for (bool assigned : {false, true}) {
    feed.fills = 0;
    out->OnFillBuffer = assigned ? TBufferEvent(std::ref(feed)) : TBufferEvent();
    EXPECT_FALSE(out->Start(out));
    EXPECT_EQ(out->ErrorText(), "There must be at least one filled buffer");
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_FALSE(out->Streaming());
    EXPECT_FALSE(Session().IsOpen());
    EXPECT_EQ(wave.CallNames().back(), "out.close");
  }
  feed.fills = -1;
  EXPECT_TRUE(out->Start(out));
}

TEST_F(AudioOutTest, WriteFailureAfterStartDrainsAndCloses) {
  ASSERT_TRUE(out->Start(out));
  wave.FailOut(WaveCall::Write, waveerr::DeviceLost, 1);  // the second refill fails
  ASSERT_TRUE(PlayOne());
  ASSERT_TRUE(PlayOne());
  // The first refill succeeded and the second failed, so after two played buffers three are
  // pending. Those play out without refills and bring DoneCount to 2 + 3 = 5.
  EXPECT_EQ(out->ErrorText(), WaveResultText(waveerr::DeviceLost));
  EXPECT_EQ(out->PendingCount(), 3);
  size_t asked = feed.calls.size();
  while (PlayOne()) {
  }
  EXPECT_EQ(feed.calls.size(), asked);  // nothing is filled after the failure
  EXPECT_EQ(out->DoneCount(), 5);
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioOutTest, LostDeviceGivingEverythingBackEndsTheStream) {
  ASSERT_TRUE(out->Start(out));
  wave.FailOut(WaveCall::Write, waveerr::DeviceLost, 0, -1);
  // These buffers come back as if played, so all four count as done. The failing refills are what
  // end the stream.
  Session().ReturnAll();
  Dispatch();
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_EQ(out->ErrorText(), WaveResultText(waveerr::DeviceLost));
  EXPECT_EQ(out->DoneCount(), 4);
}

TEST_F(AudioOutTest, BuffersALostDeviceGivesBackAreNotCountedAsPlayed) {
  ASSERT_TRUE(out->Start(out));
  ASSERT_TRUE(PlayOne());
  size_t asked = feed.calls.size();
  // With Lose, unlike ReturnAll, the buffers given back are not counted.
  Session().Lose();
  Dispatch();
  EXPECT_EQ(out->DoneCount(), 1);  // the one really played
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(out->DeviceOpen());
  EXPECT_EQ(out->ErrorText(), WaveResultText(waveerr::DeviceLost));
  EXPECT_EQ(feed.calls.size(), asked);  // nothing more asked of the feed
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioOutTest, FeedThatFillsAgainAfterRunningDryIsNotWrittenToAClosedDevice) {
  feed.fills = 4;
  ASSERT_TRUE(out->Start(out));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PlayOne());  // declined each time
  }
  EXPECT_EQ(out->PendingCount(), 1);
  feed.fills = -1;  // the feed would fill again
  size_t asked = feed.calls.size();
  ASSERT_TRUE(PlayOne());  // the last queued buffer is back
  // A free slot is offered to the feed only while another buffer is still queued. With the queue
  // empty the stream closes without asking, even though the feed would now supply sound.
  EXPECT_EQ(feed.calls.size(), asked);
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_TRUE(Session().Queue().empty());
  EXPECT_EQ(wave.CallNames().back(), "out.close");
  EXPECT_EQ(Session().Played(), feed.supplied);
}

TEST_F(AudioOutTest, SecondStartFailsAndLeavesTheRunningStreamAlone) {
  ASSERT_TRUE(out->Start(out));
  size_t calls = wave.Calls().size();
  EXPECT_FALSE(out->Start(out));
  EXPECT_EQ(out->ErrorText(), "Wave output device is already open");
  EXPECT_EQ(wave.Calls().size(), calls);
  EXPECT_TRUE(out->Streaming());
  EXPECT_EQ(feed.calls.size(), 4u);
  EXPECT_TRUE(PlayOne());
  EXPECT_EQ(out->DoneCount(), 1);
}

TEST_F(AudioOutTest, StopImmediatelyResetsClosesAndDropsWhatTheResetGaveBack) {
  ASSERT_TRUE(out->Start(out));
  ASSERT_TRUE(PlayOne());
  ASSERT_TRUE(PlayOne());
  size_t asked = feed.calls.size();
  out->StopImmediately();
  // The last six calls: the reset gives back the queued buffers first, since a buffer the device
  // still holds cannot be unprepared.
  EXPECT_EQ(wave.CallNames(wave.Calls().size() - 6),
            (Names{"out.reset", "out.unprepare", "out.unprepare", "out.unprepare", "out.unprepare",
                   "out.close"}));
  Dispatch();  // the four buffers the reset gave back
  EXPECT_EQ(feed.calls.size(), asked);
  EXPECT_EQ(out->DoneCount(), 2);
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(out->PositionSeconds(), 0.0);
}

TEST_F(AudioOutTest, StopWhenDrainedPlaysOutTheQueue) {
  ASSERT_TRUE(out->Start(out));
  out->StopWhenDrained();
  int dones = 0;
  while (PlayOne()) {
    ++dones;
  }
  EXPECT_EQ(dones, 4);
  EXPECT_EQ(feed.calls.size(), 4u);
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioOutTest, StopsOnAnIdleStreamDoNothing) {
  out->StopImmediately();
  out->StopWhenDrained();
  EXPECT_TRUE(wave.Calls().empty());
  EXPECT_FALSE(out->Streaming());
  EXPECT_EQ(out->PositionSeconds(), 0.0);
}

TEST_F(AudioOutTest, PositionIsTheDeviceSamplesOverTheFrameRate) {
  ASSERT_TRUE(out->Start(out));
  Session().SetPosition(11025);
  EXPECT_DOUBLE_EQ(out->PositionSeconds(), 0.5);
  wave.FailOut(WaveCall::GetPosition, waveerr::Unspecified);
  // The scripted failure lasts for one call: that query falls back to zero, and the next one reads
  // the position again.
  EXPECT_EQ(out->PositionSeconds(), 0.0);
  EXPECT_DOUBLE_EQ(out->PositionSeconds(), 0.5);
}

TEST_F(AudioOutTest, OpenNotificationReachesOnStartFromTheNotifier) {
  std::vector<TObject*> started;
  out->OnStart = [&](TObject* sender) { started.push_back(sender); };
  ASSERT_TRUE(out->Start(out));
  EXPECT_TRUE(started.empty());  // posted, not called inside Start
  Dispatch();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], out->NotifyWindow());
}

TEST_F(AudioOutTest, NotificationsFindTheStreamThroughTheOwnersVariable) {
  TAudioOut* holder = out;
  ASSERT_TRUE(out->Start(holder));
  // Start takes the variable by reference and the notifier keeps its address, so the variable must
  // live as long as the device is open.
  EXPECT_EQ(&out->NotifyWindow()->StreamRef(), &holder);
  holder = nullptr;  // the owner let go of the stream: its notifications are ignored
  // The device plays this buffer, but its message finds no stream and is dropped, so DoneCount
  // stays at 0.
  ASSERT_TRUE(PlayOne());
  EXPECT_EQ(out->DoneCount(), 0);
  holder = out;
  ASSERT_TRUE(PlayOne());
  EXPECT_EQ(out->DoneCount(), 1);
}

TEST_F(AudioOutTest, EachStartIsANewDeviceWithFreshCounters) {
  feed.fills = 1;
  ASSERT_TRUE(out->Start(out));
  while (PlayOne()) {
  }
  TargetId first = wave.LastNotify().Target;
  feed.fills = -1;
  ASSERT_TRUE(out->Start(out));
  // A new target keeps messages left over from the first run away from the second.
  EXPECT_NE(wave.LastNotify().Target, first);
  EXPECT_EQ(wave.Sessions().size(), 2u);
  EXPECT_EQ(out->DoneCount(), 0);
  EXPECT_EQ(out->FillCount(), 4);
}

TEST_F(AudioOutTest, StartGivesEverySlotABufferOfBufferSize) {
  // BufferSize written while only two buffers were kept, then more buffers and a format
  // whose frames no longer divide the allocated size.
  out->SetNumBuffers(2);
  out->SetQuantization(16);
  out->SetBufferSize(1001);  // 1000 bytes allocated for slots 0 and 1 only
  out->SetNumBuffers(4);
  out->SetQuantization(8);  // BufferSize now 1001
  // The size is worked out from the 1001 that was written, not from a rounded value: 2-byte frames
  // make it 1000, 1-byte frames 1001. All slots, 2 and 3 included, must be that large.
  ASSERT_TRUE(out->Start(out));
  ASSERT_EQ(feed.calls.size(), 4u);
  for (const auto& call : feed.calls) {
    EXPECT_EQ(call.Size, 1001);  // the feed writes all of it: ASan sees any overrun
  }
  EXPECT_EQ(Session().Queue().size(), 4u);
}

TEST_F(AudioOutTest, StartFailsWithTheAllocationTextWhenABufferCannotBeHad) {
  out->SetNumBuffers(2);
  out->SetBufferSize(2048);
  out->SetNumBuffers(4);
  memory.FailAlloc(8);  // the four headers, then the buffer of slot 3
  EXPECT_FALSE(out->Start(out));
  EXPECT_EQ(out->ErrorText(), "Error allocating wave buffer memory");
  // Memory is obtained before the device is opened, so the wave system saw nothing.
  EXPECT_TRUE(wave.Calls().empty());
  EXPECT_EQ(memory.LiveBlocks(), 0u);  // both pools are empty again
  EXPECT_TRUE(out->Start(out));
}

TEST_F(AudioOutTest, StreamWhoseHeadersFailedAtAStartGetsThemAtTheNext) {
  memory.FailAlloc(1);
  EXPECT_FALSE(out->Start(out));
  EXPECT_EQ(out->ErrorText(), "Error allocating wave header memory");
  EXPECT_TRUE(out->Start(out)) << out->ErrorText();
  EXPECT_EQ(Session().Queue().size(), 4u);
  EXPECT_EQ(Session().Queue()[0]->Data, feed.calls[0].Buffer);
}

TEST_F(AudioOutTest, SettingsStayWhileTheDeviceIsOpen) {
  ASSERT_TRUE(out->Start(out));
  out->SetBufferSize(1024);
  out->SetNumBuffers(2);
  out->SetQuantization(8);
  out->SetStereo(true);
  out->SetFrameRate(8000);
  EXPECT_EQ(out->BufferSize(), 8192);
  EXPECT_EQ(out->NumBuffers(), 4);
  EXPECT_EQ(out->WaveFormat().BlockAlign, 2);
  EXPECT_EQ(out->FrameRate(), 8000);  // taken: no buffer depends on it
  ASSERT_TRUE(PlayOne());
  EXPECT_EQ(feed.calls.back().Size, 8192);
}

TEST_F(AudioOutTest, DestroyingARunningStreamClosesTheDevice) {
  ASSERT_TRUE(out->Start(out));
  // Four buffers are still queued: the device has to let go of them before their memory is freed.
  delete out;
  out = nullptr;
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  Dispatch();  // what the reset gave back goes nowhere
}

TEST_F(AudioOutTest, FeedThatStopsTheStreamFromInsideIsSafe) {
  // The feed keeps its buffer to the end of the call, the stream frees it afterwards.
  int calls = 0;
  size_t liveInside = 0;
  // Stops the stream in the middle of a fill and then still writes the whole buffer, so memory
  // freed too early would show under ASan.
  auto stopAndWrite = [&](void* buffer, int32_t& size) {
    out->StopImmediately();
    liveInside = memory.LiveBlocks();
    std::memset(buffer, 1, static_cast<size_t>(size));
  };
  out->OnFillBuffer = [&](void* buffer, int32_t& size) {
    // Calls 1 to 4 come from the start and call 5 from the first played buffer, so call 6 is the
    // refill after the second.
    if (++calls == 6) {
      stopAndWrite(buffer, size);
    }
    return true;
  };
  ASSERT_TRUE(out->Start(out));
  ASSERT_TRUE(PlayOne());
  ASSERT_TRUE(PlayOne());
  EXPECT_FALSE(out->Streaming());
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(liveInside, 8u);
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  calls = 0;
  liveInside = 0;
  out->OnFillBuffer = [&](void* buffer, int32_t& size) {
    stopAndWrite(buffer, size);
    return true;
  };
  // Now the very first fill stops the stream, so the start itself has to fail, leave no device
  // open and free the pools only after the feed has returned.
  EXPECT_FALSE(out->Start(out));
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(liveInside, 8u);
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace audio::testing
