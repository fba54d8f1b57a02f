/*
 * Drives the built program from outside: it starts it as a child process, clicks on it with
 * xdotool and judges it by screenshots and by the samples it played. SetUp finds the tools, the
 * screen size and the window positions that the clicks and picture checks rely on, so it comes
 * before Launch. Launch, WaitForExit and TearDown share pid, which is positive only while a child
 * is still to be reaped. The waits poll through WaitFor.
 */
#include "tests/app/EndToEndSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/Normality.h"
#include "assets/BuiltInAssets.h"
#include "platform/components/Graphics.h"
#include "tests/support/Command.h"
#include "tests/support/RegionBytes.h"

namespace e2e {

// The condition is checked before the time, so it runs at least once even with a limit of zero.
// The wait can overrun the limit by one sleep plus the time the condition itself takes.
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
  // Whole samples only: 5 bytes give 2 samples and the odd last byte is dropped. A file that
  // cannot be opened gives none.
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

size_t LeadingSilence(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(
      std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; }) -
      samples.begin());
}

bool WaitUntilSettled(const fs::path& path, uintmax_t atLeast, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit) {
  uintmax_t last = FileSize(path);
  // The quiet time counts from the call, so even a file that is already complete is watched for
  // that long. A change of size in either direction starts it again.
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

void EndToEndTest::SetUp() {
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
  splashLeft = (screenWidth - 568) / 2;
  splashTop = (screenHeight - 372) / 2;
  dir = fs::temp_directory_path() / ("orlenvo-e2e-" + std::to_string(getpid()));
  fs::create_directories(dir);
  artifacts = ORLENVO_E2E_ARTIFACTS;
  fs::create_directories(artifacts);
}

void EndToEndTest::UseTarget(const Target& on) {
  target = on;
  if (!on.Windows) {
    return;
  }
  const char* exe = std::getenv("ORLENVO_WINDOWS_PROGRAM");
  if (exe == nullptr || exe[0] == '\0') {
    GTEST_SKIP() << "ORLENVO_WINDOWS_PROGRAM names no orlenvo.exe";
  }
  windowsProgram = exe;
  program = {ORLENVO_SOURCE_DIR "/cmake/wine-run.sh", exe};
}

void EndToEndTest::SetUpOnServer(const Target& on) {
  UseTarget(on);
  // A skip returns only from the function it stands in, so the caller has to ask whether one
  // happened.
  if (IsSkipped()) {
    return;
  }
  // The qualified name bypasses virtual dispatch: a derived fixture whose SetUp calls this
  // function would otherwise recurse.
  EndToEndTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  StartSoundServer();
}

void EndToEndTest::StartSoundServer() {
  std::string whyNot;
  sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
  ASSERT_TRUE(sound) << whyNot;
  recorder = audio::testing::MonitorRecorder::Start(whyNot);
  ASSERT_TRUE(recorder) << whyNot;
}

void EndToEndTest::StopSoundServer() {
  feeder.reset();
  recorder.reset();
  sound.reset();
}

void EndToEndTest::FeedTheMicrophone(const std::vector<int16_t>& feed) {
  std::string whyNot;
  feeder = audio::testing::Feeder::Start(feed, whyNot, audio::testing::SoundServer::MicSink, true);
  ASSERT_TRUE(feeder) << whyNot;
  std::this_thread::sleep_for(300ms);
}

void EndToEndTest::TearDown() {
  // WaitForExit sets pid to -1 once the child is reaped. Without this check, kill(-1) would signal
  // every process the user is allowed to signal.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  Succeeds("xdotool mousemove 0 0");
  // The folder name is still empty when the test was skipped before SetUp made it.
  if (!dir.empty()) {
    fs::remove_all(dir);
  }
}

std::vector<int16_t> EndToEndTest::Speech(const std::string& words) {
  fs::path wav = dir / "speech.wav";
  fs::path raw = dir / "speech.raw";
  EXPECT_TRUE(Succeeds("espeak-ng -w " + Quoted(wav) + " " + Quoted(words)));
  EXPECT_TRUE(Succeeds("sox " + Quoted(wav) + " -t raw -r 22050 -e signed-integer -b 16 -c 1 " +
                       Quoted(raw)));
  return ReadSamples(raw);
}

// Writes the microphone's input file, then forks. The environment is changed in the child alone,
// so nothing leaks into the test process or the next run.
void EndToEndTest::Launch(const std::vector<std::string>& args,
                          const std::vector<int16_t>& captured, const std::string& outFile,
                          bool onServer) {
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
    // Applied last, so that a test's own entries override the defaults above, ORLENVO_SCALE
    // included.
    for (const auto& [name, value] : environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    // The pointers refer to strings in program and args, which stay unchanged until execv; the
    // list must end with a null pointer.
    std::vector<const char*> argv;
    for (const std::string& part : program) {
      argv.push_back(part.c_str());
    }
    for (const std::string& arg : args) {
      argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    if (freopen((dir / "program.log").c_str(), "w", stderr) == nullptr) {
      // _exit leaves the forked copy of the test process without running its exit handlers or
      // flushing its inherited output buffers a second time.
      _exit(126);
    }
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
}

// On a timeout pid is kept, so that TearDown still kills the child. A child ended by a signal is
// reaped but also gives -1.
int EndToEndTest::WaitForExit(std::chrono::milliseconds limit) {
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    return -1;
  }
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EndToEndTest::ClickAt(int x, int y) {
  ASSERT_TRUE(
      Succeeds("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
}

Screenshot EndToEndTest::Shot() {
  Screenshot shot = test_support::GrabScreen();
  // A grab of another size counts as failed; the black replacement keeps later pixel lookups
  // within the screen.
  if (shot.Width != screenWidth || shot.Height != screenHeight) {
    shot.Width = screenWidth;
    shot.Height = screenHeight;
    shot.Pixels.assign(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0);
  }
  return shot;
}

void EndToEndTest::SaveShot(const std::string& name) {
  test_support::SaveScreen(artifacts / (target.ShotPrefix + name));
}

int EndToEndTest::MainMismatches(const Screenshot& shot, platform::TRect area) {
  return PictureMismatches(shot, assets::MainPicture(), assets::MainMask2(), mainLeft, mainTop,
                           area, scale);
}

bool EndToEndTest::SplashShown() {
  return PictureMismatches(Shot(), assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                           splashTop) == 0;
}

void EndToEndTest::EndTheSplashByItsButton(std::chrono::milliseconds limit) {
  Screenshot splash = Shot();
  SaveShot("splash.png");
  EXPECT_EQ(PictureMismatches(splash, assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                              splashTop),
            0);
  EXPECT_FALSE(MainWindowShown());
  ClickAt(splashLeft + 209 + 75, splashTop + 224 + 44);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, limit));
}

double EndToEndTest::RecordByClicks(const std::string& shotName) {
  ClickRec();
  // The clock starts once xdotool has returned and is read after the click on Stop, so the result
  // is a little over 3.5 seconds.
  Clock::time_point recordStart = Clock::now();
  std::this_thread::sleep_for(3500ms);
  Screenshot recording = Shot();
  SaveShot(shotName);
  EXPECT_EQ(TraceColumn(recording, 63),
            (std::vector<uint32_t>{kBlack, kBlack, kGreen, kGreen, kBlack, kBlack}));
  EXPECT_NE(MainMismatches(recording, kRecButton), 0);  // latched down
  ClickStop();
  return std::chrono::duration<double>(Clock::now() - recordStart).count();
}

void EndToEndTest::ExpectAFewSecondsOfTake(int buffers, double recordSeconds) {
  EXPECT_GE(buffers, 5);
  // For 3.5 seconds, 3.5 * 22050 / 4096 is 18.8, cut to 18; the one added allows for the partly
  // filled buffer, so 19 pass.
  EXPECT_LE(buffers, static_cast<int>(recordSeconds * 22050 / kBufferSamples) + 1);
}

std::vector<uint32_t> EndToEndTest::TraceColumn(const Screenshot& shot, int x) {
  std::vector<uint32_t> column;
  for (int y = 36; y <= 41; ++y) {
    column.push_back(shot.At(OnScreen(mainLeft + x), OnScreen(mainTop + y)));
  }
  return column;
}

}  // namespace e2e
