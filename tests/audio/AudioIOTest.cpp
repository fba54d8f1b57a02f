/*
 * Checks what playback and capture streams share: the settings and the wave format worked out from
 * them, the lifetime of the header and buffer pools, the notifier that turns device messages into
 * events, and the error texts. The device side is scripted: a test moves a buffer by hand, then
 * calls Dispatch so that the stream sees the message. Tests that hold for both directions go
 * through AnyStream, which hides whether a TAudioIn or a TAudioOut is behind it. Settings are
 * written before a start, because an open device holds nearly all of them fixed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ScriptedFixture.h"

namespace audio::testing {
namespace {

using namespace platform;
using platform::headless::ScriptedWaveSystem;

// Opens the base's internals to the tests.
class ProbeIO : public TAudioIO {
 public:
  using TAudioIO::EnsureBuffers;
  using TAudioIO::FreeBuffers;
  using TAudioIO::TAudioIO;
  uint8_t* Buffer(int slot) const { return buffers_[slot]; }
  WAVEHDR* Header(int slot) const { return headers_[slot]; }
};

using AudioIOTest = ScriptedFixture;

TEST_F(AudioIOTest, NewStreamHasTheInitialSettings) {
  auto* io = new ProbeIO(&owner);
  EXPECT_EQ(io->BufferSize(), 8192);
  EXPECT_EQ(io->NumBuffers(), 4);
  EXPECT_EQ(io->FrameRate(), 22050);
  EXPECT_FALSE(io->Stereo());
  EXPECT_EQ(io->Quantization(), 16);
  EXPECT_EQ(io->WaveDevice(), -1);
  EXPECT_FALSE(io->Streaming());
  EXPECT_EQ(io->ErrorText(), "");
  EXPECT_EQ(io->WaveFormat().FormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(io->WaveFormat().BlockAlign, 2);
  EXPECT_EQ(io->WaveFormat().AvgBytesPerSec, 44100u);
  EXPECT_EQ(io->WaveFormat().ExtraSize, 0);
  // No device, no buffers: a start allocates them.
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  EXPECT_EQ(io->Header(0), nullptr);
  EXPECT_EQ(io->Buffer(0), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);
}

// A stream of either direction with a handler that takes (fills) every buffer, and what the
// tests do with it.
struct AnyStream {
  TAudioIO* io = nullptr;
  bool capture = false;
  std::function<bool()> start;
  std::function<double()> position;

  // The session of the latest open, which stays readable after the device closes. It is null until
  // a first open has succeeded, and MoveOne dereferences it, so call that only after a start.
  ScriptedWaveSession* Session(ScriptedWaveSystem& wave) const {
    return capture ? wave.LastIn() : wave.LastOut();
  }
  // Plays or records the oldest queued buffer whole.
  bool MoveOne(ScriptedWaveSystem& wave, size_t bytes) const {
    ScriptedWaveSession& session = *Session(wave);
    // Both return false once no buffer is queued, which ends the drain loops. A captured buffer
    // gets a byte pattern that begins at 5.
    return capture ? session.FillNext(Bytes(bytes, 5)) : session.CompleteNext();
  }
};

AnyStream MakeStream(TComponent& owner, bool capture) {
  AnyStream stream;
  stream.capture = capture;
  if (capture) {
    auto* in = new TAudioIn(&owner);
    in->OnBufferFilled = [](void*, int32_t&) { return true; };
    stream.io = in;
    stream.start = [in]() mutable { return in->Start(in); };
    stream.position = [in] { return in->PositionSeconds(); };
  } else {
    auto* out = new TAudioOut(&owner);
    out->OnFillBuffer = [](void* buffer, int32_t& size) {
      std::memset(buffer, 0, static_cast<size_t>(size));
      return true;
    };
    stream.io = out;
    // The notifier keeps the address of the variable passed to Start and finds the stream through
    // it. Here that variable lives inside this function object, so the AnyStream has to outlive
    // the run.
    stream.start = [out]() mutable { return out->Start(out); };
    stream.position = [out] { return out->PositionSeconds(); };
  }
  return stream;
}

std::string DirectionName(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "Capture" : "Playback";
}

// The buffers and headers exist while a device is open, however it closes: each start
// allocates them whole, at the size set then, and nothing stays allocated between runs.
class BuffersWhileOpen : public ScriptedFixture, public ::testing::WithParamInterface<bool> {};

// Closes one stream object in three ways, then makes two starts fail, and after each expects the
// block count back at zero. Because the object is reused, a block left over from one run would
// spoil the counts of the next.
TEST_P(BuffersWhileOpen, EachStartAllocatesThemAndEveryCloseFreesThem) {
  AnyStream stream = MakeStream(owner, GetParam());
  TAudioIO& io = *stream.io;
  struct CloseWay {
    const char* name;
    std::function<void()> close;
  };
  const CloseWay ways[] = {
      {"stop", [&] { io.StopImmediately(); }},
      {"drain",
       [&] {
         // Draining needs the Dispatch after each move: the stream closes when it handles the
         // message for its last queued buffer, not when the device finishes with it.
         io.StopWhenDrained();
         while (stream.MoveOne(wave, static_cast<size_t>(io.BufferSize()))) {
           Dispatch();
         }
       }},
      {"loss",
       [&] {
         stream.Session(wave)->Lose();
         Dispatch();
       }},
  };
  // The runs use 2048, 4096 and 8192 bytes, so a buffer kept from an earlier run would be too
  // short for the next.
  int32_t size = 1024;
  for (const CloseWay& way : ways) {
    size *= 2;  // each run's buffers larger than the last one's
    io.SetBufferSize(size);
    EXPECT_EQ(memory.LiveBlocks(), 0u) << way.name;
    ASSERT_TRUE(stream.start()) << way.name << ": " << io.ErrorText();
    EXPECT_EQ(memory.LiveBlocks(), 8u) << way.name;
    for (const WAVEHDR* header : stream.Session(wave)->Queue()) {
      EXPECT_EQ(header->BufferLength, static_cast<uint32_t>(size)) << way.name;
    }
    // Whole buffers: the device writes (reads) every byte of one, which ASan checks.
    ASSERT_TRUE(stream.MoveOne(wave, static_cast<size_t>(size))) << way.name;
    // Lets the stream hand the finished buffer to its handler and queue it again, so each close is
    // tried on a stream that is already going round.
    Dispatch();
    way.close();
    EXPECT_FALSE(io.DeviceOpen()) << way.name;
    EXPECT_EQ(memory.LiveBlocks(), 0u) << way.name;
  }
  // A start that fails once the device is open frees them as well.
  wave.Fail(GetParam(), WaveCall::Prepare, waveerr::NoMemory, 2);
  // Prepare comes after Open, so this start must close the device again as well as free the pools.
  EXPECT_FALSE(stream.start());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  // The pools are made before the device is opened, so a refused open also has eight blocks to
  // give back.
  wave.Fail(GetParam(), WaveCall::Open, waveerr::Allocated);
  EXPECT_FALSE(stream.start());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Directions, BuffersWhileOpen, ::testing::Bool(), DirectionName);

struct BufferSizeCase {
  uint16_t bits;
  bool stereo;
  int32_t written;
  int32_t read;
};

class BufferSizeTest : public ScriptedFixture,
                       public ::testing::WithParamInterface<BufferSizeCase> {};

TEST_P(BufferSizeTest, IsRoundedDownToWholeFramesAndAtLeast512) {
  const BufferSizeCase& c = GetParam();
  TAudioIO io(&owner);
  io.SetQuantization(c.bits);
  io.SetStereo(c.stereo);
  io.SetBufferSize(c.written);
  EXPECT_EQ(io.BufferSize(), c.read);
}

// Stereo 16-bit frames are 4 bytes, so 1003 becomes 250 frames or 1000 bytes; 8-bit mono frames
// are 1 byte, so 1001 stays. Requests of 100 and -5 fall below the floor and give 512, which is a
// whole number of frames in each format.
INSTANTIATE_TEST_SUITE_P(
    Cases, BufferSizeTest,
    ::testing::Values(BufferSizeCase{16, false, 100, 512}, BufferSizeCase{16, false, -5, 512},
                      BufferSizeCase{16, false, 1001, 1000}, BufferSizeCase{16, true, 1001, 1000},
                      BufferSizeCase{16, true, 1003, 1000}, BufferSizeCase{8, false, 1001, 1001},
                      BufferSizeCase{8, true, 1001, 1000}, BufferSizeCase{16, false, 8192, 8192}));

// Counts out of range are moved to the nearer limit, not refused: 1 and -7 give 2, and 9 gives 4.
TEST_F(AudioIOTest, NumBuffersIsClampedToTwoToFour) {
  TAudioIO io(&owner);
  for (auto [written, read] : {std::pair{1, 2}, {9, 4}, {3, 3}, {-7, 2}, {2, 2}, {4, 4}}) {
    io.SetNumBuffers(written);
    EXPECT_EQ(io.NumBuffers(), read) << written;
  }
}

// Values up to 8, zero included, become 8 and larger ones become 16, so 9 already gives 16 and 24
// comes down to it.
TEST_F(AudioIOTest, QuantizationIsEightOrSixteen) {
  TAudioIO io(&owner);
  for (auto [written, read] : {std::pair<uint16_t, uint16_t>{4, 8},
                               {0, 8},
                               {8, 8},
                               {9, 16},
                               {12, 16},
                               {24, 16},
                               {16, 16}}) {
    io.SetQuantization(written);
    EXPECT_EQ(io.Quantization(), read) << written;
    EXPECT_EQ(io.WaveFormat().BlockAlign, read / 8);
  }
}

// Each setter has to work out the derived format fields again. Two channels of 2 bytes make a
// 4-byte frame, so the byte rate is 88200 at first and 32000 once the frame rate is 8000.
TEST_F(AudioIOTest, StereoDoublesTheFrame) {
  TAudioIO io(&owner);
  io.SetStereo(true);
  EXPECT_TRUE(io.Stereo());
  EXPECT_EQ(io.WaveFormat().Channels, 2);
  EXPECT_EQ(io.WaveFormat().BlockAlign, 4);
  EXPECT_EQ(io.WaveFormat().AvgBytesPerSec, 4u * 22050);
  io.SetFrameRate(8000);
  EXPECT_EQ(io.FrameRate(), 8000);
  EXPECT_EQ(io.WaveFormat().AvgBytesPerSec, 4u * 8000);
  io.SetStereo(false);
  EXPECT_FALSE(io.Stereo());
  EXPECT_EQ(io.WaveFormat().BlockAlign, 2);
}

// While the device is open a stream takes FrameRate, which changes no buffer but what
// PositionSeconds reports; the other settings would no longer fit the buffers in flight.
class SettingsWhileOpen : public ScriptedFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsWhileOpen, OnlyFrameRateIsTaken) {
  const bool capture = GetParam();
  AnyStream stream = MakeStream(owner, capture);
  TAudioIO* io = stream.io;
  const std::function<bool()>& start = stream.start;
  const std::function<double()>& position = stream.position;
  ASSERT_TRUE(start()) << io->ErrorText();
  ScriptedWaveSession* session = capture ? wave.LastIn() : wave.LastOut();
  session->SetPosition(22050);
  EXPECT_DOUBLE_EQ(position(), 1.0);

  io->SetFrameRate(11025);
  io->SetBufferSize(1024);
  io->SetNumBuffers(2);
  io->SetStereo(true);
  io->SetQuantization(8);
  EXPECT_EQ(io->FrameRate(), 11025);
  EXPECT_EQ(io->WaveFormat().AvgBytesPerSec, 2u * 11025);
  // The device still stands at frame 22050, but the division now uses the new rate: 22050 / 11025
  // = 2.
  EXPECT_DOUBLE_EQ(position(), 2.0);
  EXPECT_EQ(io->BufferSize(), 8192);
  EXPECT_EQ(io->NumBuffers(), 4);
  EXPECT_FALSE(io->Stereo());
  EXPECT_EQ(io->Quantization(), 16);
  EXPECT_EQ(io->WaveFormat().BlockAlign, 2);
  EXPECT_EQ(memory.LiveBlocks(), 8u);  // the same buffers
  // The open device keeps its format; the next start opens one at the new rate.
  EXPECT_EQ(session->Format().SamplesPerSec, 22050u);
  io->StopImmediately();
  ASSERT_TRUE(start()) << io->ErrorText();
  // The second start opened a new session, so the last one is looked up again; the session
  // variable still refers to the first.
  EXPECT_EQ((capture ? wave.LastIn() : wave.LastOut())->Format().SamplesPerSec, 11025u);
}

INSTANTIATE_TEST_SUITE_P(Directions, SettingsWhileOpen, ::testing::Bool(), DirectionName);

// Each direction's notifier answers its own open and close notifications, with itself as the
// sender, and leaves the other direction's alone.
TEST_F(AudioIOTest, EachNotifierAnswersItsOwnDirectionOnly) {
  auto* out = new TAudioOut(&owner);
  out->OnFillBuffer = [](void* buffer, int32_t& size) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    return true;
  };
  auto* in = new TAudioIn(&owner);
  ASSERT_TRUE(out->Start(out)) << out->ErrorText();
  ASSERT_TRUE(in->Start(in)) << in->ErrorText();
  Dispatch();  // the devices' own open notifications, before any handler is set
  struct Case {
    const char* name;
    TAudioIO* io;
    TObject* notifier;
    TargetId target;
    uint32_t open;
    uint32_t close;
    std::vector<uint32_t> foreign;
  };
  auto caseOf = [](const char* name, auto* stream, uint32_t open, uint32_t close,
                   std::vector<uint32_t> foreign) {
    // The notifier exists only while the device is open, so the cases can be built only after both
    // starts.
    TObject* notifier = stream->NotifyWindow();
    TargetId target = stream->NotifyWindow()->Notify().Target;
    return Case{name, stream, notifier, target, open, close, std::move(foreign)};
  };
  const Case cases[] = {
      caseOf("playback", out, MM_WOM_OPEN, MM_WOM_CLOSE, {MM_WIM_OPEN, MM_WIM_CLOSE, MM_WIM_DATA}),
      caseOf("capture", in, MM_WIM_OPEN, MM_WIM_CLOSE, {MM_WOM_OPEN, MM_WOM_CLOSE, MM_WOM_DONE}),
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, TObject*>> events;
    // These handlers refer to the events list of this round, so they are taken off again before it
    // goes out of scope.
    c.io->OnStart = [&](TObject* sender) { events.emplace_back("start", sender); };
    c.io->OnStop = [&](TObject* sender) { events.emplace_back("stop", sender); };
    // A data or done message of the other direction, taken as its own, would change DoneCount or
    // PendingCount, so the counts are checked as well as the events.
    for (uint32_t msg : c.foreign) {
      loop.Post(c.target, Message{msg, 0, 0});
    }
    Dispatch();
    EXPECT_TRUE(events.empty()) << c.name;
    EXPECT_EQ(c.io->DoneCount(), 0) << c.name;
    EXPECT_EQ(c.io->PendingCount(), 4) << c.name;
    // Posted by hand, with no device behind them. The close message raises OnStop and nothing
    // more, which is why the stream still reads as streaming below.
    loop.Post(c.target, Message{c.open, 0, 0});
    loop.Post(c.target, Message{c.close, 0, 0});
    Dispatch();
    EXPECT_EQ(events, (std::vector<std::pair<std::string, TObject*>>{{"start", c.notifier},
                                                                     {"stop", c.notifier}}))
        << c.name;
    EXPECT_TRUE(c.io->Streaming()) << c.name;
    c.io->OnStart = nullptr;
    c.io->OnStop = nullptr;
  }
}

// EnsureBuffers needs no device, so the pools can be tested without a start. FreeBuffers gives up
// only the buffers, and a second call finds nothing to free and returns false.
TEST_F(AudioIOTest, FreeBuffersReportsWhetherItFreedAnything) {
  auto* io = new ProbeIO(&owner);
  EXPECT_FALSE(io->FreeBuffers());
  ASSERT_TRUE(io->EnsureBuffers());
  EXPECT_TRUE(io->FreeBuffers());
  EXPECT_EQ(memory.LiveBlocks(), 4u);  // the headers stay
  EXPECT_FALSE(io->FreeBuffers());
  EXPECT_EQ(memory.LiveBlocks(), 4u);
}

TEST_F(AudioIOTest, DestructionFreesBothPools) {
  {
    ProbeIO io(&owner);
    io.SetBufferSize(1024);
    ASSERT_TRUE(io.EnsureBuffers());
    EXPECT_EQ(memory.LiveBlocks(), 8u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NE(io.Header(i), nullptr);
      EXPECT_NE(io.Buffer(i), nullptr);
    }
  }
  EXPECT_EQ(memory.LiveBlocks(), 0u);
}

// Allocation failures at a start: the start fails with the text of the step that failed,
// before any device is opened, and leaves both pools empty; the next start succeeds.
struct AllocFailureCase {
  const char* name;
  bool lock;  // fail the lock step rather than the allocation
  int nth;    // counted over both pools: headers are made first (1..4), then buffers (5..8)
  const char* text;
};

class AllocFailureTest : public ScriptedFixture,
                         public ::testing::WithParamInterface<std::tuple<AllocFailureCase, bool>> {
};

// Arms one failure, expects the start to undo whatever it had made by then, and starts again.
// SecondBuffer, for example, fails at the sixth block, when four headers and one buffer exist. The
// failure is spent by the first start, so the retry needs no reset.
TEST_P(AllocFailureTest, FailsTheStartAndLeavesNothingAllocated) {
  const auto& [c, capture] = GetParam();
  AnyStream stream = MakeStream(owner, capture);
  if (c.lock) {
    memory.FailLock(c.nth);
  } else {
    memory.FailAlloc(c.nth);
  }
  EXPECT_FALSE(stream.start());
  EXPECT_EQ(stream.io->ErrorText(), c.text);
  EXPECT_FALSE(stream.io->DeviceOpen());
  EXPECT_TRUE(wave.Calls().empty());
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  ASSERT_TRUE(stream.start()) << stream.io->ErrorText();
  ASSERT_EQ(stream.Session(wave)->Queue().size(), 4u);
  for (const WAVEHDR* header : stream.Session(wave)->Queue()) {
    EXPECT_NE(header->Data, nullptr);
    EXPECT_EQ(header->BufferLength, 8192u);
  }
  EXPECT_EQ(memory.LiveBlocks(), 8u);
}

// Locks are counted as allocations are: lock 2 is the second header's and lock 8 the last
// buffer's. Five cases in two directions give ten tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocFailureTest,
    ::testing::Combine(
        ::testing::Values(
            AllocFailureCase{"FirstHeader", false, 1, "Error allocating wave header memory"},
            AllocFailureCase{"ThirdHeader", false, 3, "Error allocating wave header memory"},
            AllocFailureCase{"HeaderLock", true, 2, "Could not lock header memory for recording"},
            AllocFailureCase{"SecondBuffer", false, 6, "Error allocating wave buffer memory"},
            AllocFailureCase{"BufferLock", true, 8, "Error Locking wave buffer memory"}),
        ::testing::Bool()),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) +
             (std::get<1>(param.param) ? "Capture" : "Playback");
    });

TEST_F(AudioIOTest, BufferSizeIsAllocatedAtTheNextStart) {
  AnyStream stream = MakeStream(owner, false);
  stream.io->SetBufferSize(4096);
  EXPECT_EQ(stream.io->ErrorText(), "");
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  memory.FailAlloc(7);  // the third buffer
  EXPECT_FALSE(stream.start());
  EXPECT_EQ(stream.io->ErrorText(), "Error allocating wave buffer memory");
  EXPECT_EQ(memory.LiveBlocks(), 0u);
  ASSERT_TRUE(stream.start()) << stream.io->ErrorText();
  EXPECT_EQ(wave.LastOut()->Queue().front()->BufferLength, 4096u);
}

TEST_F(AudioIOTest, ErrorTextsCarryTheDetailAndFitTheTextBuffer) {
  wave.Detail = "driver says no";
  EXPECT_EQ(OutputErrorText(waveerr::Allocated),
            WaveResultText(waveerr::Allocated) + " (driver says no)");
  EXPECT_EQ(InputErrorText(waveerr::BadFormat),
            WaveResultText(waveerr::BadFormat) + " (driver says no)");
  // A long detail is cut at 255 bytes, never inside a character.
  wave.Detail = std::string(300, 'x');
  EXPECT_EQ(OutputErrorText(waveerr::NoDevice).size(), 255u);
  std::string base = WaveResultText(waveerr::NoDevice) + " (";
  // The fixed text and the run of y fill 254 bytes, and the two-byte character would take bytes
  // 255 and 256. A cut at 255 would split it, so the whole character goes and 254 bytes ending in
  // y remain.
  wave.Detail = std::string(255 - base.size() - 1, 'y') + "\xC3\xA9" + "zz";
  std::string clipped = InputErrorText(waveerr::NoDevice);
  EXPECT_EQ(clipped.size(), 254u);
  EXPECT_EQ(clipped.back(), 'y');
}

TEST_F(AudioIOTest, EveryCodeHasItsOwnText) {
  // The set merges equal texts, so a text used for two codes makes it smaller. The expected size
  // equals the last code because the codes run on from 1.
  std::set<std::string> texts;
  for (WaveResult code = waveerr::Unspecified; code <= waveerr::DeviceLost; ++code) {
    texts.insert(WaveResultText(code));
  }
  EXPECT_EQ(texts.size(), static_cast<size_t>(waveerr::DeviceLost));
}

}  // namespace
}  // namespace audio::testing
