#pragma once

// One contract for every wave device: the scripted one the program's tests run on and each
// real backend. The header rules, the order and content of the notifications, the position
// and what a closed or lost device answers must be the same, or a test passing on the scripted
// device says nothing about the real ones.
//
// A backend joins with one small file: a struct with the members below, and
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, WaveDeviceContract, ::testing::Types<Struct>);
//
//   void SetUp();       // may use gtest assertions; a fatal failure ends the test
//   void TearDown();    // after every device of the test is gone
//   platform::EventLoop& Loop();
//   platform::WaveSystem& System();
//   void Step();        // every 10 ms of the loop's clock while a test waits: a device that
//                       // moves only when told (the scripted one) plays or records a buffer
//   static constexpr bool CanLoseDevice;
//   void LoseDevice();  // where it can: the open devices go away (their server killed, ...)
//   static constexpr int32_t MissingDevice;  // a device number no device has

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/EventLoop.h"
#include "platform/services/WaveDevice.h"
#include "tests/support/Mono16Format.h"

namespace audio::testing {

template <class Backend>
class WaveDeviceContract : public ::testing::Test {
 protected:
  // 8192 frames each: about 370 ms, longer than any backend's chunk, so that a pause can fall
  // inside a buffer.
  static constexpr size_t BufferBytes = 16384;
  static constexpr size_t BufferCount = 3;
  static constexpr uint64_t BufferFrames = BufferBytes / 2;

  struct Received {
    platform::Message Msg;
    uint64_t Position;  // the device's position when it arrived (0 when it has none)
  };

  void SetUp() override {
    backend.SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ready = true;
    target = backend.Loop().AddTarget([this](const platform::Message& message) {
      uint64_t position = 0;
      if (out != nullptr) {
        out->GetPosition(position);
      } else if (in != nullptr) {
        in->GetPosition(position);
      }
      received.push_back({message, position});
    });
    for (size_t i = 0; i < headers.size(); ++i) {
      headers[i] = platform::WAVEHDR{};
      headers[i].Data = buffers[i].data();
      headers[i].BufferLength = static_cast<uint32_t>(buffers[i].size());
      for (size_t j = 0; j < buffers[i].size(); ++j) {
        buffers[i][j] = static_cast<uint8_t>(1 + (i * 31 + j) % 200);  // never silence
      }
    }
  }

  void TearDown() override {
    out.reset();
    in.reset();
    if (ready) {
      backend.Loop().RemoveTarget(target);
    }
    backend.TearDown();
  }

  platform::WaveNotify Notify() { return {&backend.Loop(), target}; }
  platform::WaveSystem& System() { return backend.System(); }

  // Runs the loop, stepping the backend, until `done` or `limit` of the loop's clock passed.
  template <class Done>
  bool RunUntil(Done done, std::chrono::milliseconds limit) {
    platform::EventLoop& loop = backend.Loop();
    platform::Micros end = loop.Now() + limit;
    platform::TimerId tick = loop.AddTimer(10, [this] { backend.Step(); });
    loop.RunUntil([&] { return done() || loop.Now() >= end; });
    loop.RemoveTimer(tick);
    return done();
  }
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }
  // Delivers what the devices posted until `count` messages have come (or 5 s passed).
  bool Receive(size_t count) {
    return RunUntil([&] { return received.size() >= count; }, std::chrono::seconds(5));
  }

  void OpenOut() {
    ASSERT_EQ(System().OpenOut(out, platform::WAVE_MAPPER, test_support::Mono16Format(), Notify()),
              platform::waveerr::NoError);
    ASSERT_TRUE(Receive(1));
    ASSERT_EQ(received[0].Msg.Msg, platform::MM_WOM_OPEN);
  }
  void OpenIn() {
    ASSERT_EQ(System().OpenIn(in, platform::WAVE_MAPPER, test_support::Mono16Format(), Notify()),
              platform::waveerr::NoError);
    ASSERT_TRUE(Receive(1));
    ASSERT_EQ(received[0].Msg.Msg, platform::MM_WIM_OPEN);
  }
  void WriteAll() {
    for (platform::WAVEHDR& header : this->headers) {
      ASSERT_EQ(out->Prepare(&header), platform::waveerr::NoError);
      ASSERT_EQ(out->Write(&header), platform::waveerr::NoError);
    }
  }
  void AddAll() {
    for (platform::WAVEHDR& header : this->headers) {
      ASSERT_EQ(in->Prepare(&header), platform::waveerr::NoError);
      ASSERT_EQ(in->AddBuffer(&header), platform::waveerr::NoError);
    }
  }
  // Closes the playback device, takes its close notification and forgets what came, so that
  // the test can go on with a capture device.
  void CloseOutAndForget() {
    ASSERT_EQ(out->Close(), platform::waveerr::NoError);
    ASSERT_TRUE(Receive(received.size() + 1));
    ASSERT_EQ(received.back().Msg.Msg, platform::MM_WOM_CLOSE);
    out.reset();
    received.clear();
    for (platform::WAVEHDR& header : headers) {
      header.Flags = 0;
    }
  }
  // received[from..] are the done (data) notifications of every header, in queue order, with
  // `why` as their WParam, and every header is given back.
  void ExpectAllBack(size_t from, uint32_t msg, platform::WaveResult why) {
    ASSERT_GE(received.size(), from + headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(received[from + i].Msg.Msg, msg);
      EXPECT_EQ(received[from + i].Msg.LParam, reinterpret_cast<intptr_t>(&this->headers[i]));
      EXPECT_EQ(received[from + i].Msg.WParam, why);
      EXPECT_EQ(headers[i].Flags & (platform::WHDR_INQUEUE | platform::WHDR_DONE),
                platform::WHDR_DONE);
    }
  }

  Backend backend;
  bool ready = false;
  platform::TargetId target = 0;
  std::vector<Received> received;
  std::array<std::array<uint8_t, BufferBytes>, BufferCount> buffers{};
  std::array<platform::WAVEHDR, BufferCount> headers{};
  std::unique_ptr<platform::WaveOutDevice> out;
  std::unique_ptr<platform::WaveInDevice> in;
};

TYPED_TEST_SUITE_P(WaveDeviceContract);

using namespace platform;

TYPED_TEST_P(WaveDeviceContract, PlaybackHeadersFollowTheRulesAndComeBackInOrder) {
  ASSERT_NO_FATAL_FAILURE(this->OpenOut());
  EXPECT_EQ(this->out->Pause(), waveerr::NoError);  // nothing sounds: all stay queued
  EXPECT_EQ(this->out->Write(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(this->out->Write(&this->headers[0]), waveerr::Unprepared);
  for (WAVEHDR& header : this->headers) {
    ASSERT_EQ(this->out->Prepare(&header), waveerr::NoError);
    EXPECT_EQ(header.Flags, WHDR_PREPARED);
    ASSERT_EQ(this->out->Write(&header), waveerr::NoError);
    EXPECT_EQ(header.Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
  }
  EXPECT_EQ(this->out->Write(&this->headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(this->out->Prepare(&this->headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(this->out->Unprepare(&this->headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(this->out->Close(), waveerr::StillPlaying);

  // Reset gives all back at once, in queue order, each with its header and no loss.
  EXPECT_EQ(this->out->Reset(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WOM_DONE, waveerr::NoError);
  for (WAVEHDR& header : this->headers) {
    EXPECT_EQ(this->out->Unprepare(&header), waveerr::NoError);
    EXPECT_EQ(header.Flags & WHDR_PREPARED, 0u);
  }
  EXPECT_EQ(this->out->Close(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(2 + this->headers.size()));
  EXPECT_EQ(this->received.back().Msg.Msg, MM_WOM_CLOSE);

  // Closed, every call but the destructor says so.
  uint64_t samples = 0;
  EXPECT_EQ(this->out->Prepare(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Unprepare(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Write(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Pause(), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Restart(), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Reset(), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->GetPosition(samples), waveerr::InvalidHandle);
  EXPECT_EQ(this->out->Close(), waveerr::InvalidHandle);
}

TYPED_TEST_P(WaveDeviceContract, CaptureHeadersFollowTheRulesAndComeBackInOrder) {
  ASSERT_NO_FATAL_FAILURE(this->OpenIn());
  EXPECT_EQ(this->in->AddBuffer(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(this->in->AddBuffer(&this->headers[0]), waveerr::Unprepared);
  for (WAVEHDR& header : this->headers) {
    ASSERT_EQ(this->in->Prepare(&header), waveerr::NoError);
    ASSERT_EQ(this->in->AddBuffer(&header), waveerr::NoError);
    EXPECT_EQ(header.Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
  }
  EXPECT_EQ(this->in->AddBuffer(&this->headers[1]), waveerr::StillPlaying);
  EXPECT_EQ(this->in->Prepare(&this->headers[1]), waveerr::StillPlaying);
  EXPECT_EQ(this->in->Unprepare(&this->headers[1]), waveerr::StillPlaying);
  EXPECT_EQ(this->in->Close(), waveerr::StillPlaying);

  // Not started, nothing is recorded: Reset gives all back empty, in order.
  this->RunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(this->received.size(), 1u);
  EXPECT_EQ(this->in->Reset(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WIM_DATA, waveerr::NoError);
  for (WAVEHDR& header : this->headers) {
    EXPECT_EQ(header.BytesRecorded, 0u);
    EXPECT_EQ(this->in->Unprepare(&header), waveerr::NoError);
  }
  EXPECT_EQ(this->in->Close(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(2 + this->headers.size()));
  EXPECT_EQ(this->received.back().Msg.Msg, MM_WIM_CLOSE);
  uint64_t samples = 0;
  EXPECT_EQ(this->in->Prepare(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->Unprepare(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->AddBuffer(&this->headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->Start(), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->Reset(), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->GetPosition(samples), waveerr::InvalidHandle);
  EXPECT_EQ(this->in->Close(), waveerr::InvalidHandle);
}

TYPED_TEST_P(WaveDeviceContract, PlayedBuffersComeBackInOrderOnceTheyWerePlayed) {
  ASSERT_NO_FATAL_FAILURE(this->OpenOut());
  ASSERT_NO_FATAL_FAILURE(this->WriteAll());
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WOM_DONE, waveerr::NoError);
  // Given back once played this->out, not when taken in: the position has passed its sound.
  for (size_t i = 0; i < this->headers.size(); ++i) {
    EXPECT_GE(this->received[1 + i].Position, (i + 1) * this->BufferFrames) << i;
  }
  EXPECT_EQ(this->out->Close(), waveerr::NoError);
}

TYPED_TEST_P(WaveDeviceContract, RecordedBuffersComeBackFullInOrder) {
  ASSERT_NO_FATAL_FAILURE(this->OpenIn());
  ASSERT_NO_FATAL_FAILURE(this->AddAll());
  ASSERT_EQ(this->in->Start(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WIM_DATA, waveerr::NoError);
  for (size_t i = 0; i < this->headers.size(); ++i) {
    EXPECT_EQ(this->headers[i].BytesRecorded, this->BufferBytes) << i;
    EXPECT_GE(this->received[1 + i].Position, (i + 1) * this->BufferFrames) << i;
  }
  EXPECT_EQ(this->in->Close(), waveerr::NoError);
}

TYPED_TEST_P(WaveDeviceContract, ResetGivesBackEveryQueuedBufferWhileSoundMoves) {
  // Playback: all three queued and playing.
  ASSERT_NO_FATAL_FAILURE(this->OpenOut());
  ASSERT_NO_FATAL_FAILURE(this->WriteAll());
  ASSERT_EQ(this->out->Reset(), waveerr::NoError);
  for (const WAVEHDR& header : this->headers) {
    EXPECT_EQ(header.Flags & WHDR_INQUEUE, 0u);  // given back by Reset itself
  }
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WOM_DONE, waveerr::NoError);
  this->RunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(this->received.size(), 1 + this->headers.size());  // nothing comes back twice
  ASSERT_NO_FATAL_FAILURE(this->CloseOutAndForget());

  // Capture: started and recording into the first.
  ASSERT_NO_FATAL_FAILURE(this->OpenIn());
  ASSERT_NO_FATAL_FAILURE(this->AddAll());
  ASSERT_EQ(this->in->Start(), waveerr::NoError);
  this->RunFor(std::chrono::milliseconds(20));
  ASSERT_EQ(this->in->Reset(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WIM_DATA, waveerr::NoError);
  for (const WAVEHDR& header : this->headers) {
    EXPECT_LE(header.BytesRecorded, header.BufferLength);
    EXPECT_EQ(header.BytesRecorded % 2, 0u);  // whole sample frames
  }
  this->RunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(this->received.size(), 1 + this->headers.size());
  EXPECT_EQ(this->in->Close(), waveerr::NoError);
}

TYPED_TEST_P(WaveDeviceContract, PositionStandsStillWhilePaused) {
  ASSERT_NO_FATAL_FAILURE(this->OpenOut());
  ASSERT_NO_FATAL_FAILURE(this->WriteAll());
  ASSERT_TRUE(this->Receive(2));  // the first has been played
  ASSERT_EQ(this->out->Pause(), waveerr::NoError);
  ASSERT_EQ(this->out->Pause(), waveerr::NoError);  // twice is once
  uint64_t paused = 0;
  ASSERT_EQ(this->out->GetPosition(paused), waveerr::NoError);
  size_t before = this->received.size();
  this->RunFor(std::chrono::milliseconds(600));  // longer than the buffer left
  uint64_t later = 0;
  ASSERT_EQ(this->out->GetPosition(later), waveerr::NoError);
  EXPECT_EQ(later, paused);
  EXPECT_EQ(this->received.size(), before);  // and nothing more is played
  EXPECT_LT(paused, 3 * this->BufferFrames);

  ASSERT_EQ(this->out->Restart(), waveerr::NoError);
  ASSERT_TRUE(this->Receive(1 + this->headers.size()));
  this->ExpectAllBack(1, MM_WOM_DONE, waveerr::NoError);
  ASSERT_EQ(this->out->GetPosition(later), waveerr::NoError);
  EXPECT_GE(later, 3 * this->BufferFrames);
  EXPECT_EQ(this->out->Close(), waveerr::NoError);
}

TYPED_TEST_P(WaveDeviceContract, BadOpensAreRefusedAndNothingIsOpened) {
  WAVEFORMATEX format = test_support::Mono16Format();
  format.BlockAlign = 3;
  EXPECT_EQ(this->System().OpenOut(this->out, WAVE_MAPPER, format, this->Notify()),
            waveerr::BadFormat);
  EXPECT_EQ(this->out, nullptr);
  EXPECT_EQ(this->System().OpenIn(this->in, WAVE_MAPPER, format, this->Notify()),
            waveerr::BadFormat);
  EXPECT_EQ(this->in, nullptr);
  const int32_t missing = TypeParam::MissingDevice;
  EXPECT_EQ(
      this->System().OpenOut(this->out, missing, test_support::Mono16Format(), this->Notify()),
      waveerr::BadDeviceId);
  EXPECT_EQ(this->out, nullptr);
  EXPECT_EQ(this->System().OpenIn(this->in, missing, test_support::Mono16Format(), this->Notify()),
            waveerr::BadDeviceId);
  EXPECT_EQ(this->in, nullptr);
  this->RunFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(this->received.empty());
}

TYPED_TEST_P(WaveDeviceContract, HeadersWithoutBuffersAreRefused) {
  ASSERT_NO_FATAL_FAILURE(this->OpenOut());
  WAVEHDR empty{};
  EXPECT_EQ(this->out->Prepare(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(this->out->Unprepare(nullptr), waveerr::InvalidParam);
  ASSERT_EQ(this->out->Prepare(&empty), waveerr::NoError);
  EXPECT_EQ(this->out->Write(&empty), waveerr::InvalidParam);  // no data
  EXPECT_EQ(empty.Flags, WHDR_PREPARED);
  ASSERT_NO_FATAL_FAILURE(this->CloseOutAndForget());

  ASSERT_NO_FATAL_FAILURE(this->OpenIn());
  EXPECT_EQ(this->in->Prepare(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(this->in->Unprepare(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(this->in->AddBuffer(&empty), waveerr::InvalidParam);
  EXPECT_EQ(this->in->Close(), waveerr::NoError);
}

TYPED_TEST_P(WaveDeviceContract, ALostDeviceGivesEverythingBackAndSaysSo) {
  if constexpr (!TypeParam::CanLoseDevice) {
    GTEST_SKIP() << "this backend's device cannot be taken away by a test";
  } else {
    ASSERT_NO_FATAL_FAILURE(this->OpenOut());
    ASSERT_EQ(this->out->Pause(), waveerr::NoError);
    ASSERT_NO_FATAL_FAILURE(this->WriteAll());
    this->backend.LoseDevice();
    ASSERT_TRUE(this->Receive(1 + this->headers.size()));
    this->ExpectAllBack(1, MM_WOM_DONE, waveerr::DeviceLost);
    uint64_t samples = 0;
    EXPECT_EQ(this->out->Write(&this->headers[0]), waveerr::DeviceLost);
    EXPECT_EQ(this->out->Pause(), waveerr::DeviceLost);
    EXPECT_EQ(this->out->Restart(), waveerr::DeviceLost);
    EXPECT_EQ(this->out->GetPosition(samples), waveerr::DeviceLost);
    // What needs no device still works, and the device can be closed.
    EXPECT_EQ(this->out->Unprepare(&this->headers[0]), waveerr::NoError);
    EXPECT_EQ(this->out->Prepare(&this->headers[0]), waveerr::NoError);
    EXPECT_EQ(this->out->Reset(), waveerr::NoError);
    EXPECT_EQ(this->out->Close(), waveerr::NoError);
    ASSERT_TRUE(this->Receive(2 + this->headers.size()));
    EXPECT_EQ(this->received.back().Msg.Msg, MM_WOM_CLOSE);
  }
}

TYPED_TEST_P(WaveDeviceContract, ALostCaptureDeviceGivesEverythingBackAndSaysSo) {
  if constexpr (!TypeParam::CanLoseDevice) {
    GTEST_SKIP() << "this backend's device cannot be taken away by a test";
  } else {
    ASSERT_NO_FATAL_FAILURE(this->OpenIn());
    ASSERT_NO_FATAL_FAILURE(this->AddAll());
    this->backend.LoseDevice();
    ASSERT_TRUE(this->Receive(1 + this->headers.size()));
    this->ExpectAllBack(1, MM_WIM_DATA, waveerr::DeviceLost);
    uint64_t samples = 0;
    EXPECT_EQ(this->in->AddBuffer(&this->headers[0]), waveerr::DeviceLost);
    EXPECT_EQ(this->in->Start(), waveerr::DeviceLost);
    EXPECT_EQ(this->in->GetPosition(samples), waveerr::DeviceLost);
    EXPECT_EQ(this->in->Unprepare(&this->headers[0]), waveerr::NoError);
    EXPECT_EQ(this->in->Reset(), waveerr::NoError);
    EXPECT_EQ(this->in->Close(), waveerr::NoError);
    ASSERT_TRUE(this->Receive(2 + this->headers.size()));
    EXPECT_EQ(this->received.back().Msg.Msg, MM_WIM_CLOSE);
  }
}

REGISTER_TYPED_TEST_SUITE_P(WaveDeviceContract, PlaybackHeadersFollowTheRulesAndComeBackInOrder,
                            CaptureHeadersFollowTheRulesAndComeBackInOrder,
                            PlayedBuffersComeBackInOrderOnceTheyWerePlayed,
                            RecordedBuffersComeBackFullInOrder,
                            ResetGivesBackEveryQueuedBufferWhileSoundMoves,
                            PositionStandsStillWhilePaused, BadOpensAreRefusedAndNothingIsOpened,
                            HeadersWithoutBuffersAreRefused,
                            ALostDeviceGivesEverythingBackAndSaysSo,
                            ALostCaptureDeviceGivesEverythingBackAndSaysSo);

}  // namespace audio::testing
