// One contract for every wave device: the scripted one the program's tests run on, SDL's on
// its disk driver, and the sound server's. The header rules, the order and content of the
// notifications, and what a closed device answers must be the same, or a test passing on the
// scripted device says nothing about the real ones.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "SdlAudioFixture.h"
#include "platform/backend/headless/ScriptedWaveSystem.h"
#include "tests/audio/server/SoundServer.h"

namespace audio::testing {
namespace {

using namespace std::chrono_literals;
using namespace platform;

// The parameter of the suite; SetUp turns it into the wave system under test.
enum class Backend { Scripted, SdlDisk, Server };

// Without a default label, a compiler that warns about switches can point out an enumerator that
// was forgotten here.
const char* BackendName(Backend backend) {
  switch (backend) {
    case Backend::Scripted:
      return "Scripted";
    case Backend::SdlDisk:
      return "SdlDisk";
    case Backend::Server:
      return "Server";
  }
  return "?";
}

// The derived fields must agree with the others: BlockAlign is 1 channel * 16 bits / 8 = 2, and
// AvgBytesPerSec is 22050 * 2 = 44100.
WAVEFORMATEX Mono16() {
  WAVEFORMATEX format;
  format.FormatTag = WAVE_FORMAT_PCM;
  format.Channels = 1;
  format.SamplesPerSec = 22050;
  format.BitsPerSample = 16;
  format.BlockAlign = 2;
  format.AvgBytesPerSec = 44100;
  return format;
}

// Opens devices directly on `system`, without the stream classes, and records each message they
// post, so a test can check the count, order and content of notifications.
class WaveDeviceContractTest : public SdlAudioFixture,
                               public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    // Comes first because the code below needs the loop, the SDL wave system and the test's
    // directory it creates.
    SdlAudioFixture::SetUp();
    switch (GetParam()) {
      case Backend::Scripted:
        system = &scripted;
        break;
      case Backend::SdlDisk:
        UseDisk(4);
        // An empty file is enough, since no test here starts the recording.
        WriteSamples(InFile(), {});  // the driver records from this file
        system = wave.get();
        break;
      case Backend::Server: {
        // The environment outlives a test, so a driver chosen by an earlier UseDisk in this
        // process would otherwise still apply.
        unsetenv("SDL_AUDIODRIVER");
        std::string whyNot;
        sound = SoundServer::Start(ServerKind::PulseAudio, whyNot);
        ASSERT_TRUE(sound) << whyNot;
        UseServerProtocol();
        system = server.get();
        break;
      }
    }
    target = loop->AddTarget([this](const Message& message) { received.push_back(message); });
    for (size_t i = 0; i < headers.size(); ++i) {
      headers[i] = WAVEHDR{};
      // Each header points into the fixture's own storage, so headers and buffers must stay in
      // place while a device holds them. One buffer is 8192 bytes, or 4096 samples.
      headers[i].Data = buffers[i].data();
      headers[i].BufferLength = static_cast<uint32_t>(buffers[i].size());
    }
  }
  void TearDown() override {
    // The devices go first, while the loop, the message target and their wave system still exist;
    // this also covers a test that failed with a device open. The server process goes last, after
    // the base class has released its client.
    out.reset();
    in.reset();
    loop->RemoveTarget(target);
    SdlAudioFixture::TearDown();
    sound.reset();
  }

  WaveNotify Notify() { return {loop.get(), target}; }
  // Delivers what the devices posted until `count` messages have come (or 5 s passed).
  bool Receive(size_t count) {
    // `count` is the total since SetUp, not the number of new messages: the tests wait for 1
    // (open), 3 (both buffers) and 4 (close).
    return RunUntil([&] { return received.size() >= count; }, 5s);
  }

  headless::ScriptedWaveSystem scripted;
  std::unique_ptr<SoundServer> sound;
  WaveSystem* system = nullptr;
  TargetId target = 0;
  std::vector<Message> received;
  std::array<std::array<uint8_t, 8192>, 2> buffers{};
  std::array<WAVEHDR, 2> headers{};
  std::unique_ptr<WaveOutDevice> out;
  std::unique_ptr<WaveInDevice> in;
};

TEST_P(WaveDeviceContractTest, PlaybackHeadersFollowTheRulesAndComeBackInOrder) {
  ASSERT_EQ(system->OpenOut(out, WAVE_MAPPER, Mono16(), Notify()), waveerr::NoError);
  ASSERT_TRUE(Receive(1));
  EXPECT_EQ(received[0].Msg, MM_WOM_OPEN);
  EXPECT_EQ(out->Pause(), waveerr::NoError);  // nothing sounds: both stay queued
  EXPECT_EQ(out->Write(nullptr), waveerr::InvalidParam);
  // A refused write must leave the header out of the queue, since the loop below prepares and
  // queues this same header.
  EXPECT_EQ(out->Write(&headers[0]), waveerr::Unprepared);
  for (WAVEHDR& header : headers) {
    ASSERT_EQ(out->Prepare(&header), waveerr::NoError);
    // Compared whole, so Prepare must leave no other flag set.
    EXPECT_EQ(header.Flags, WHDR_PREPARED);
    ASSERT_EQ(out->Write(&header), waveerr::NoError);
    // Masked, because the header also stays prepared while it is queued.
    EXPECT_EQ(header.Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
  }
  // While queued, a header belongs to the device: it can't be queued again, prepared or
  // unprepared, and the device can't close.
  EXPECT_EQ(out->Write(&headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(out->Prepare(&headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(out->Unprepare(&headers[0]), waveerr::StillPlaying);
  EXPECT_EQ(out->Close(), waveerr::StillPlaying);

  // Reset gives both back at once, in queue order, each with its header and no loss.
  EXPECT_EQ(out->Reset(), waveerr::NoError);
  ASSERT_TRUE(Receive(3));
  for (size_t i = 0; i < headers.size(); ++i) {
    // Message 0 was the open, so header i answers with message 1 + i.
    EXPECT_EQ(received[1 + i].Msg, MM_WOM_DONE);
    // LParam carries the header's address, which is how a receiver knows which buffer came back.
    EXPECT_EQ(received[1 + i].LParam, reinterpret_cast<intptr_t>(&headers[i]));
    EXPECT_EQ(received[1 + i].WParam, waveerr::NoError);
    EXPECT_EQ(headers[i].Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_DONE);
    EXPECT_EQ(out->Unprepare(&headers[i]), waveerr::NoError);
    EXPECT_EQ(headers[i].Flags & WHDR_PREPARED, 0u);
  }
  // Succeeds now that no header is queued; the same call was refused above.
  EXPECT_EQ(out->Close(), waveerr::NoError);
  ASSERT_TRUE(Receive(4));
  EXPECT_EQ(received[3].Msg, MM_WOM_CLOSE);

  // Closed, every call but the destructor says so.
  uint64_t samples = 0;
  // Close leaves the device object alive, so these calls are valid C++ and must be answered with a
  // code. The headers are unprepared by now, yet the closed handle is what gets reported.
  EXPECT_EQ(out->Prepare(&headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(out->Write(&headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(out->Pause(), waveerr::InvalidHandle);
  EXPECT_EQ(out->Restart(), waveerr::InvalidHandle);
  EXPECT_EQ(out->Reset(), waveerr::InvalidHandle);
  EXPECT_EQ(out->GetPosition(samples), waveerr::InvalidHandle);
  EXPECT_EQ(out->Close(), waveerr::InvalidHandle);
}

// Mirrors the playback test, but needs no pause: a capture device records nothing until Start,
// which is called here only after Close, to see it refused.
TEST_P(WaveDeviceContractTest, CaptureHeadersFollowTheRulesAndComeBackInOrder) {
  ASSERT_EQ(system->OpenIn(in, WAVE_MAPPER, Mono16(), Notify()), waveerr::NoError);
  ASSERT_TRUE(Receive(1));
  EXPECT_EQ(received[0].Msg, MM_WIM_OPEN);
  EXPECT_EQ(in->AddBuffer(nullptr), waveerr::InvalidParam);
  EXPECT_EQ(in->AddBuffer(&headers[0]), waveerr::Unprepared);
  for (WAVEHDR& header : headers) {
    ASSERT_EQ(in->Prepare(&header), waveerr::NoError);
    ASSERT_EQ(in->AddBuffer(&header), waveerr::NoError);
    EXPECT_EQ(header.Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
  }
  EXPECT_EQ(in->AddBuffer(&headers[1]), waveerr::StillPlaying);
  EXPECT_EQ(in->Unprepare(&headers[1]), waveerr::StillPlaying);
  EXPECT_EQ(in->Close(), waveerr::StillPlaying);

  // Not started, nothing is recorded: Reset gives both back empty, in order.
  EXPECT_EQ(in->Reset(), waveerr::NoError);
  ASSERT_TRUE(Receive(3));
  for (size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(received[1 + i].Msg, MM_WIM_DATA);
    EXPECT_EQ(received[1 + i].LParam, reinterpret_cast<intptr_t>(&headers[i]));
    EXPECT_EQ(received[1 + i].WParam, waveerr::NoError);
    // Zero bytes together with the done flag mark a buffer returned without sound, so a receiver
    // must go by BytesRecorded and not by BufferLength.
    EXPECT_EQ(headers[i].BytesRecorded, 0u);
    EXPECT_EQ(headers[i].Flags & (WHDR_INQUEUE | WHDR_DONE), WHDR_DONE);
    EXPECT_EQ(in->Unprepare(&headers[i]), waveerr::NoError);
  }
  EXPECT_EQ(in->Close(), waveerr::NoError);
  ASSERT_TRUE(Receive(4));
  EXPECT_EQ(received[3].Msg, MM_WIM_CLOSE);
  uint64_t samples = 0;
  EXPECT_EQ(in->AddBuffer(&headers[0]), waveerr::InvalidHandle);
  EXPECT_EQ(in->Start(), waveerr::InvalidHandle);
  EXPECT_EQ(in->GetPosition(samples), waveerr::InvalidHandle);
  EXPECT_EQ(in->Close(), waveerr::InvalidHandle);
}

TEST_P(WaveDeviceContractTest, ABadFormatIsRefusedAndNothingIsOpened) {
  WAVEFORMATEX format = Mono16();
  // Contradicts the other fields, which give 2 bytes per frame.
  format.BlockAlign = 3;
  EXPECT_EQ(system->OpenOut(out, WAVE_MAPPER, format, Notify()), waveerr::BadFormat);
  // The caller's pointer must stay null after a refusal, so no half-opened device is handed out.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(system->OpenIn(in, WAVE_MAPPER, format, Notify()), waveerr::BadFormat);
  EXPECT_EQ(in, nullptr);
  // Messages arrive only while the loop runs, so it needs this time for a wrongly posted open
  // message to show.
  RunFor(50ms);
  EXPECT_TRUE(received.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, WaveDeviceContractTest,
                         ::testing::Values(Backend::Scripted, Backend::SdlDisk, Backend::Server),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                           // The name becomes the end of the test's name, so it must be unique and
                           // hold only letters, digits or underscores.
                           return std::string(BackendName(param.param));
                         });

}  // namespace
}  // namespace audio::testing
