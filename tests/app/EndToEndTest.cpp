// The built program as a user runs it: a real X server, SDL's disk audio driver standing in
// for the sound card (it plays into one file and records from another), clicks made by
// xdotool at the buttons' places on the screen, and speech from espeak-ng as what the user
// says. Screenshots of the splash and of a recording are left in the artifact folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/Normality.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Graphics.h"
#include "tests/audio/server/Feeder.h"
#include "tests/audio/server/MonitorRecorder.h"
#include "tests/audio/server/SoundServer.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/RegionBytes.h"
#include "tests/support/Screenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBufferSamples = 4096;

using test_support::CommandOutput;
using test_support::Quoted;
using test_support::Screenshot;
using test_support::Succeeds;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::vector<int16_t> ReadSamples(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

void WriteSamples(const fs::path& path, const std::vector<int16_t>& samples) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * 2));
}

uintmax_t FileSize(const fs::path& path) {
  std::error_code error;
  uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Waits until the file has at least `atLeast` bytes and has not grown for `quiet`.
bool WaitUntilSettled(const fs::path& path, uintmax_t atLeast, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit) {
  uintmax_t last = FileSize(path);
  Clock::time_point changed = Clock::now();
  return WaitFor(
      [&] {
        uintmax_t now = FileSize(path);
        if (now != last) {
          last = now;
          changed = Clock::now();
        }
        return now >= atLeast && Clock::now() - changed >= quiet;
      },
      limit);
}

// A window's mask from its stored Mask2 value: the rectangles after the 4-byte count and the
// 32-byte header.
struct Mask {
  std::vector<platform::TRect> Rects;
  bool Contains(int x, int y) const {
    for (const platform::TRect& r : Rects) {
      if (r.Contains(x, y)) {
        return true;
      }
    }
    return false;
  }
};

Mask ReadMask(std::span<const uint8_t> mask2) {
  return {test_support::MaskRects(mask2)};
}

// The number of on-screen pixels of the window at (left, top) that differ from its picture,
// inside its mask and inside `area` (client coordinates; empty: all of it). At a display scale
// each pixel of the picture is a scale x scale block of the screen, every one of them checked.
int PictureMismatches(const Screenshot& shot, std::span<const uint8_t> picture,
                      std::span<const uint8_t> mask2, int left, int top, platform::TRect area = {},
                      int scale = 1) {
  platform::TBitmap bitmap;
  if (!bitmap.LoadFromBytes(picture)) {
    return -1;
  }
  Mask mask = ReadMask(mask2);
  int mismatches = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (!mask.Contains(x, y) || (!area.IsEmpty() && !area.Contains(x, y))) {
        continue;
      }
      auto expected = static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(x, y)));
      for (int sy = (top + y) * scale; sy < (top + y + 1) * scale && sy < shot.Height; ++sy) {
        for (int sx = (left + x) * scale; sx < (left + x + 1) * scale && sx < shot.Width; ++sx) {
          if (shot.At(sx, sy) != expected) {
            ++mismatches;
          }
        }
      }
    }
  }
  return mismatches;
}

// `played` without the silence the device plays before the first buffer: the offset that
// lines its first sound up with the first sound of `expected`, if the samples before it are
// silence.
std::optional<std::vector<int16_t>> Aligned(const std::vector<int16_t>& played,
                                            const std::vector<int16_t>& expected) {
  auto firstSound = [](const std::vector<int16_t>& s) {
    return std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin();
  };
  ptrdiff_t offset = firstSound(played) - firstSound(expected);
  if (offset < 0 || offset > static_cast<ptrdiff_t>(played.size())) {
    return std::nullopt;
  }
  return std::vector<int16_t>(played.begin() + offset, played.end());
}

// The number of recorded buffers N for which `played` is exactly the levelled first N buffers
// of `input` followed by silence (the take behind a recording is silent); 0 when none fits.
int MatchLevelledTake(const std::vector<int16_t>& played, const std::vector<int16_t>& input) {
  for (int buffers = 1; buffers <= 73; ++buffers) {
    size_t n = static_cast<size_t>(buffers) * kBufferSamples;
    if (played.size() < n) {
      break;
    }
    std::vector<int16_t> take(n, 0);
    std::copy_n(input.begin(), std::min(n, input.size()), take.begin());
    app::LevelSamples(take);
    if (std::equal(take.begin(), take.end(), played.begin()) &&
        std::all_of(played.begin() + static_cast<ptrdiff_t>(n), played.end(),
                    [](int16_t s) { return s == 0; })) {
      return buffers;
    }
  }
  return 0;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs an X display";
    }
    for (const char* tool : {"xdotool", "espeak-ng", "sox", "import"}) {
      if (!Succeeds(std::string("command -v ") + tool + " >/dev/null")) {
        GTEST_SKIP() << "needs " << tool;
      }
    }
    std::string geometry = CommandOutput("xdotool getdisplaygeometry");
    ASSERT_EQ(std::sscanf(geometry.c_str(), "%d %d", &screenWidth, &screenHeight), 2);
    // The program places its window on the screen as it sees it: the display's pixels / scale.
    mainLeft = screenWidth / scale - 166;
    mainTop = screenHeight / scale - 196;
    dir = fs::temp_directory_path() / ("orlenvo-e2e-" + std::to_string(getpid()));
    fs::create_directories(dir);
    artifacts = ORLENVO_E2E_ARTIFACTS;
    fs::create_directories(artifacts);
  }

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    Succeeds("xdotool mousemove 0 0");
    if (!dir.empty()) {
      fs::remove_all(dir);
    }
  }

  // Speech as 16-bit mono 22050 Hz samples.
  std::vector<int16_t> Speech(const std::string& words) {
    fs::path wav = dir / "speech.wav";
    fs::path raw = dir / "speech.raw";
    EXPECT_TRUE(Succeeds("espeak-ng -w " + Quoted(wav) + " " + Quoted(words)));
    EXPECT_TRUE(Succeeds("sox " + Quoted(wav) + " -t raw -r 22050 -e signed-integer -b 16 -c 1 " +
                         Quoted(raw)));
    return ReadSamples(raw);
  }

  // `onServer`: the sound server this process reaches stands for the sound card.
  void Launch(const std::vector<std::string>& args, const std::vector<int16_t>& captured,
              const std::string& outFile = "", bool onServer = false) {
    WriteSamples(InFile(), captured);
    std::string played = outFile.empty() ? OutFile().string() : outFile;
    pid = fork();
    if (pid == 0) {
      if (!onServer) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", InFile().c_str(), 1);
        // Unset, the disk driver waits as long as each device period sounds: real time.
        unsetenv("SDL_DISKAUDIODELAY");
      }
      // The scale is the test's, not the desktop's the tests happen to run on.
      unsetenv("GDK_SCALE");
      setenv("ORLENVO_SCALE", "1", 1);
      for (const auto& [name, value] : environment) {
        setenv(name.c_str(), value.c_str(), 1);
      }
      std::vector<const char*> argv;
      for (const std::string& part : program) {
        argv.push_back(part.c_str());
      }
      for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
      }
      argv.push_back(nullptr);
      if (freopen((dir / "program.log").c_str(), "w", stderr) == nullptr) {
        _exit(126);
      }
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
  }

  // Waits for the program to end; its exit status, or -1.
  int WaitForExit(std::chrono::milliseconds limit) {
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
      return -1;
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void ClickAt(int x, int y) {
    ASSERT_TRUE(
        Succeeds("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
  }
  // A click at a point of the main window, in its client coordinates: on the middle of the
  // point's block of the display.
  void ClickMain(int x, int y) { ClickAt(OnScreen(mainLeft + x), OnScreen(mainTop + y)); }
  int OnScreen(int coordinate) const { return coordinate * scale + scale / 2; }
  void ClickRec() { ClickMain(8 + 51, 112 + 25); }
  void ClickPlay() { ClickMain(8 + 52, 59 + 26); }
  void ClickStop() { ClickMain(112 + 25, 116 + 25); }
  void ClickOff() { ClickMain(100 + 28, 25 + 29); }

  // The whole screen; black where it could not be read, so that no picture matches it.
  Screenshot Shot() {
    Screenshot shot = test_support::GrabScreen();
    if (shot.Width != screenWidth || shot.Height != screenHeight) {
      shot.Width = screenWidth;
      shot.Height = screenHeight;
      shot.Pixels.assign(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0);
    }
    return shot;
  }
  void SaveShot(const std::string& name) { test_support::SaveScreen(artifacts / name); }

  int MainMismatches(const Screenshot& shot, platform::TRect area = {}) {
    return PictureMismatches(shot, assets::MainPicture(), assets::MainMask2(), mainLeft, mainTop,
                             area, scale);
  }
  bool MainWindowShown() { return MainMismatches(Shot()) == 0; }

  // The trace column at client x as the screen shows it, rows 36 to 41.
  std::vector<uint32_t> TraceColumn(const Screenshot& shot, int x) {
    std::vector<uint32_t> column;
    for (int y = 36; y <= 41; ++y) {
      column.push_back(shot.At(OnScreen(mainLeft + x), OnScreen(mainTop + y)));
    }
    return column;
  }

  fs::path OutFile() const { return dir / "out.raw"; }
  fs::path InFile() const { return dir / "in.raw"; }

  std::vector<std::string> program{ORLENVO_BINARY};  // the command that starts it
  int scale = 1;  // the display scale the program is expected to use
  std::vector<std::pair<std::string, std::string>> environment;  // more for the program
  int screenWidth = 0;
  int screenHeight = 0;
  int mainLeft = 0;
  int mainTop = 0;
  fs::path dir;
  fs::path artifacts;
  pid_t pid = -1;
};

const platform::TRect kRecButton = platform::Bounds(8, 112, 103, 50);
const platform::TRect kMinButton = platform::Bounds(52, 10, 43, 43);
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;

TEST_F(EndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({}, speech);

  // The intro plays while the splash shows: its first 23 buffers reach the output, whole.
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 23u * 8192, 700ms, 20s)) << FileSize(OutFile());
  std::vector<int16_t> intro(assets::IntroRoomBytes / 2);
  assets::TDecodeResult decoded = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(intro.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  ASSERT_TRUE(decoded.Complete());
  intro.resize(23 * kBufferSamples);
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), intro);
  ASSERT_TRUE(played.has_value());
  ASSERT_GE(played->size(), intro.size());
  EXPECT_TRUE(std::equal(intro.begin(), intro.end(), played->begin()));
  EXPECT_TRUE(std::all_of(played->begin() + static_cast<ptrdiff_t>(intro.size()), played->end(),
                          [](int16_t s) { return s == 0; }));

  int splashLeft = (screenWidth - 568) / 2;
  int splashTop = (screenHeight - 372) / 2;
  Screenshot splash = Shot();
  SaveShot("splash.png");
  EXPECT_EQ(PictureMismatches(splash, assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                              splashTop),
            0);
  EXPECT_FALSE(MainWindowShown());

  // Its button ends it; the main window comes.
  ClickAt(splashLeft + 209 + 75, splashTop + 224 + 44);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));

  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("recording.png");
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(MainMismatches(Shot(), kRecButton), 0);  // up again
  EXPECT_EQ(MainMismatches(Shot(), kMinButton), 0);  // the minus sign is back

  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 8192, 1500ms, 20s));
  std::vector<int16_t> output = ReadSamples(OutFile());
  played = Aligned(output, speech);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, speech);
  std::printf("the take: %d buffers recorded, levelled and played\n", buffers);
  // A few seconds were recorded (a loaded machine may start the capture late, never early).
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(EndToEndTest, ARecordingRunsIntoTheLimitAndThePlaybackPlaysAsManyBuffers) {
  // Fifteen seconds of speech over a soft hum, so that no stretch of the take is silent.
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  std::vector<int16_t> input;
  while (input.size() < 15 * 22050) {
    input.insert(input.end(), speech.begin(), speech.end());
  }
  for (size_t i = 0; i < input.size(); ++i) {
    int hum = static_cast<int>(400.0 + 200.0 * std::sin(static_cast<double>(i) * 0.05));
    input[i] = static_cast<int16_t>(std::clamp(input[i] / 2 + hum, -32768, 32767));
  }
  Launch({"Rirav"}, input);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));

  ClickRec();
  Clock::time_point started = Clock::now();
  std::this_thread::sleep_for(5s);
  Screenshot recording = Shot();
  SaveShot("recording-at-5s.png");
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);
  EXPECT_EQ(TraceColumn(recording, 85),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));

  // It stops by itself after 10 s of sound: the button comes up and the minus sign is back.
  ASSERT_TRUE(WaitFor(
      [&] {
        Screenshot now = Shot();
        return MainMismatches(now, kRecButton) == 0 && MainMismatches(now, kMinButton) == 0;
      },
      30s));
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - started).count(), 9.5);

  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 50u * 8192, 1500ms, 30s));
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), input);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, input);
  std::printf("the take: %d buffers recorded at the limit, levelled and played\n", buffers);
  // 10.0 s are 53.8 buffers: the stop comes with 53 or 54 whole buffers in the take, and
  // exactly that many are played.
  EXPECT_GE(buffers, 53);
  EXPECT_LE(buffers, 55);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(EndToEndTest, APlaybackDeviceThatStopsWorkingIsReportedAndTheRecorderGoesBackToIdle) {
  // Every write to the device fails once it runs: the sound device stops working mid-run.
  Launch({"Rirav"}, {}, "/dev/full");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickPlay();
  // The message box comes up over the middle of the screen.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  SaveShot("device-lost.png");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  // Idle again: Play is up and the main window shows its picture unchanged.
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  EXPECT_EQ(Shot().At(screenWidth / 2, screenHeight / 2), 0u);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// On a real sound server that stops answering: Stop gives the Play button back at once, and a
// run that goes on when the server hangs is reported within a few seconds.
TEST_F(EndToEndTest, OnAHungSoundServerStopAnswersAtOnceAndARunningTakeIsReported) {
  std::string whyNot;
  auto sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
  ASSERT_TRUE(sound) << whyNot;
  auto recorder = audio::testing::MonitorRecorder::Start(whyNot);
  ASSERT_TRUE(recorder) << whyNot;
  const platform::TRect playButton = platform::Bounds(8, 59, 105, 52);
  auto playUp = [&] { return MainMismatches(Shot(), playButton) == 0; };
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));

  ClickPlay();  // the intro, 4.3 s of it
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  std::this_thread::sleep_for(300ms);
  sound->Pause();
  ClickStop();
  Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(WaitFor(playUp, 5s)) << "Play stays down while the server hangs";
  double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
  EXPECT_LT(answerMs, 1000.0);
  SaveShot("hung-server-stopped.png");

  sound->Resume();
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  sound->Pause();
  // The run cannot go on: a message box says why, and the recorder is idle behind it.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 8s));
  SaveShot("hung-server-reported.png");
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  sound->Resume();
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// The program on a dense screen: its own X server, DISPLAY pointing there for the program and
// for the tools that click and look. Each test starts it with the size and desktop resources
// it needs; Start skips or fails the test when that cannot be had, and the test returns then.
class ScaledEndToEndTest : public EndToEndTest {
 protected:
  void Start(int width, int height, const std::string& resources, int expectedScale) {
    if (!Succeeds("command -v Xvfb >/dev/null && command -v xprop >/dev/null")) {
      GTEST_SKIP() << "needs Xvfb and xprop";
    }
    display = std::make_unique<test_support::OwnDisplay>(width, height, resources);
    ASSERT_FALSE(display->Name().empty()) << "no X server of " << width << " x " << height;
    scale = expectedScale;
    environment = {{"ORLENVO_SCALE", ""}};  // empty: the desktop decides
    EndToEndTest::SetUp();
    ASSERT_EQ(screenWidth, width);
  }
  void SetUp() override {}
  void TearDown() override {
    EndToEndTest::TearDown();
    display.reset();
  }

  // The screen pixels of the main window's rectangle outside its scaled mask that do not show
  // the white behind it: 0 when the shape is exact.
  int ShapeLeaks(const Screenshot& shot) {
    Mask mask = ReadMask(assets::MainMask2());
    int leaks = 0;
    for (int sy = mainTop * scale; sy < (mainTop + 170) * scale; ++sy) {
      for (int sx = mainLeft * scale; sx < std::min((mainLeft + 167) * scale, shot.Width); ++sx) {
        bool inside = mask.Contains(sx / scale - mainLeft, sy / scale - mainTop);
        if (!inside && shot.At(sx, sy) != 0xFFFFFF) {
          ++leaks;
        }
      }
    }
    return leaks;
  }

  std::unique_ptr<test_support::OwnDisplay> display;
};

const platform::TRect kButtons[] = {platform::Bounds(8, 59, 105, 52), kRecButton,
                                    platform::Bounds(100, 25, 57, 58), kMinButton,
                                    platform::Bounds(112, 116, 50, 50)};

TEST_F(ScaledEndToEndTest, AtXftDpi192EverythingIsTwiceAsLargeAndATakeRecordsAndPlays) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({"Rirav"}, speech);
  // At the bottom right of the screen of 1024 x 768 that the program sees, each of its
  // pixels an exact 2 x 2 block, cut to its doubled mask.
  EXPECT_EQ(mainLeft, 858);
  EXPECT_EQ(mainTop, 572);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  Screenshot shown = Shot();
  SaveShot("scale2-main.png");
  EXPECT_EQ(ShapeLeaks(shown), 0);

  // A drag from a corner that the shape cuts away does not reach the window: it stays.
  Mask mask = ReadMask(assets::MainMask2());
  ASSERT_FALSE(mask.Contains(0, 0));
  auto drag = [&](int x, int y) {
    std::string press =
        std::to_string(OnScreen(mainLeft + x)) + " " + std::to_string(OnScreen(mainTop + y));
    return Succeeds("xdotool mousemove " + press + " sleep 0.1 mousedown 1 sleep 0.1 " +
                    "mousemove_relative -- -60 -40 sleep 0.1 mousemove_relative -- -60 -40 " +
                    "sleep 0.1 mouseup 1");
  };
  ASSERT_TRUE(drag(0, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(MainWindowShown()) << "moved by a drag outside its shape";

  // A drag on the face moves the window by the pointer's distance (a whole number of blocks).
  std::optional<platform::TPoint> face;
  for (int y = 5; y < 165 && !face; ++y) {
    for (int x = 5; x < 160 && !face; ++x) {
      bool onButton = std::any_of(std::begin(kButtons), std::end(kButtons),
                                  [&](const platform::TRect& b) { return b.Contains(x, y); });
      if (mask.Contains(x, y) && mask.Contains(x + 3, y + 3) && !onButton) {
        face = platform::TPoint{x + 1, y + 1};
      }
    }
  }
  ASSERT_TRUE(face.has_value());
  ASSERT_TRUE(drag(face->X, face->Y));
  mainLeft -= 60;
  mainTop -= 40;
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s)) << "not moved by 120, 80";
  EXPECT_EQ(ShapeLeaks(Shot()), 0);

  // The take: a press on the record button's face records; Stop, Play, and what is played is
  // the levelled take, sample by sample.
  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("scale2-recording.png");
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 8192, 1500ms, 20s));
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), speech);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, speech);
  std::printf("at scale 2 the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, TheUsersScaleOverridesTheDesktopsOnALargerScreen) {
  Start(3072, 2304, "Xft.dpi:\t192\n", 3);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  environment = {{"ORLENVO_SCALE", "3"}};
  Launch({"Rirav"}, {});
  EXPECT_EQ(mainLeft, 1024 - 166);
  EXPECT_EQ(mainTop, 768 - 196);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  SaveShot("scale3-main.png");
  EXPECT_EQ(ShapeLeaks(Shot()), 0);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, AMessageBoxIsTwiceAsLargeInTheMiddleOfTheScreen) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  Launch({"Rirav"}, {}, "/dev/full");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) != 0xFFFFFF; }, 10s));
  std::this_thread::sleep_for(300ms);
  Screenshot box = Shot();
  SaveShot("scale2-message-box.png");
  // The box's face around the middle of the screen: at least as large as twice the smallest
  // box (160 pixels wide), centred on the screen.
  auto face = box.At(1024, 768);
  int left = 1024;
  int right = 1024;
  while (left > 0 && box.At(left - 1, 768) == face) {
    --left;
  }
  while (right < 2047 && box.At(right + 1, 768) == face) {
    ++right;
  }
  EXPECT_GE(right - left + 1, 2 * 160 - 8);
  EXPECT_LE(std::abs((left + right) / 2 - 1024), 4);
  // Its text is drawn at twice its size, not enlarged: some 2 x 2 blocks of the window (which
  // starts at an even place) are not of one colour. Everything else of it is.
  int finer = 0;
  for (int y = 768 - 120; y < 768 + 120; y += 2) {
    for (int x = left - left % 2; x < right; x += 2) {
      uint32_t c = box.At(x, y);
      finer += box.At(x + 1, y) != c || box.At(x, y + 1) != c || box.At(x + 1, y + 1) != c;
    }
  }
  EXPECT_GT(finer, 100);
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) == 0xFFFFFF; }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// The Windows program under Wine, as a user runs it: orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) in
// the Windows build's own prefix, on a private sound server. The feed speaks into the
// microphone sink, whose monitor is the default source; what the program plays is recorded
// from its sink's monitor. winmm reaches the server's 22050 Hz mono sinks unresampled, so what
// is played is checked sample by sample, all but the first PlaybackSettles of a run. On a busy
// machine Wine's stream to the server now and then runs dry for a few milliseconds and the
// server plays silence meanwhile: such gaps are counted and shown, nothing else may differ.
class WineEndToEndTest : public EndToEndTest {
 protected:
  static constexpr size_t PlaybackSettles = 441;  // 20 ms
  // Every MarkEvery samples the feed holds its one loudest value, so any take of a buffer or
  // more is levelled by the same factor, 30000 / MarkPeak.
  static constexpr size_t MarkEvery = 500;
  static constexpr int16_t MarkPeak = 20000;

  // How `played` heard the expected samples.
  struct Hearing {
    size_t Heard = 0;  // expected samples heard, in order
    size_t End = 0;    // where in `played` the last of them was
    int Gaps = 0;      // runs of silence the server put in
    size_t GapSamples = 0;
  };

  // Goes through `played` and `expected(j)` for j from 0 to `count`: equal samples are heard,
  // silence that is not expected is a gap; anything else ends the hearing.
  template <class Expected>
  static Hearing Hear(const std::vector<int16_t>& played, Expected expected, size_t count) {
    Hearing hearing;
    bool inGap = false;
    size_t i = 0;
    while (i < played.size() && hearing.Heard < count) {
      if (hearing.Heard < PlaybackSettles || played[i] == expected(hearing.Heard)) {
        ++hearing.Heard;
        inGap = false;
      } else if (played[i] == 0) {
        hearing.Gaps += inGap ? 0 : 1;
        ++hearing.GapSamples;
        inGap = true;
      } else {
        break;
      }
      ++i;
    }
    hearing.End = i;
    return hearing;
  }

  void SetUp() override {
    const char* exe = std::getenv("ORLENVO_WINDOWS_PROGRAM");
    if (exe == nullptr || exe[0] == '\0') {
      GTEST_SKIP() << "ORLENVO_WINDOWS_PROGRAM names no orlenvo.exe";
    }
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    program = {ORLENVO_SOURCE_DIR "/cmake/wine-run.sh", exe};
    std::string whyNot;
    sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
    ASSERT_TRUE(sound) << whyNot;
    recorder = audio::testing::MonitorRecorder::Start(whyNot);
    ASSERT_TRUE(recorder) << whyNot;
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    feeder.reset();
    recorder.reset();
    sound.reset();
  }

  // Speech over a soft hum, never silent, with the marks: 15 s, said again and again.
  std::vector<int16_t> Feed() {
    std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
    std::vector<int16_t> feed;
    while (feed.size() < 15 * 22050) {
      feed.insert(feed.end(), speech.begin(), speech.end());
    }
    feed.resize(15 * 22050);
    for (size_t i = 0; i < feed.size(); ++i) {
      int hum = static_cast<int>(400.0 + 200.0 * std::sin(static_cast<double>(i) * 0.05));
      int value = std::clamp(feed[i] / 2 + hum, -(MarkPeak - 1), MarkPeak - 1);
      feed[i] = static_cast<int16_t>(i % MarkEvery == 0 ? MarkPeak : (value == 0 ? 1 : value));
    }
    return feed;
  }

  // What the sink played from its first sound after `from` up to its last, once `settled`
  // samples have come after that first sound.
  std::vector<int16_t> PlayedAfter(Clock::time_point from, size_t settled) {
    std::optional<size_t> first;
    EXPECT_TRUE(WaitFor(
        [&] {
          first = recorder->FirstNonZeroAfter(from);
          return first && recorder->Size() >= *first + settled;
        },
        30s));
    if (!first) {
      return {};
    }
    std::vector<int16_t> all = recorder->Samples();
    while (all.size() > *first && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
  }

  // The number of whole buffers for which `played` is the feed from some place on, levelled,
  // and nothing more; 0 when there is none.
  int MatchLevelledFeed(const std::vector<int16_t>& played, const std::vector<int16_t>& feed) {
    const double factor = static_cast<double>(app::kLevelPeak) / MarkPeak;
    auto levelled = [&](size_t at) {
      return static_cast<int16_t>(app::RoundHalfEven(feed[at % feed.size()] * factor));
    };
    if (played.size() <= PlaybackSettles) {
      return 0;
    }
    for (size_t start = 0; start < feed.size(); ++start) {
      if (levelled(start + PlaybackSettles) != played[PlaybackSettles]) {
        continue;
      }
      auto expected = [&](size_t j) { return levelled(start + j); };
      if (Hear(played, expected, kBufferSamples).Heard < kBufferSamples) {
        continue;
      }
      Hearing hearing = Hear(played, expected, SIZE_MAX);
      std::printf("the take from sample %zu of the feed: %zu samples heard, %d gaps of %zu\n",
                  start, hearing.Heard, hearing.Gaps, hearing.GapSamples);
      EXPECT_EQ(hearing.End, played.size()) << "played differs from the take";
      EXPECT_EQ(hearing.Heard % kBufferSamples, 0u) << "not whole buffers";
      return hearing.End == played.size() && hearing.Heard % kBufferSamples == 0
                 ? static_cast<int>(hearing.Heard / kBufferSamples)
                 : 0;
    }
    return 0;
  }

  std::unique_ptr<audio::testing::SoundServer> sound;
  std::unique_ptr<audio::testing::MonitorRecorder> recorder;
  std::unique_ptr<audio::testing::Feeder> feeder;
};

TEST_F(WineEndToEndTest, IntroUnderTheSplashThenRecordStopAndPlayTheLevelledTake) {
  std::vector<int16_t> feed = Feed();
  Clock::time_point launched = Clock::now();
  Launch({}, {}, "", true);

  // The intro plays while the splash shows, all of it: 23 buffers, then silence.
  std::vector<int16_t> intro(assets::IntroRoomBytes / 2);
  assets::TDecodeResult decoded = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(intro.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  ASSERT_TRUE(decoded.Complete());
  intro.resize(23 * kBufferSamples);
  // From its first sound to its last.
  auto lead = static_cast<size_t>(
      std::find_if(intro.begin(), intro.end(), [](int16_t v) { return v != 0; }) - intro.begin());
  auto sounding = static_cast<size_t>(
      std::find_if(intro.rbegin(), intro.rend(), [](int16_t v) { return v != 0; }).base() -
      intro.begin() - static_cast<ptrdiff_t>(lead));
  std::vector<int16_t> played = PlayedAfter(launched, intro.size() + 22050);
  Hearing hearing = Hear(
      played, [&](size_t j) { return intro[lead + j]; }, sounding);
  std::printf("the intro: %zu of %zu samples heard, %d gaps of %zu\n", hearing.Heard, sounding,
              hearing.Gaps, hearing.GapSamples);
  EXPECT_EQ(hearing.Heard, sounding);
  EXPECT_EQ(hearing.End, played.size());  // nothing sounds after it

  int splashLeft = (screenWidth - 568) / 2;
  int splashTop = (screenHeight - 372) / 2;
  Screenshot splash = Shot();
  SaveShot("wine-splash.png");
  EXPECT_EQ(PictureMismatches(splash, assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                              splashTop),
            0);
  EXPECT_FALSE(MainWindowShown());
  ClickAt(splashLeft + 209 + 75, splashTop + 224 + 44);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));

  // The user speaks while Record is down.
  std::string whyNot;
  feeder = audio::testing::Feeder::Start(feed, whyNot, audio::testing::SoundServer::MicSink, true);
  ASSERT_TRUE(feeder) << whyNot;
  std::this_thread::sleep_for(300ms);
  ClickRec();
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot("wine-recording.png");
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  ClickStop();
  double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  feeder.reset();
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  EXPECT_EQ(MainMismatches(Shot(), kMinButton), 0);  // the minus sign is back

  // Play: the levelled take, whole buffers of it, then silence.
  Clock::time_point playClicked = Clock::now();
  ClickPlay();
  std::this_thread::sleep_for(1000ms);
  SaveShot("wine-playing.png");
  played = PlayedAfter(playClicked, static_cast<size_t>((recordSeconds + 1.5) * 22050));
  int buffers = MatchLevelledFeed(played, feed);
  std::printf("under Wine the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 5);
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);

  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

// The sound server stops answering: Stop gives the Play button back at once, and a run that
// goes on when the server hangs is reported within a few seconds.
TEST_F(WineEndToEndTest, OnAHungSoundServerStopAnswersAtOnceAndARunningTakeIsReported) {
  const platform::TRect playButton = platform::Bounds(8, 59, 105, 52);
  auto playUp = [&] { return MainMismatches(Shot(), playButton) == 0; };
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 20s));

  ClickPlay();  // the intro, 4.3 s of it
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  std::this_thread::sleep_for(300ms);
  sound->Pause();
  ClickStop();
  Clock::time_point clicked = Clock::now();
  ASSERT_TRUE(WaitFor(playUp, 5s)) << "Play stays down while the server hangs";
  double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
  EXPECT_LT(answerMs, 1000.0);

  sound->Resume();
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return !playUp(); }, 5s));
  sound->Pause();
  // The run cannot go on: a message box says why, and the recorder is idle behind it.
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  SaveShot("wine-hung-server-reported.png");
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  // The box goes and Play is up again (the trace of the run stays until the next).
  ASSERT_TRUE(
      WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) == 0 && playUp(); }, 5s));
  sound->Resume();
  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

// No sound server at all: winmm has no device, and Record says so in a message box.
TEST_F(WineEndToEndTest, WithNoSoundDeviceRecordSaysSoAndTheProgramGoesOn) {
  environment = {{"PULSE_SERVER", "unix:/nonexistent/native"}};
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 20s));
  ClickRec();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(screenWidth / 2, screenHeight / 2) != 0; }, 10s));
  std::this_thread::sleep_for(300ms);
  SaveShot("wine-no-sound-device.png");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(20s), 0);
}

}  // namespace
