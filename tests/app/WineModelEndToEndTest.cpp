// The model phrase, the keys and the kept take of the Windows program under Wine, as a user
// meets them: orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) in a Wine prefix of the run's own whose
// home is a temporary folder (Wine links the user's Music folder there), on an X server of the
// test's own and a private sound server. What the program plays is recorded from the out sink's
// monitor; keys are typed by xdotool once the window holds the X keyboard focus; files are
// dropped through Wine's own XDND support; message boxes are found on the screen by their lines
// as orlenvo_wine_probe.exe (built beside orlenvo.exe) draws them with the same GDI font.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "tests/app/EndToEndSupport.h"
#include "tests/app/ModelSounds.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/Screenshot.h"
#include "tests/support/XdndDrop.h"
#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/SoundServer.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::CommandOutput;
using test_support::Quoted;
using test_support::Screenshot;
using test_support::Succeeds;

constexpr int kRate = 22050;
constexpr int kPeak = 30000;
// Wine's stream to the server settles in its first 20 ms: those samples are not compared.
constexpr size_t kPlaybackSettles = 441;
const platform::TRect kPlayButton = platform::Bounds(8, 59, 105, 52);
const platform::TRect kRecButton = platform::Bounds(8, 112, 103, 50);
constexpr const char* kModelWords = "Practice makes perfect";
constexpr const char* kTakeWords = "Say it again, slowly, and listen.";
constexpr const char* kStaysAsItWas = "The model phrase stays as it was.";

// A line of text as the program draws it: 0x00RRGGBB pixels, row by row.
struct TextPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
};

// Where the screen shows `line` (its top-left corner). Its last two columns are left out, so a
// line may be the start of a longer one.
std::optional<platform::TPoint> FindLine(const Screenshot& shot, const TextPicture& line) {
  const int width = line.Width - 2;
  if (width <= 0 || line.Height <= 0) {
    return std::nullopt;
  }
  const uint32_t face = line.At(0, 0);
  std::optional<platform::TPoint> ink;
  for (int y = 0; y < line.Height && !ink; ++y) {
    for (int x = 0; x < width && !ink; ++x) {
      if (line.At(x, y) != face) {
        ink = platform::TPoint{x, y};
      }
    }
  }
  if (!ink) {
    return std::nullopt;
  }
  for (int top = 0; top + line.Height <= shot.Height; ++top) {
    for (int left = 0; left + width <= shot.Width; ++left) {
      if (shot.At(left + ink->X, top + ink->Y) != line.At(ink->X, ink->Y)) {
        continue;
      }
      bool same = true;
      for (int y = 0; y < line.Height && same; ++y) {
        for (int x = 0; x < width && same; ++x) {
          same = shot.At(left + x, top + y) == line.At(x, y);
        }
      }
      if (same) {
        return platform::TPoint{left, top};
      }
    }
  }
  return std::nullopt;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// The Wine prefix of the run and the home it was made with, so that its user folders are
// temporary ones: made by the first test's program, removed when the run ends.
class WinePrefixFolder : public ::testing::Environment {
 public:
  static fs::path Root() {
    return fs::temp_directory_path() / ("orlenvo-wine-model-" + std::to_string(getpid()));
  }
  // Every process of the prefix ends (the X server they use goes with each test).
  static void StopWine() {
    if (fs::exists(Root() / "prefix")) {
      Succeeds("WINEPREFIX=" + Quoted((Root() / "prefix").string()) +
               " sh -c 'if [ -x /usr/lib/wine/wineserver ]; then /usr/lib/wine/wineserver -k; "
               "else wineserver -k; fi' 2>/dev/null");
    }
  }
  void TearDown() override {
    WinePrefixFolder::StopWine();
    fs::remove_all(Root());
  }
};

::testing::Environment* const kWinePrefixFolder =
    ::testing::AddGlobalTestEnvironment(new WinePrefixFolder);

class WineModelEndToEndTest : public EndToEndTest {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("ORLENVO_WINDOWS_PROGRAM");
    if (exe == nullptr || exe[0] == '\0') {
      GTEST_SKIP() << "ORLENVO_WINDOWS_PROGRAM names no orlenvo.exe";
    }
    for (const char* tool : {"Xvfb", "lame", "flac"}) {
      if (!Succeeds(std::string("command -v ") + tool + " >/dev/null")) {
        GTEST_SKIP() << "needs " << tool;
      }
    }
    probe = fs::path(exe).parent_path() / "orlenvo_wine_probe.exe";
    ASSERT_TRUE(fs::exists(probe)) << probe << " is not built beside orlenvo.exe";
    display = std::make_unique<test_support::OwnDisplay>(1024, 768);
    ASSERT_FALSE(display->Name().empty()) << "no X server of its own";
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    fs::create_directories(WinePrefixFolder::Root() / "home");
    environment = {{"HOME", (WinePrefixFolder::Root() / "home").string()},
                   {"ORLENVO_WINEPREFIX", (WinePrefixFolder::Root() / "prefix").string()}};
    program = {ORLENVO_SOURCE_DIR "/cmake/wine-run.sh", exe};
    std::string whyNot;
    sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
    ASSERT_TRUE(sound) << whyNot;
    recorder = audio::testing::MonitorRecorder::Start(whyNot);
    ASSERT_TRUE(recorder) << whyNot;
    splashLeft = (screenWidth - 568) / 2;
    splashTop = (screenHeight - 372) / 2;
  }

  void TearDown() override {
    EndToEndTest::TearDown();
    WinePrefixFolder::StopWine();
    feeder.reset();
    recorder.reset();
    sound.reset();
    display.reset();
  }

  // A Windows program of the build run in the run's prefix, as a shell command line.
  std::string InWine(const fs::path& windowsProgram, const std::string& args) {
    std::string line;
    for (const auto& [name, value] : environment) {
      line += name + "=" + Quoted(value) + " ";
    }
    return line + Quoted(ORLENVO_SOURCE_DIR "/cmake/wine-run.sh") + " " +
           Quoted(windowsProgram.string()) + " " + args;
  }

  // A Unix path as the program sees it: on Wine's Z: drive, the root.
  static std::string WindowsPath(const fs::path& path) {
    std::string windows = "Z:" + path.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
  }

  // The Unix path behind a Windows path of the prefix (its drives are links in dosdevices/).
  fs::path UnixPath(const std::string& windows) {
    if (windows.size() < 3 || windows[1] != ':' || windows[2] != '\\') {
      return {};
    }
    std::string rest = windows.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(windows[0]))));
    return fs::weakly_canonical(WinePrefixFolder::Root() / "prefix" / "dosdevices" / (drive + ":") /
                                rest);
  }

  // The lines as the program's boxes draw them.
  std::vector<TextPicture> Drawn(const std::vector<std::string>& lines) {
    fs::path in = dir / "lines.txt";
    fs::path out = dir / "lines.bin";
    {
      std::ofstream file(in, std::ios::binary);
      for (const std::string& line : lines) {
        file << line << '\n';
      }
    }
    EXPECT_TRUE(Succeeds(
        InWine(probe, "text " + Quoted(WindowsPath(in)) + " " + Quoted(WindowsPath(out)))));
    std::string bytes = FileBytes(out);
    auto word = [&](size_t at) {
      uint32_t value = 0;
      for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
      }
      return value;
    };
    std::vector<TextPicture> pictures;
    for (size_t at = 0; at + 8 <= bytes.size();) {
      TextPicture picture;
      picture.Width = static_cast<int>(word(at));
      picture.Height = static_cast<int>(word(at + 4));
      at += 8;
      size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
      if (at + 4 * count > bytes.size()) {
        break;
      }
      for (size_t i = 0; i < count; ++i, at += 4) {
        picture.Pixels.push_back(word(at));
      }
      pictures.push_back(std::move(picture));
    }
    EXPECT_EQ(pictures.size(), lines.size()) << "the probe drew no lines";
    return pictures;
  }

  // Waits for a message box whose lines start as `lines` do, one under the other; saves the
  // screen as `shotName`; true when it showed. Leaves the first line's picture for DismissBox.
  bool WaitForBox(const std::vector<std::string>& lines, const std::string& shotName,
                  std::chrono::milliseconds limit = 30s) {
    std::vector<std::string> asked = lines;
    asked.push_back("Ag");  // the line height
    std::vector<TextPicture> pictures = Drawn(asked);
    if (pictures.size() != asked.size()) {
      return false;
    }
    const int lineHeight = pictures.back().Height;
    boxFirstLine = pictures[0];
    bool shown = WaitFor(
        [&] {
          Screenshot shot = Shot();
          std::optional<platform::TPoint> first = FindLine(shot, pictures[0]);
          if (!first) {
            return false;
          }
          for (size_t i = 1; i < lines.size(); ++i) {
            std::optional<platform::TPoint> next = FindLine(shot, pictures[i]);
            if (!next || next->X != first->X ||
                next->Y != first->Y + static_cast<int>(i) * lineHeight) {
              return false;
            }
          }
          return true;
        },
        limit);
    SaveShot(shotName);
    return shown;
  }

  // Dismisses the box in front with Return, as the user does; true once it is gone.
  bool DismissBox() {
    if (!Succeeds("xdotool key Return")) {
      return false;
    }
    return WaitFor([&] { return !FindLine(Shot(), boxFirstLine); }, 10s);
  }

  // The program's visible window of the size, or empty.
  std::string WindowOfSize(int width, int height) {
    std::string ids = CommandOutput("xdotool search --onlyvisible --name '^Orlenvo$' 2>/dev/null");
    for (size_t at = 0; at < ids.size();) {
      size_t end = ids.find('\n', at);
      std::string id = ids.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? ids.size() : end + 1;
      std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
      int w = 0;
      int h = 0;
      if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%*d\nY=%*d\nWIDTH=%d\nHEIGHT=%d", &w, &h) ==
              2 &&
          w == width && h == height) {
        return id;
      }
    }
    return {};
  }

  // A key (xdotool's name) pressed and released, or with `action` "keydown" or "keyup" only
  // that, on the window once it holds the X keyboard focus. The pointer stays where it is.
  void KeyOn(int width, int height, const std::string& key, const std::string& action = "key") {
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
          window = WindowOfSize(width, height);
          return !window.empty();
        },
        10s))
        << "no window of " << width << " x " << height;
    bool focused = WaitFor(
        [&] {
          Succeeds("xdotool windowfocus " + window + " >/dev/null 2>&1");
          return WaitFor([&] { return Trimmed(CommandOutput("xdotool getwindowfocus")) == window; },
                         1s);
        },
        10s);
    ASSERT_TRUE(focused) << "the window does not take the keyboard focus";
    ASSERT_TRUE(Succeeds("xdotool " + action + " --clearmodifiers " + key + " >/dev/null 2>&1"));
  }
  void KeyOnMain(const std::string& key, const std::string& action = "key") {
    KeyOn(167, 170, key, action);
  }
  void KeyOnSplash(const std::string& key) { KeyOn(568, 372, key); }

  bool SplashShown() {
    return PictureMismatches(Shot(), assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                             splashTop) == 0;
  }
  bool PlayUp() { return MainMismatches(Shot(), kPlayButton) == 0; }
  bool RecUp() { return MainMismatches(Shot(), kRecButton) == 0; }

  // espeak-ng's words as a file of `format` at 44100 Hz in stereo, and the reference: what sox
  // (lame for MP3) decodes from that file, at 22050 Hz mono 16-bit, levelled by the rule.
  fs::path ModelFile(const std::string& format, std::vector<int16_t>* reference) {
    fs::path said = dir / "said.wav";
    fs::path wide = dir / "said-44100-stereo.wav";
    fs::path file = dir / ("model." + format);
    EXPECT_TRUE(Succeeds("espeak-ng -w " + Quoted(said) + " " + Quoted(kModelWords)));
    EXPECT_TRUE(Succeeds("sox " + Quoted(said) + " -r 44100 -c 2 " + Quoted(wide)));
    fs::path decodable = file;
    if (format == "mp3") {
      EXPECT_TRUE(Succeeds("lame --quiet " + Quoted(wide) + " " + Quoted(file)));
      decodable = dir / "model-decoded.wav";
      EXPECT_TRUE(Succeeds("lame --quiet --decode " + Quoted(file) + " " + Quoted(decodable)));
    } else if (format == "flac") {
      EXPECT_TRUE(Succeeds("flac --silent -o " + Quoted(file) + " " + Quoted(wide)));
    } else {
      EXPECT_TRUE(Succeeds("sox " + Quoted(wide) + " " + Quoted(file)));
    }
    fs::path raw = dir / "reference.raw";
    EXPECT_TRUE(Succeeds("sox " + Quoted(decodable) +
                         " -t raw -r 22050 -e signed-integer -b 16 -c 1 " + Quoted(raw)));
    *reference = LevelledByTheRule(ReadSamples(raw));
    return file;
  }

  // What the out sink's monitor heard from the first sound rendered after `from` up to the
  // last, once 700 ms of silence have followed it.
  std::vector<int16_t> HeardAfter(Clock::time_point from, std::chrono::milliseconds limit = 60s) {
    std::optional<size_t> first;
    EXPECT_TRUE(WaitFor(
        [&] {
          first = recorder->FirstNonZeroAfter(from);
          return first.has_value();
        },
        limit))
        << "nothing sounded";
    if (!first) {
      return {};
    }
    EXPECT_TRUE(recorder->WaitForSilence(700ms, 30s)) << "the sound does not end";
    std::vector<int16_t> all = recorder->Samples();
    while (all.size() > *first && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
  }

  // What the monitor heard from the sample rendered at `from` on, once 700 ms of silence have
  // come; trailing silence left out.
  std::vector<int16_t> HeardSince(Clock::time_point from) {
    EXPECT_TRUE(recorder->WaitUntilRecorded(from, 5s));
    EXPECT_TRUE(recorder->WaitForSilence(700ms, 30s)) << "the sound does not end";
    std::vector<int16_t> all = recorder->Samples();
    std::optional<int64_t> at = recorder->IndexAt(from);
    size_t start = at ? static_cast<size_t>(std::clamp<int64_t>(*at, 0, std::ssize(all))) : 0;
    while (all.size() > start && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(start), all.end());
  }

  // Checks that `heard` is the model `reference`: alike throughout, as long within a buffer,
  // levelled to the peak. Prints the figures under `what`.
  void ExpectModel(const std::vector<int16_t>& heard, const std::vector<int16_t>& reference,
                   const std::string& what) {
    ASSERT_FALSE(heard.empty()) << what << ": nothing heard";
    std::vector<int16_t> sounding = Sounding(reference, 300);
    Match match = FindSound(heard, sounding, 2 * kBufferSamples);
    std::vector<int16_t> heardSounding = Sounding(heard, 300);
    long lengthDifference =
        static_cast<long>(heardSounding.size()) - static_cast<long>(sounding.size());
    auto [low, high] = std::minmax_element(heard.begin(), heard.end());
    std::printf("%s: correlation %.5f at %zu, %zu samples heard of %zu, peak %d\n", what.c_str(),
                match.Correlation, match.Offset, heardSounding.size(), sounding.size(), *high);
    EXPECT_GE(match.Correlation, 0.99) << what;
    EXPECT_LE(std::abs(lengthDifference), kBufferSamples) << what;
    EXPECT_EQ(*high, kPeak) << what;
    EXPECT_GE(*low, -kPeak) << what;
  }

  // Speech into the microphone, said again and again, from now on.
  std::vector<int16_t> StartFeed() {
    std::vector<int16_t> feed = MarkedFeed::From(Speech(kTakeWords), 15 * kRate);
    std::string whyNot;
    feeder =
        audio::testing::Feeder::Start(feed, whyNot, audio::testing::SoundServer::MicSink, true);
    EXPECT_TRUE(feeder) << whyNot;
    std::this_thread::sleep_for(300ms);
    return feed;
  }

  // Records with the R key for `seconds` and stops with `stopKey`; the seconds it recorded.
  double RecordByKeys(double seconds, const std::string& stopKey) {
    KeyOnMain("r");
    Clock::time_point started = Clock::now();
    EXPECT_TRUE(WaitFor([&] { return !RecUp(); }, 10s)) << "R does not record";
    std::this_thread::sleep_until(started +
                                  std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    KeyOnMain(stopKey);
    double recorded = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(WaitFor([&] { return RecUp(); }, 10s)) << stopKey << " does not stop recording";
    return recorded;
  }

  // The take played by Space: what was heard, once Play is up again.
  std::vector<int16_t> PlayTakeBySpace() {
    EXPECT_TRUE(recorder->WaitForSilence(300ms, 10s));
    Clock::time_point pressed = Clock::now();
    KeyOnMain("space");
    EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 10s)) << "Space does not play";
    std::vector<int16_t> heard = HeardAfter(pressed);
    EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, 10s)) << "Play stays down after the take";
    return heard;
  }

  // A point of the main window's face (inside its shape, on no button), on the screen.
  platform::TPoint MainFacePoint() {
    Mask mask = ReadMask(assets::MainMask2());
    const platform::TRect buttons[] = {kPlayButton, kRecButton, platform::Bounds(100, 25, 57, 58),
                                       platform::Bounds(52, 10, 43, 43),
                                       platform::Bounds(112, 116, 50, 50)};
    for (int y = 5; y < 165; ++y) {
      for (int x = 5; x < 160; ++x) {
        bool onButton = std::any_of(std::begin(buttons), std::end(buttons),
                                    [&](const platform::TRect& b) { return b.Contains(x, y); });
        if (!onButton && mask.Contains(x - 2, y - 2) && mask.Contains(x + 2, y + 2)) {
          return {mainLeft + x, mainTop + y};
        }
      }
    }
    ADD_FAILURE() << "the main window has no face";
    return {mainLeft, mainTop};
  }

  void Quit() {
    ClickOff();
    EXPECT_EQ(WaitForExit(30s), 0);
  }

  fs::path probe;
  std::unique_ptr<test_support::OwnDisplay> display;
  std::unique_ptr<audio::testing::SoundServer> sound;
  std::unique_ptr<audio::testing::MonitorRecorder> recorder;
  std::unique_ptr<audio::testing::Feeder> feeder;
  TextPicture boxFirstLine;
  int splashLeft = 0;
  int splashTop = 0;
};

// ---- A model phrase given by argument ----

class WineModelFormatTest : public WineModelEndToEndTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(WineModelFormatTest, PlaysUnderTheSplashLevelledAndWhole) {
  const std::string format = GetParam();
  std::vector<int16_t> reference;
  fs::path file = ModelFile(format, &reference);
  ASSERT_FALSE(reference.empty());
  Clock::time_point launched = Clock::now();
  // The first start makes the prefix: Wine takes its time.
  Launch({WindowsPath(file)}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return recorder->FirstNonZeroAfter(launched).has_value(); }, 90s));
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 10s)) << "no splash while the model plays";
  SaveShot("wine-model-" + format + "-splash.png");
  EXPECT_FALSE(MainWindowShown());
  ExpectModel(HeardAfter(launched), reference, "under Wine the " + format + " model");

  KeyOnSplash("Return");
  EXPECT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s)) << "Return does not end it";
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Wine, WineModelFormatTest, ::testing::Values("wav", "flac", "mp3"),
                         [](const auto& test) { return std::string(test.param); });

// ---- Keys ----

TEST_F(WineModelEndToEndTest, KeysAloneRecordStopAndPlayAndMPlaysTheModelAfterTheTake) {
  std::vector<int16_t> reference;
  fs::path file = ModelFile("flac", &reference);
  Launch({"Rirav", WindowsPath(file)}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 90s));
  ASSERT_TRUE(Succeeds("xdotool mousemove 0 0"));  // nowhere near the program

  std::vector<int16_t> feed = StartFeed();
  double recorded = RecordByKeys(2.5, "s");
  feeder.reset();
  SaveShot("wine-keys-recorded.png");
  int buffers = MatchLevelledFeed(PlayTakeBySpace(), feed, kPlaybackSettles);
  std::printf("under Wine by keys the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 8);
  EXPECT_LE(buffers, static_cast<int>(recorded * kRate / kBufferSamples) + 1);

  ASSERT_TRUE(recorder->WaitForSilence(300ms, 10s));
  Clock::time_point pressed = Clock::now();
  KeyOnMain("m");
  ExpectModel(HeardAfter(pressed), reference, "under Wine M after the take");
  Quit();
}

// ---- A model phrase dropped on the main window ----

TEST_F(WineModelEndToEndTest, ADropOnTheMainWindowPlaysAtOnce) {
  std::vector<int16_t> reference;
  // A name as users give them: spaces, a per cent sign and letters beyond ASCII.
  fs::path file = dir / u8"Model phrase – über 100%.mp3";
  fs::rename(ModelFile("mp3", &reference), file);
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 90s));
  platform::TPoint face = MainFacePoint();

  Clock::time_point dropped = Clock::now();
  test_support::XdndDropOutcome outcome =
      test_support::XdndDrop(display->Name(), face.X, face.Y, {file.string()});
  ASSERT_TRUE(outcome.Dropped) << outcome.WhyNot;
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 10s)) << "Play does not go down";
  SaveShot("wine-dropped-on-main.png");
  std::vector<int16_t> since = HeardSince(dropped);
  auto lead = static_cast<size_t>(
      std::find_if(since.begin(), since.end(), [](int16_t v) { return v != 0; }) - since.begin());
  std::printf("under Wine dropped on the main window: sound %.3f s after the drop\n",
              static_cast<double>(lead) / kRate);
  EXPECT_LT(lead, static_cast<size_t>(kRate)) << "it does not play at once";
  ExpectModel(Sounding(since), reference, "under Wine the model dropped on the main window");
  EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, 10s)) << "Play stays down after the model";
  Quit();
}

// ---- The kept take ----

TEST_F(WineModelEndToEndTest, CtrlSKeepsTheTakeAsHeardInTheMusicFolder) {
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 90s));
  // Where the known folder is for the program, and where that is on this side.
  std::string windowsMusic = Trimmed(CommandOutput(InWine(probe, "music")));
  fs::path music = UnixPath(windowsMusic);
  ASSERT_FALSE(music.empty()) << "the Music folder is " << windowsMusic;
  std::printf("under Wine the Music folder: %s, here %s\n", windowsMusic.c_str(), music.c_str());

  std::vector<int16_t> feed = StartFeed();
  RecordByKeys(2.0, "Escape");
  feeder.reset();
  std::vector<int16_t> heard = PlayTakeBySpace();
  ASSERT_GE(MatchLevelledFeed(heard, feed, kPlaybackSettles), 5);

  KeyOnMain("ctrl+s");
  fs::path folder = music / "Orlenvo";
  std::vector<fs::path> files;
  ASSERT_TRUE(WaitFor(
      [&] {
        files.clear();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
          files.push_back(entry.path());
        }
        return !files.empty();
      },
      10s))
      << "nothing in " << folder;
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_TRUE(
      std::regex_match(name, std::regex(R"(Orlenvo \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.wav)")))
      << name;
  std::string told = "The take was kept as " + windowsMusic + "\\Orlenvo\\" + name;
  EXPECT_TRUE(WaitForBox({told}, "wine-kept-take.png")) << told;
  EXPECT_TRUE(DismissBox());

  WavContent wav = ReadWav(files[0]);
  ASSERT_TRUE(wav.Valid) << "not a WAV file";
  EXPECT_EQ(wav.Format, 1);
  EXPECT_EQ(wav.Channels, 1);
  EXPECT_EQ(wav.Rate, kRate);
  EXPECT_EQ(wav.Bits, 16);
  EXPECT_EQ(wav.Samples.size() % kBufferSamples, 0u);
  // Sample for sample what was heard (the server's short gaps of silence aside).
  Hearing same = Hear(
      heard, [&](size_t j) { return wav.Samples[j]; }, wav.Samples.size(), kPlaybackSettles);
  std::printf("under Wine the kept take: %zu samples, %zu of them heard so, %d gaps\n",
              wav.Samples.size(), same.Heard, same.Gaps);
  EXPECT_EQ(same.Heard, wav.Samples.size());
  EXPECT_EQ(same.End, heard.size());
  Quit();
}

// ---- A format the system cannot read ----

TEST_F(WineModelEndToEndTest, AnAiffModelIsNotASoundFileAndTheIntroPlays) {
  // Wine's decoders take no AIFF.
  fs::path said = dir / "said.wav";
  fs::path file = dir / "model.aiff";
  ASSERT_TRUE(Succeeds("espeak-ng -w " + Quoted(said) + " " + Quoted(kModelWords)));
  ASSERT_TRUE(Succeeds("sox " + Quoted(said) + " -r 44100 -c 2 " + Quoted(file)));
  Clock::time_point launched = Clock::now();
  Launch({WindowsPath(file)}, {}, "", true);
  std::string told =
      "\"" + WindowsPath(file) + "\" cannot be the model phrase: it is not a sound file";
  EXPECT_TRUE(WaitForBox({told, kStaysAsItWas}, "wine-aiff-refused.png", 90s)) << told;
  EXPECT_TRUE(DismissBox());

  // The splash shows, and the built-in intro plays under it.
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 10s)) << "no splash";
  std::optional<size_t> first;
  ASSERT_TRUE(WaitFor(
      [&] {
        first = recorder->FirstNonZeroAfter(launched);
        return first && recorder->Size() > *first + kRate;
      },
      10s));
  std::vector<int16_t> intro = Sounding(BuiltInIntro());
  std::vector<int16_t> heard = recorder->Samples();
  heard.erase(heard.begin(), heard.begin() + static_cast<ptrdiff_t>(*first));
  Hearing hearing = Hear(
      heard, [&](size_t j) { return intro[j]; }, kRate, kPlaybackSettles);
  EXPECT_EQ(hearing.Heard, static_cast<size_t>(kRate)) << "the intro is not what plays";
  KeyOnSplash("Return");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  Quit();
}

}  // namespace
