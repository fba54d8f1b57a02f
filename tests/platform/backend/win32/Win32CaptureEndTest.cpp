// Where the end of a take goes under Wine. The default sink of the sound server test.sh
// started plays a counter (each sample tells its place in the feed) and a native recorder
// takes the same monitor with a few milliseconds' latency: at the reset, the native recorder's
// last sample is where the feed is now, and the take's last sample is what reached the
// recording. Measured once through winmm itself and once through the backend's capture device:
// what winmm has not delivered at the reset is held inside Wine; what winmm delivered but the
// backend did not pass on is the backend's loss.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/services/EventLoop.h"
#include "tests/platform/backend/win32/UnixTools.h"

namespace {

namespace sys = platform::win32::sys;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t Rate = 22050;
constexpr auto Take = 4000ms;
// The backend's own chunks hold 50 ms: at most that much of what winmm recorded is lost at a
// reset.
constexpr uint32_t ChunkSamples = Rate / 20;

// The feed: sample n holds 1000 + n / 16 (modulo Steps), so any 16 samples name their place.
constexpr int64_t Steps = 30000;
constexpr int64_t Period = Steps * 16;
int16_t FeedSample(int64_t n) {
  return static_cast<int16_t>(1000 + (n / 16) % Steps);
}
// The place in the feed a sample names; nullopt for one that is not the feed's.
std::optional<int64_t> PlaceOf(int16_t sample) {
  if (sample < 1000 || sample >= 1000 + Steps) {
    return std::nullopt;
  }
  return (sample - 1000) * int64_t{16} + 8;
}
// b - a in milliseconds, across the feed's wrap.
double MsBetween(int64_t a, int64_t b) {
  int64_t d = ((b - a) % Period + Period) % Period;
  if (d > Period / 2) {
    d -= Period;
  }
  return 1000.0 * static_cast<double>(d) / Rate;
}

std::wstring WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    c = c == '/' ? '\\' : c;
  }
  return platform::win32::WideFromUtf8(path);
}

// The feed playing and the native recorder running, in a temporary folder of their own.
class CounterFeed {
 public:
  // `latencyMs`: the feed stream's, which sets how long the blocks are that the server's sink
  // (and so its monitor) moves.
  explicit CounterFeed(int latencyMs) {
    bool ok = false;
    std::string dir = win32test::RunShell(
        "command -v pacat >/dev/null && command -v parec >/dev/null && mktemp -d", &ok);
    if (!ok || dir.empty()) {
      return;
    }
    dir.pop_back();
    dir_ = dir;
    std::vector<int16_t> feed(60 * Rate);
    for (size_t n = 0; n < feed.size(); ++n) {
      feed[n] = FeedSample(static_cast<int64_t>(n));
    }
    std::ofstream(WindowsPath(dir_ + "/feed.raw").c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(feed.data()),
               static_cast<std::streamsize>(feed.size() * 2));
    const std::string format = " --format=s16le --rate=22050 --channels=1 ";
    win32test::RunShell("cd " + dir_ + " && { pacat" + format +
                            "--latency-msec=" + std::to_string(latencyMs) +
                            " <feed.raw >/dev/null 2>&1 & echo $! >pids; parec" + format +
                            "--latency-msec=5 >now.raw 2>/dev/null & echo $! >>pids; }",
                        &ok);
    // Running once the recorder has the feed. Its place then and the clock give the place at
    // any later time; the recorder goes, so that the take is the monitor's only client, as
    // the program is on a user's machine.
    for (int i = 0; ok && i < 100 && !calibrated_; ++i) {
      std::this_thread::sleep_for(50ms);
      Clock::time_point asked = Clock::now();
      std::optional<int64_t> place = LastRecorded();
      Clock::time_point answered = Clock::now();
      if (place) {
        calibrated_ = true;
        place_ = *place;
        at_ = asked + (answered - asked) / 2;
        askedMs_ = std::chrono::duration<double, std::milli>(answered - asked).count();
      }
    }
    win32test::RunShell("kill $(sed -n 2p " + dir_ + "/pids)");
  }
  ~CounterFeed() {
    if (!dir_.empty()) {
      win32test::RunShell("kill $(cat " + dir_ + "/pids); rm -rf " + dir_);
    }
  }
  bool Running() const { return calibrated_; }
  // How long the native recorder took to tell the feed's place: the figures' uncertainty.
  double AskedMs() const { return askedMs_; }

  // Where the feed is now.
  int64_t Now() const {
    auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - at_);
    return (place_ + since.count() * int64_t{Rate} / 1000000) % Period;
  }

 private:
  // The native recorder's last sample.
  std::optional<int64_t> LastRecorded() {
    std::string size = win32test::RunShell("stat -c %s " + dir_ + "/now.raw");
    long long bytes = std::atoll(size.c_str()) / 2 * 2;
    if (bytes < 2) {
      return std::nullopt;
    }
    std::ifstream in(WindowsPath(dir_ + "/now.raw").c_str(), std::ios::binary);
    in.seekg(bytes - 2);
    int16_t last = 0;
    in.read(reinterpret_cast<char*>(&last), 2);
    return in ? PlaceOf(last) : std::nullopt;
  }

 private:
  std::string dir_;
  bool calibrated_ = false;
  int64_t place_ = 0;
  Clock::time_point at_{};
  double askedMs_ = 0;
};

struct Take_ {
  bool opened = false;
  std::vector<int16_t> sound;
  std::optional<int64_t> startPlace;  // the feed's place at the start
  std::optional<int64_t> resetPlace;  // and at the reset
};

void Append(Take_& take, const uint8_t* data, uint32_t bytes) {
  const auto* samples = reinterpret_cast<const int16_t*>(data);
  take.sound.insert(take.sound.end(), samples, samples + bytes / 2);
}

// winmm alone, with eight buffers of the backend's chunk size added again as they fill.
Take_ ThroughWinmm(CounterFeed& feed) {
  Take_ take;
  ::WAVEFORMATEX format{};
  format.wFormatTag = sys::WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = Rate;
  format.nAvgBytesPerSec = 2 * Rate;
  format.nBlockAlign = 2;
  format.wBitsPerSample = 16;
  HWAVEIN handle = nullptr;
  if (waveInOpen(&handle, sys::WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    return take;
  }
  take.opened = true;
  std::array<std::vector<char>, 8> data;
  std::array<::WAVEHDR, 8> headers{};
  for (size_t i = 0; i < headers.size(); ++i) {
    data[i].resize(2 * ChunkSamples);
    headers[i].lpData = data[i].data();
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    waveInPrepareHeader(handle, &headers[i], sizeof headers[i]);
    waveInAddBuffer(handle, &headers[i], sizeof headers[i]);
  }
  take.startPlace = feed.Now();
  Clock::time_point start = Clock::now();
  waveInStart(handle);
  size_t next = 0;
  auto takeDone = [&] {
    ::WAVEHDR& header = headers[next % headers.size()];
    if ((header.dwFlags & sys::WHDR_DONE) == 0) {
      return false;
    }
    Append(take, reinterpret_cast<const uint8_t*>(header.lpData), header.dwBytesRecorded);
    header.dwBytesRecorded = 0;
    ++next;
    return true;
  };
  while (Clock::now() - start < Take) {
    if (takeDone()) {
      waveInAddBuffer(handle, &headers[(next - 1) % headers.size()], sizeof(::WAVEHDR));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  take.resetPlace = feed.Now();
  waveInReset(handle);
  for (size_t i = 0; i < headers.size() && takeDone(); ++i) {
  }
  for (::WAVEHDR& header : headers) {
    waveInUnprepareHeader(handle, &header, sizeof header);
  }
  waveInClose(handle);
  return take;
}

// The backend's capture device, with buffers of the take controller's size, more than the
// take needs, all added at the start.
Take_ ThroughBackend(CounterFeed& feed) {
  Take_ take;
  platform::win32::Win32LoopDriver driver;
  platform::EventLoop loop{driver};
  platform::win32::Win32WaveSystem wave;
  std::vector<platform::WAVEHDR*> back;
  platform::TargetId target = loop.AddTarget([&](const platform::Message& message) {
    if (message.Msg == platform::MM_WIM_DATA) {
      back.push_back(reinterpret_cast<platform::WAVEHDR*>(message.LParam));
    }
  });
  platform::WAVEFORMATEX format;
  format.FormatTag = platform::WAVE_FORMAT_PCM;
  format.Channels = 1;
  format.SamplesPerSec = Rate;
  format.AvgBytesPerSec = 2 * Rate;
  format.BlockAlign = 2;
  format.BitsPerSample = 16;
  std::unique_ptr<platform::WaveInDevice> in;
  if (wave.OpenIn(in, platform::WAVE_MAPPER, format, {&loop, target}) ==
      platform::waveerr::NoError) {
    take.opened = true;
    constexpr size_t Buffers = 30;  // 5.6 s
    std::vector<std::vector<uint8_t>> data(Buffers, std::vector<uint8_t>(8192));
    std::vector<platform::WAVEHDR> headers(Buffers);
    for (size_t i = 0; i < Buffers; ++i) {
      headers[i].Data = data[i].data();
      headers[i].BufferLength = 8192;
      in->Prepare(&headers[i]);
      in->AddBuffer(&headers[i]);
    }
    // The loop looks at the clock at least every 5 ms.
    platform::TimerId tick = loop.AddTimer(5, [] {});
    take.startPlace = feed.Now();
    Clock::time_point start = Clock::now();
    in->Start();
    loop.RunUntil([&] { return Clock::now() - start >= Take; });
    take.resetPlace = feed.Now();
    in->Reset();
    Clock::time_point reset = Clock::now();
    loop.RunUntil([&] { return back.size() >= Buffers || Clock::now() - reset > 5s; });
    loop.RemoveTimer(tick);
    for (platform::WAVEHDR* header : back) {
      Append(take, header->Data, header->BytesRecorded);
    }
    for (platform::WAVEHDR& header : headers) {
      in->Unprepare(&header);
    }
    in->Close();
    in.reset();
  }
  loop.RemoveTarget(target);
  return take;
}

struct Figures {
  double keptSeconds = 0;
  double startLostMs = 0;  // from the start to the take's first sound (< 0: from before it)
  double endLostMs = 0;    // from the take's last sound to the reset
};

std::optional<Figures> Measure(const char* through, const Take_& take) {
  std::optional<int64_t> first;
  std::optional<int64_t> last;
  for (int16_t s : take.sound) {
    if (!first) {
      first = PlaceOf(s);
    }
  }
  for (auto it = take.sound.rbegin(); it != take.sound.rend() && !last; ++it) {
    last = PlaceOf(*it);
  }
  if (!first || !last || !take.startPlace || !take.resetPlace) {
    std::printf("%s: no feed in the take (%zu samples)\n", through, take.sound.size());
    return std::nullopt;
  }
  Figures f;
  f.keptSeconds = static_cast<double>(take.sound.size()) / Rate;
  f.startLostMs = MsBetween(*take.startPlace, *first);
  f.endLostMs = MsBetween(*last, *take.resetPlace);
  std::printf(
      "%s: %.3f s kept of a %.1f-s take; from the start to its first sound %.0f ms, from its "
      "last sound to the reset %.0f ms\n",
      through, f.keptSeconds, std::chrono::duration<double>(Take).count(), f.startLostMs,
      f.endLostMs);
  return f;
}

// With the feed's stream at 30 ms (as the end-to-end tests feed), and at 500 ms, where the server
// moves sound in long blocks.
class Win32CaptureEndTest : public ::testing::TestWithParam<int> {};

TEST_P(Win32CaptureEndTest, TheBackendLosesNoMoreOfATakesEndThanWineHoldsBack) {
  CounterFeed feed(GetParam());
  if (!feed.Running()) {
    GTEST_SKIP() << "no feed through the sound server (pacat and parec, a default sink)";
  }
  std::printf("a feed at %d ms, its place read in %.0f ms\n", GetParam(), feed.AskedMs());
  Take_ direct = ThroughWinmm(feed);
  if (!direct.opened) {
    GTEST_SKIP() << "winmm has no capture device";
  }
  std::optional<Figures> winmm = Measure("winmm", direct);
  Take_ ours = ThroughBackend(feed);
  ASSERT_TRUE(ours.opened);
  std::optional<Figures> backend = Measure("backend", ours);
  ASSERT_TRUE(winmm && backend);
  // The backend drops at most its one chunk at the reset beyond what Wine holds back, with
  // 100 ms for the two runs' own jitter and the time the feed's place took to read.
  EXPECT_LE(backend->endLostMs, winmm->endLostMs + 50 + 100 + feed.AskedMs());
}

INSTANTIATE_TEST_SUITE_P(FeedLatency, Win32CaptureEndTest, ::testing::Values(30, 500),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "AFeedAt" + std::to_string(param.param) + "ms";
                         });

}  // namespace
