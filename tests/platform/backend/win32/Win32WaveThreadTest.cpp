// The wave system's own threads under Wine: none while no device is open, started by an open,
// ended by the last close, and started afresh by the next open, which then moves sound as the
// first did.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/EventLoop.h"
#include "tests/support/Mono16Format.h"

namespace platform::win32 {
namespace {

using namespace std::chrono_literals;

class Win32WaveThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = loop.AddTarget([this](const Message& message) { received.push_back(message.Msg); });
    header.Data = buffer.data();
    header.BufferLength = static_cast<uint32_t>(buffer.size());
    buffer.fill(0x11);
  }
  void TearDown() override { loop.RemoveTarget(target); }

  WaveNotify Notify() { return {&loop, target}; }

  template <class Done>
  bool RunUntil(Done done, std::chrono::milliseconds limit = 5s) {
    Micros end = loop.Now() + limit;
    TimerId tick = loop.AddTimer(10, [] {});
    loop.RunUntil([&] { return done() || loop.Now() >= end; });
    loop.RemoveTimer(tick);
    return done();
  }
  bool Received(uint32_t msg) {
    return RunUntil([&] {
      for (uint32_t m : received) {
        if (m == msg) {
          return true;
        }
      }
      return false;
    });
  }
  bool ThreadsEnd() {
    return RunUntil([&] { return wave.RunningThreads() == 0; });
  }

  Win32LoopDriver driver;
  EventLoop loop{driver};
  Win32WaveSystem wave;
  TargetId target{};
  std::vector<uint32_t> received;
  std::array<uint8_t, 2205 * 2> buffer{};  // 100 ms
  WAVEHDR header{};
};

TEST_F(Win32WaveThreadTest, TheThreadsRunOnlyWhileADeviceIsOpen) {
  EXPECT_EQ(wave.RunningThreads(), 0);

  std::unique_ptr<WaveOutDevice> out;
  ASSERT_EQ(wave.OpenOut(out, WAVE_MAPPER, test_support::Mono16Format(), Notify()),
            waveerr::NoError);
  EXPECT_EQ(wave.RunningThreads(), 2);
  ASSERT_EQ(out->Prepare(&header), waveerr::NoError);
  ASSERT_EQ(out->Write(&header), waveerr::NoError);
  ASSERT_TRUE(Received(MM_WOM_DONE));
  ASSERT_EQ(out->Unprepare(&header), waveerr::NoError);
  ASSERT_EQ(out->Close(), waveerr::NoError);
  out.reset();
  EXPECT_TRUE(ThreadsEnd());

  // Started afresh, they serve the next device: a recorded buffer comes back full.
  std::unique_ptr<WaveInDevice> in;
  ASSERT_EQ(wave.OpenIn(in, WAVE_MAPPER, test_support::Mono16Format(), Notify()), waveerr::NoError);
  EXPECT_EQ(wave.RunningThreads(), 2);
  ASSERT_EQ(in->Prepare(&header), waveerr::NoError);
  ASSERT_EQ(in->AddBuffer(&header), waveerr::NoError);
  ASSERT_EQ(in->Start(), waveerr::NoError);
  ASSERT_TRUE(Received(MM_WIM_DATA));
  EXPECT_EQ(header.BytesRecorded, header.BufferLength);
  ASSERT_EQ(in->Reset(), waveerr::NoError);
  ASSERT_EQ(in->Unprepare(&header), waveerr::NoError);
  ASSERT_EQ(in->Close(), waveerr::NoError);
  in.reset();
  EXPECT_TRUE(ThreadsEnd());
}

TEST_F(Win32WaveThreadTest, TheThreadsEndWithTheLastOfTwoDevicesAndAfterARefusedOpen) {
  std::unique_ptr<WaveOutDevice> out;
  std::unique_ptr<WaveInDevice> in;
  ASSERT_EQ(wave.OpenOut(out, WAVE_MAPPER, test_support::Mono16Format(), Notify()),
            waveerr::NoError);
  ASSERT_EQ(wave.OpenIn(in, WAVE_MAPPER, test_support::Mono16Format(), Notify()), waveerr::NoError);
  ASSERT_EQ(out->Close(), waveerr::NoError);
  out.reset();
  // The capture device is still open: its threads stay.
  RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(wave.RunningThreads(), 2);
  ASSERT_EQ(in->Close(), waveerr::NoError);
  in.reset();
  EXPECT_TRUE(ThreadsEnd());

  // A device winmm has not got leaves no thread behind.
  constexpr int32_t MissingDevice = 4096;
  EXPECT_NE(wave.OpenOut(out, MissingDevice, test_support::Mono16Format(), Notify()),
            waveerr::NoError);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(ThreadsEnd());
}

}  // namespace
}  // namespace platform::win32
