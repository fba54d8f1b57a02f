/*
 * Drives a capture stream through its whole life against a scripted input device: the start, the
 * handing over of filled buffers, and the ways it ends. RecordOne fills the oldest queued buffer
 * and dispatches the message, on which the stream calls the collector and, if it accepts, queues
 * the buffer again. A buffer that is declined or cannot be queued leaves the ring, and once none
 * is left the stream closes by itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScriptedFixture.h"

namespace audio::testing {
namespace {

using namespace platform;
using Names = std::vector<std::string>;

// A capture handler that keeps a copy of everything it was handed.
struct Collector {
  int takes = -1;  // buffers to take before declining; -1: all
  int32_t setSize = -1;
  std::vector<std::vector<uint8_t>> seen;
  std::vector<int32_t> sizes;

  // Every call is recorded, declined ones too, so seen.size() is the number of calls. With takes =
  // 1 the first call compares 1 <= 1 and accepts, and the second compares 2 <= 1 and declines.
  bool operator()(void* buffer, int32_t& size) {
    sizes.push_back(size);
    auto* bytes = static_cast<uint8_t*>(buffer);
    seen.emplace_back(bytes, bytes + size);
    if (setSize >= 0) {
      size = setSize;
    }
    return takes < 0 || static_cast<int>(seen.size()) <= takes;
  }
};

class AudioInTest : public ScriptedFixture {
 protected:
  AudioInTest() {
    in = new TAudioIn(&owner);
    // Passed by reference, so the stream calls this very collector and a test can change takes in
    // the middle of a run.
    in->OnBufferFilled = std::ref(collector);
  }

  // Valid only after a successful open; it goes on giving the same session after the close, so
  // tests can ask it IsOpen.
  ScriptedWaveSession& Session() { return *wave.LastIn(); }
  // Records `count` bytes starting at `first` into the oldest queued buffer.
  bool RecordOne(uint8_t first, size_t count = 8192) {
    // False means that no buffer was left to fill; the while loops below end on that.
    bool filled = Session().FillNext(Bytes(count, first));
    Dispatch();
    return filled;
  }

  TAudioIn* in;
  Collector collector;
};

// Recording starts before any buffer is queued, so a failing start call has no buffers to take
// back, whereas a failing add strikes a device already recording.
TEST_F(AudioInTest, StartStartsRecordingThenQueuesEveryBuffer) {
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  EXPECT_EQ(wave.CallNames(),
            (Names{"in.open", "in.prepare", "in.prepare", "in.prepare", "in.prepare", "in.start",
                   "in.add", "in.add", "in.add", "in.add"}));
  EXPECT_TRUE(in->Streaming());
  EXPECT_EQ(in->PendingCount(), 4);
  EXPECT_EQ(Session().Queue().size(), 4u);
  for (const WAVEHDR* header : Session().Queue()) {
    EXPECT_EQ(header->BufferLength, 8192u);
    EXPECT_EQ(header->Flags & WHDR_PREPARED, WHDR_PREPARED);
  }
}

TEST_F(AudioInTest, HandlerSeesEachWholeBufferInOrderAndGivesItBack) {
  ASSERT_TRUE(in->Start(in));
  // Seven rounds go past the four slots, so buffers are seen to come round again. The first byte
  // differs each time, which would expose a stale or swapped buffer.
  for (int k = 1; k <= 7; ++k) {
    ASSERT_TRUE(RecordOne(static_cast<uint8_t>(k)));
    EXPECT_EQ(in->DoneCount(), k);
    EXPECT_EQ(in->PendingCount(), 4);
    EXPECT_EQ(in->FillCount(), k);
    EXPECT_EQ(collector.seen.back(), Bytes(8192, static_cast<uint8_t>(k)));
    EXPECT_EQ(collector.sizes.back(), 8192);
  }
  EXPECT_EQ(Session().Queue().size(), 4u);
}

TEST_F(AudioInTest, WithoutAHandlerEveryBufferCountsAndGoesBack) {
  in->OnBufferFilled = nullptr;
  ASSERT_TRUE(in->Start(in));
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(RecordOne(1));
  }
  EXPECT_EQ(in->FillCount(), 5);
  EXPECT_EQ(in->PendingCount(), 4);
  EXPECT_TRUE(in->Streaming());
}

TEST_F(AudioInTest, SizeIsAlwaysTheWholeBufferWhatTheDeviceOrHandlerSays) {
  collector.setSize = 10;
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(1, 100));  // the device recorded only 100 bytes
  ASSERT_TRUE(RecordOne(2));
  EXPECT_EQ(collector.sizes, (std::vector<int32_t>{8192, 8192}));
}

TEST_F(AudioInTest, AfterADeclineTheBufferJustFilledIsHandedOver) {
  collector.takes = 1;  // takes the first, declines the second
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(10));
  ASSERT_TRUE(RecordOne(20));
  // The declined buffer is not queued again, and each one accepted later goes back for the one
  // that came, so the count stays at 3.
  EXPECT_EQ(in->PendingCount(), 3);
  collector.takes = -1;
  ASSERT_TRUE(RecordOne(30));
  EXPECT_EQ(collector.seen.back(), Bytes(8192, 30));
  ASSERT_TRUE(RecordOne(40));
  EXPECT_EQ(collector.seen.back(), Bytes(8192, 40));
  EXPECT_EQ(in->PendingCount(), 3);
  // The ring goes on in the device's order: the buffers taken again come back in turn.
  for (uint8_t k = 50; k < 60; ++k) {
    ASSERT_TRUE(RecordOne(k));
    EXPECT_EQ(collector.seen.back(), Bytes(8192, k));
  }
}

TEST_F(AudioInTest, DecliningEveryBufferDrainsAndCloses) {
  // Nothing goes back, so the four buffers of the start are all there are: each counts as done,
  // none as filled, and the last one closes the device.
  collector.takes = 0;
  ASSERT_TRUE(in->Start(in));
  int notes = 0;
  while (RecordOne(1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(in->DoneCount(), 4);
  EXPECT_EQ(in->FillCount(), 0);
  EXPECT_FALSE(in->Streaming());
  EXPECT_FALSE(in->DeviceOpen());
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioInTest, HandlerThatStopsTheStreamKeepsItsBufferToTheEndOfTheCall) {
  size_t liveInside = 0;
  std::vector<uint8_t> readAfterStop;
  in->OnBufferFilled = [&](void* buffer, int32_t& size) {
    // The stop may not free the memory while the handler still uses it; the eight blocks go after
    // the handler returns. The copy made below would otherwise read freed memory.
    in->StopImmediately();
    liveInside = memory.LiveBlocks();
    auto* bytes = static_cast<uint8_t*>(buffer);
    readAfterStop.assign(bytes, bytes + size);
    return true;
  };
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(9));
  EXPECT_EQ(liveInside, 8u);
  EXPECT_EQ(readAfterStop, Bytes(8192, 9));
  EXPECT_FALSE(in->DeviceOpen());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  Dispatch();  // what the reset gave back goes nowhere
  EXPECT_EQ(in->DoneCount(), 1);
}

struct StartFailure {
  const char* name;
  WaveCall call;
  int skip;
  WaveResult code;
  const char* prefix;
};

class InStartFailureTest : public AudioInTest,
                           public ::testing::WithParamInterface<StartFailure> {};

TEST_P(InStartFailureTest, ReportsTheDeviceTextAndLeavesNoDeviceBehind) {
  const StartFailure& c = GetParam();
  wave.FailIn(c.call, c.code, c.skip);
  EXPECT_FALSE(in->Start(in));
  EXPECT_EQ(in->ErrorText(), c.prefix + WaveResultText(c.code));
  EXPECT_FALSE(in->DeviceOpen());
  EXPECT_FALSE(in->Streaming());
  EXPECT_EQ(in->NotifyWindow(), nullptr);
  // The notifier's target is gone from the loop, so a late message finds no receiver.
  EXPECT_FALSE(loop.HasTarget(wave.LastNotify().Target));
  // Null when the open itself failed. In the ThirdAdd case two buffers were already queued, and
  // the queue must be empty again.
  if (wave.LastIn() != nullptr) {
    EXPECT_FALSE(wave.LastIn()->IsOpen());
    EXPECT_TRUE(wave.LastIn()->Queue().empty());
  }
  Dispatch();
  EXPECT_TRUE(collector.seen.empty());
  // The scripted failure applied once, so the retry needs nothing cleared.
  EXPECT_TRUE(in->Start(in)) << in->ErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InStartFailureTest,
    ::testing::Values(StartFailure{"OpenNoDevice", WaveCall::Open, 0, waveerr::NoDevice, ""},
                      StartFailure{"OpenBusy", WaveCall::Open, 0, waveerr::Allocated, ""},
                      StartFailure{"SecondPrepare", WaveCall::Prepare, 1, waveerr::NoMemory, ""},
                      StartFailure{"Start", WaveCall::Start, 0, waveerr::DeviceLost,
                                   "Error starting wave record: "},
                      StartFailure{"ThirdAdd", WaveCall::AddBuffer, 2, waveerr::InvalidParam, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AudioInTest, SecondStartFailsAndLeavesTheRecordingAlone) {
  ASSERT_TRUE(in->Start(in));
  size_t calls = wave.Calls().size();
  // The refusal comes before any call to the device, so the number of calls stands still.
  EXPECT_FALSE(in->Start(in));
  EXPECT_EQ(in->ErrorText(), "Wave Input device is already open");
  EXPECT_EQ(wave.Calls().size(), calls);
  EXPECT_TRUE(in->Streaming());
  ASSERT_TRUE(RecordOne(3));
  EXPECT_EQ(in->DoneCount(), 1);
}

TEST_F(AudioInTest, StopImmediatelyDropsThePartlyFilledBuffers) {
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(1));
  ASSERT_TRUE(RecordOne(2));
  in->StopImmediately();
  // The last seven calls. The first reset gives the buffers back so that they can be unprepared;
  // another comes just before the close.
  EXPECT_EQ(wave.CallNames(wave.Calls().size() - 7),
            (Names{"in.reset", "in.unprepare", "in.unprepare", "in.unprepare", "in.unprepare",
                   "in.reset", "in.close"}));
  Dispatch();
  EXPECT_EQ(collector.seen.size(), 2u);
  EXPECT_EQ(in->DoneCount(), 2);
  EXPECT_FALSE(in->Streaming());
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(in->PositionSeconds(), 0.0);
}

TEST_F(AudioInTest, StopWhenDrainedDeliversNothingMoreAndClosesAtTheLastBuffer) {
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(1));
  in->StopWhenDrained();
  int notes = 0;
  while (RecordOne(2)) {
    ++notes;
  }
  // The first buffer had gone back, so four were still queued at the stop. They count as done, 1 +
  // 4 = 5, but the collector saw only the first.
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(collector.seen.size(), 1u);
  EXPECT_EQ(in->DoneCount(), 5);
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioInTest, AddFailureWhileRecordingDrainsAndCloses) {
  ASSERT_TRUE(in->Start(in));
  // Set after the start, whose own four adds would otherwise meet the failure.
  wave.FailIn(WaveCall::AddBuffer, waveerr::DeviceLost);
  ASSERT_TRUE(RecordOne(1));
  EXPECT_EQ(in->ErrorText(), WaveResultText(waveerr::DeviceLost));
  EXPECT_EQ(in->PendingCount(), 3);
  while (RecordOne(2)) {
  }
  EXPECT_EQ(collector.seen.size(), 1u);
  EXPECT_FALSE(in->Streaming());
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioInTest, BuffersALostDeviceGivesBackAreNeitherDeliveredNorCounted) {
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(1));
  // Unlike a drain, where returned buffers count as done, a loss leaves DoneCount at the one that
  // was really recorded.
  Session().Lose();
  Dispatch();
  EXPECT_EQ(collector.seen.size(), 1u);
  EXPECT_EQ(in->DoneCount(), 1);
  EXPECT_EQ(in->FillCount(), 1);
  EXPECT_FALSE(in->Streaming());
  EXPECT_FALSE(in->DeviceOpen());
  EXPECT_EQ(in->ErrorText(), WaveResultText(waveerr::DeviceLost));
  EXPECT_FALSE(Session().IsOpen());
}

TEST_F(AudioInTest, StopsOnAnIdleStreamDoNothing) {
  in->StopImmediately();
  in->StopWhenDrained();
  EXPECT_TRUE(wave.Calls().empty());
  EXPECT_EQ(in->PositionSeconds(), 0.0);
}

TEST_F(AudioInTest, PositionIsTheDeviceSamplesOverTheFrameRate) {
  ASSERT_TRUE(in->Start(in));
  EXPECT_EQ(in->PositionSeconds(), 0.0);
  ASSERT_TRUE(RecordOne(1));
  // 8192 bytes in 2-byte frames are 4096 frames, about 0.186 seconds.
  EXPECT_DOUBLE_EQ(in->PositionSeconds(), 4096.0 / 22050);
  Session().SetPosition(22050 * 3);
  EXPECT_DOUBLE_EQ(in->PositionSeconds(), 3.0);
  wave.FailIn(WaveCall::GetPosition, waveerr::DeviceLost);
  EXPECT_EQ(in->PositionSeconds(), 0.0);
}

TEST_F(AudioInTest, OpenNotificationReachesOnStartFromTheNotifier) {
  TObject* sender = nullptr;
  in->OnStart = [&](TObject* s) { sender = s; };
  ASSERT_TRUE(in->Start(in));
  Dispatch();
  EXPECT_EQ(sender, in->NotifyWindow());
}

TEST_F(AudioInTest, DestroyingARunningStreamClosesTheDevice) {
  ASSERT_TRUE(in->Start(in));
  ASSERT_TRUE(RecordOne(1));
  delete in;
  in = nullptr;
  EXPECT_FALSE(Session().IsOpen());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  // Messages may still be waiting for the deleted stream; none may reach the collector.
  Dispatch();
  EXPECT_EQ(collector.seen.size(), 1u);
}

TEST_F(AudioInTest, StereoEightBitFormatReachesTheDevice) {
  in->SetStereo(true);
  in->SetQuantization(8);
  in->SetFrameRate(11025);
  ASSERT_TRUE(in->Start(in));
  const WAVEFORMATEX& format = Session().Format();
  EXPECT_EQ(format.Channels, 2);
  EXPECT_EQ(format.BitsPerSample, 8);
  EXPECT_EQ(format.SamplesPerSec, 11025u);
  EXPECT_EQ(format.BlockAlign, 2);
  EXPECT_EQ(format.AvgBytesPerSec, 22050u);
  EXPECT_TRUE(IsConsistentPcm(format));
}

}  // namespace
}  // namespace audio::testing
