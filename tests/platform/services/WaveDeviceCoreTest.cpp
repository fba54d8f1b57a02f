// The rules the wave-device core keeps for every backend that the device contract cannot reach
// on a real device: the hang watch and its limit, what a lost capture buffer holds, the
// position while paused, how playback sound is handed to a device, and which hooks run
// without the backend's lock.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/backend/headless/HeadlessLoopDriver.h"
#include "platform/services/EventLoop.h"
#include "platform/services/WaveDeviceCore.h"
#include "platform/services/WaveDeviceFront.h"

namespace platform {
namespace {

WAVEFORMATEX Pcm(uint16_t channels, uint16_t bits) {
  WAVEFORMATEX format;
  format.FormatTag = WAVE_FORMAT_PCM;
  format.Channels = channels;
  format.SamplesPerSec = 22050;
  format.BitsPerSample = bits;
  format.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.AvgBytesPerSec = format.BlockAlign * format.SamplesPerSec;
  return format;
}

// A lock that knows whether it is held, so that a hook can tell.
class WatchedLock final : public WaveDeviceLock {
 public:
  void lock() override {
    mutex_.lock();
    held = true;
  }
  void unlock() override {
    held = false;
    mutex_.unlock();
  }
  bool held = false;

 private:
  std::mutex mutex_;
};

// A backend whose position and hooks the test drives and watches.
class TestBackend : public WaveDeviceCore {
 public:
  TestBackend(bool capture, const WAVEFORMATEX& format, WaveNotify notify, WatchedLock& lock,
              WaveErrorDetails& details)
      : WaveDeviceCore(capture, format, notify, lock, details), watched_(lock) {}

  uint64_t bytes = 0;
  int resets = 0;
  int releases = 0;
  int unlockedCalls = 0;

 protected:
  uint64_t BytesNow() override { return bytes; }
  void OnReset() override { ++resets; }
  void AfterChange() override {
    EXPECT_FALSE(watched_.held);
    ++unlockedCalls;
  }
  void Release() override {
    EXPECT_FALSE(watched_.held);
    ++releases;
  }

 private:
  WatchedLock& watched_;
};

// One direction's device, with the core's helpers at hand for the test.
template <class Interface>
class TestDevice final : public WaveDeviceFront<Interface, TestBackend> {
 public:
  using WaveDeviceFront<Interface, TestBackend>::WaveDeviceFront;
  using TestBackend::Alive;
  using TestBackend::AliveAt;
  using TestBackend::bytes;
  using TestBackend::CheckHang;
  using TestBackend::Forget;
  using TestBackend::HandOver;
  using TestBackend::HeadHandedOver;
  using TestBackend::Idle;
  using TestBackend::releases;
  using TestBackend::resets;
  using TestBackend::unlockedCalls;
  using TestBackend::Usable;

  // As a backend's own thread or timer calls them: under the lock.
  template <class Call>
  auto Locked(Call call) {
    std::lock_guard hold(this->lock_);
    return call();
  }
  WAVEHDR* Head() { return this->queue_.Head(); }
};

class WaveDeviceCoreTest : public ::testing::Test {
 protected:
  WaveDeviceCoreTest() {
    target = loop.AddTarget([this](const Message& message) { received.push_back(message); });
  }
  ~WaveDeviceCoreTest() override { loop.RemoveTarget(target); }

  template <class Interface>
  std::unique_ptr<TestDevice<Interface>> Make(const WAVEFORMATEX& format) {
    return std::make_unique<TestDevice<Interface>>(format, WaveNotify{&loop, target}, lock,
                                                   details);
  }
  // Prepares and queues headers of these lengths, each filled with 0x11.
  template <class Device>
  void Queue(Device& device, std::vector<uint32_t> lengths) {
    for (uint32_t length : lengths) {
      buffers.emplace_back(length, uint8_t{0x11});
    }
    headers.resize(buffers.size());  // a deque: the queued headers stay where they are
    for (size_t i = headers.size() - lengths.size(); i < headers.size(); ++i) {
      headers[i] = WAVEHDR{};
      headers[i].Data = buffers[i].data();
      headers[i].BufferLength = static_cast<uint32_t>(buffers[i].size());
      ASSERT_EQ(device.Prepare(&headers[i]), waveerr::NoError);
      WaveResult queued;
      if constexpr (std::is_base_of_v<WaveInDevice, Device>) {
        queued = device.AddBuffer(&headers[i]);
      } else {
        queued = device.Write(&headers[i]);
      }
      ASSERT_EQ(queued, waveerr::NoError);
    }
  }
  headless::HeadlessLoopDriver driver;
  EventLoop loop{driver};
  TargetId target = 0;
  std::vector<Message> received;
  WatchedLock lock;
  WaveErrorDetails details;
  std::deque<std::vector<uint8_t>> buffers;
  std::deque<WAVEHDR> headers;
};

using Clock = std::chrono::steady_clock;

TEST_F(WaveDeviceCoreTest, TheHangWatchLosesTheDeviceOnceAfterTheLimitAndNotBefore) {
  struct Case {
    bool capture;
    uint16_t bits;
    uint8_t silence;
  };
  for (Case c : {Case{false, 16, 0}, Case{true, 8, 0x80}, Case{true, 16, 0}}) {
    SCOPED_TRACE(std::string(c.capture ? "capture " : "playback ") + std::to_string(c.bits));
    loop.ProcessPending();  // the last case's close
    received.clear();
    buffers.clear();
    headers.clear();
    std::unique_ptr<WaveOutDevice> out;
    std::unique_ptr<WaveInDevice> in;
    auto check = [&](auto& device) {
      ASSERT_NO_FATAL_FAILURE(Queue(device, {8, 8}));
      // Recording had begun in the first buffer.
      headers[0].BytesRecorded = c.capture ? 2 : 0;
      // The watch runs from the first sign of life, and not while the device rests.
      Clock::time_point far = Clock::now() + 10 * WaveHangLimit;
      EXPECT_FALSE(device.Locked([&] { return device.CheckHang("hung", far); }));
      device.Locked([&] {
        device.Alive();
        device.Idle();
      });
      EXPECT_FALSE(device.Locked([&] { return device.CheckHang("hung", far); }));
      EXPECT_EQ(device.Usable(), waveerr::NoError);
      Clock::time_point alive = device.Locked([&] {
        device.Alive();
        return device.AliveAt();
      });
      EXPECT_FALSE(device.Locked([&] { return device.CheckHang("hung", alive + WaveHangLimit); }));
      EXPECT_EQ(device.Usable(), waveerr::NoError);
      EXPECT_TRUE(device.Locked([&] {
        return device.CheckHang("hung", alive + WaveHangLimit + std::chrono::milliseconds(1));
      }));
      EXPECT_FALSE(
          device.Locked([&] { return device.CheckHang("hung", alive + 2 * WaveHangLimit); }));
      loop.ProcessPending();
      ASSERT_EQ(received.size(), 2u);  // once, each buffer with DeviceLost
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(received[i].Msg, c.capture ? MM_WIM_DATA : MM_WOM_DONE);
        EXPECT_EQ(received[i].WParam, waveerr::DeviceLost);
        EXPECT_EQ(received[i].LParam, reinterpret_cast<intptr_t>(&headers[i]));
        EXPECT_EQ(headers[i].Flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
      }
      EXPECT_EQ(device.Usable(), waveerr::DeviceLost);
      EXPECT_NE(details.Text(c.capture, waveerr::DeviceLost).find("(hung)"), std::string::npos);
      // What was recorded stays; the rest of every buffer is silence, not what it held.
      std::vector<uint8_t> first(8, c.silence), second(8, c.silence);
      if (c.capture) {
        first[0] = first[1] = 0x11;
      } else {
        first.assign(8, 0x11);
        second.assign(8, 0x11);
      }
      EXPECT_EQ(buffers[0], first);
      EXPECT_EQ(buffers[1], second);
      // A lost device has nothing to drop at a reset, and still closes.
      EXPECT_EQ(device.Reset(), waveerr::NoError);
      EXPECT_EQ(device.resets, 0);
      EXPECT_EQ(device.Close(), waveerr::NoError);
      EXPECT_EQ(device.releases, 1);
    };
    if (c.capture) {
      auto device = Make<WaveInDevice>(Pcm(1, c.bits));
      check(*device);
    } else {
      auto device = Make<WaveOutDevice>(Pcm(1, c.bits));
      check(*device);
    }
  }
}

TEST_F(WaveDeviceCoreTest, AClosedOrForgottenDeviceIsNeverLostAndPostsNothingMore) {
  auto device = Make<WaveOutDevice>(Pcm(1, 16));
  ASSERT_NO_FATAL_FAILURE(Queue(*device, {8}));
  EXPECT_EQ(device->Close(), waveerr::StillPlaying);  // and the device is not let go
  EXPECT_EQ(device->releases, 0);
  EXPECT_EQ(device->Reset(), waveerr::NoError);
  EXPECT_EQ(device->resets, 1);
  EXPECT_EQ(device->Close(), waveerr::NoError);
  EXPECT_EQ(device->releases, 1);
  Clock::time_point far = Clock::now() + 10 * WaveHangLimit;
  device->Locked([&] { device->Alive(); });
  EXPECT_FALSE(device->Locked([&] { return device->CheckHang("hung", far); }));
  loop.ProcessPending();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].WParam, waveerr::NoError);
  EXPECT_EQ(received[1].Msg, MM_WOM_CLOSE);

  // Forgotten with a buffer queued: the buffer is the caller's again, untouched.
  received.clear();
  auto other = Make<WaveOutDevice>(Pcm(1, 16));
  ASSERT_NO_FATAL_FAILURE(Queue(*other, {8}));
  other->Locked([&] {
    other->Alive();
    other->Forget();
  });
  EXPECT_FALSE(other->Locked([&] { return other->CheckHang("hung", far); }));
  EXPECT_EQ(other->Reset(), waveerr::InvalidHandle);
  loop.ProcessPending();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(headers[1].Flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_INQUEUE);
}

TEST_F(WaveDeviceCoreTest, ThePositionStandsFromThePauseUntilTheRestart) {
  auto device = Make<WaveOutDevice>(Pcm(1, 16));
  uint64_t samples = 0;
  device->bytes = 200;
  ASSERT_EQ(device->Pause(), waveerr::NoError);
  device->bytes = 600;  // what the device held plays out meanwhile
  ASSERT_EQ(device->GetPosition(samples), waveerr::NoError);
  EXPECT_EQ(samples, 100u);
  ASSERT_EQ(device->Pause(), waveerr::NoError);  // a second pause is the first
  ASSERT_EQ(device->GetPosition(samples), waveerr::NoError);
  EXPECT_EQ(samples, 100u);
  ASSERT_EQ(device->Restart(), waveerr::NoError);
  ASSERT_EQ(device->GetPosition(samples), waveerr::NoError);
  EXPECT_EQ(samples, 300u);
  EXPECT_EQ(device->unlockedCalls, 3);
}

TEST_F(WaveDeviceCoreTest, PlaybackIsHandedOverInWholeFramesInQueueOrder) {
  auto device = Make<WaveOutDevice>(Pcm(2, 16));  // 4 bytes a frame
  // Two frames and a stray half frame; less than a frame; two frames.
  ASSERT_NO_FATAL_FAILURE(Queue(*device, {10, 3, 8}));
  std::vector<std::pair<const uint8_t*, uint32_t>> sent;
  std::vector<WAVEHDR*> whole;
  bool refuse = false;
  auto hand = [&](size_t room) {
    return device->Locked([&] {
      return device->HandOver(
          room,
          [&](const uint8_t* data, uint32_t count) {
            if (refuse) {
              return false;
            }
            sent.emplace_back(data, count);
            return true;
          },
          [&](WAVEHDR* header) { whole.push_back(header); });
    });
  };
  EXPECT_EQ(hand(6), 4u);  // a whole frame fits, the next does not
  EXPECT_FALSE(device->Locked([&] { return device->HeadHandedOver(); }));
  refuse = true;
  EXPECT_EQ(hand(100), 0u);  // refused: nothing counts as handed over
  EXPECT_TRUE(whole.empty());
  refuse = false;
  EXPECT_EQ(hand(100), 12u);
  using Sent = std::vector<std::pair<const uint8_t*, uint32_t>>;
  EXPECT_EQ(sent,
            (Sent{{buffers[0].data(), 4}, {buffers[0].data() + 4, 4}, {buffers[2].data(), 8}}));
  EXPECT_EQ(whole, (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));
  EXPECT_TRUE(device->Locked([&] { return device->HeadHandedOver(); }));
  EXPECT_EQ(hand(100), 0u);

  // After a reset the next buffer is handed over from its start.
  ASSERT_NO_FATAL_FAILURE(Queue(*device, {8}));
  ASSERT_EQ(device->Reset(), waveerr::NoError);
  ASSERT_NO_FATAL_FAILURE(Queue(*device, {8}));
  sent.clear();
  EXPECT_EQ(hand(100), 8u);
  EXPECT_EQ(sent, (Sent{{buffers[4].data(), 8}}));
}

}  // namespace
}  // namespace platform
