// The model phrase, the keys and the kept take as a user meets them: the built program on an X
// server of the test's own and a private sound server (null sinks: what the program plays is
// recorded from the out sink's monitor; the microphone is fed speech), keys sent with xdotool
// to the focused window, message boxes read off the screen by drawing their lines with the
// program's own font engine and finding them there.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/backend/sdl/SdlFontEngine.h"
#include "platform/components/Graphics.h"
#include "platform/services/FontEngine.h"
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
const platform::TRect kPlayButton = platform::Bounds(8, 59, 105, 52);
const platform::TRect kRecButton = platform::Bounds(8, 112, 103, 50);
constexpr const char* kModelWords = "Practice makes perfect";
constexpr const char* kTakeWords = "Say it again, slowly, and listen.";
constexpr const char* kStaysAsItWas = "The model phrase stays as it was.";

// Lines of text as this program's message boxes draw them: DejaVu through the same font
// engine, the form's font, black on the button face.
class BoxText {
 public:
  BoxText() { platform::FontEngine::SetCurrent(&engine_); }
  ~BoxText() { platform::FontEngine::SetCurrent(nullptr); }
  BoxText(const BoxText&) = delete;
  BoxText& operator=(const BoxText&) = delete;

  // Where the screen shows `line` (its top-left corner). The last columns are left out of the
  // comparison, so a line may be the start of a longer one.
  std::optional<platform::TPoint> Find(const Screenshot& shot, const std::string& line) {
    platform::TBitmap bitmap;
    platform::TCanvas* canvas = bitmap.Canvas();
    platform::TSize extent = canvas->TextExtent(line);
    bitmap.SetSize(extent.cx, extent.cy);
    canvas->Brush()->SetColor(platform::clBtnFace);
    canvas->FillRect(platform::Bounds(0, 0, extent.cx, extent.cy));
    canvas->Brush()->SetStyle(platform::bsClear);
    platform::TRect rect = platform::Bounds(0, 0, extent.cx, extent.cy);
    canvas->DrawText(line, rect, platform::DT_LEFT | platform::DT_TOP);
    const int width = extent.cx - 2;
    const int height = extent.cy;
    auto face = static_cast<uint32_t>(platform::ColorToRGB(platform::clBtnFace));
    // The template's first ink pixel, looked for first.
    std::optional<platform::TPoint> ink;
    for (int y = 0; y < height && !ink; ++y) {
      for (int x = 0; x < width && !ink; ++x) {
        if (static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(x, y))) != face) {
          ink = platform::TPoint{x, y};
        }
      }
    }
    if (!ink || width <= 0) {
      return std::nullopt;
    }
    auto inkColor = static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(ink->X, ink->Y)));
    for (int top = 0; top + height <= shot.Height; ++top) {
      for (int left = 0; left + width <= shot.Width; ++left) {
        if (shot.At(left + ink->X, top + ink->Y) != inkColor) {
          continue;
        }
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
          for (int x = 0; x < width && same; ++x) {
            same = shot.At(left + x, top + y) ==
                   static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(x, y)));
          }
        }
        if (same) {
          return platform::TPoint{left, top};
        }
      }
    }
    return std::nullopt;
  }

  int LineHeight() {
    platform::TBitmap bitmap;
    return bitmap.Canvas()->TextExtent("Ag").cy;
  }

 private:
  platform::sdl::SdlFontEngine engine_;
};

class ModelEndToEndTest : public EndToEndTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "oggenc", "lame"}) {
      if (!Succeeds(std::string("command -v ") + tool + " >/dev/null")) {
        GTEST_SKIP() << "needs " << tool;
      }
    }
    display = std::make_unique<test_support::OwnDisplay>(1024, 768);
    ASSERT_FALSE(display->Name().empty()) << "no X server of its own";
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    std::string whyNot;
    sound = audio::testing::SoundServer::Start(audio::testing::ServerKind::PulseAudio, whyNot);
    ASSERT_TRUE(sound) << whyNot;
    recorder = audio::testing::MonitorRecorder::Start(whyNot);
    ASSERT_TRUE(recorder) << whyNot;
    // The user's folders: the music folder is named in user-dirs.dirs, as a desktop names it.
    home = dir / "home";
    music = home / "Songs";
    fs::create_directories(home / ".config");
    fs::create_directories(music);
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Songs\"\n";
    environment = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
    splashLeft = (screenWidth - 568) / 2;
    splashTop = (screenHeight - 372) / 2;
  }

  void TearDown() override {
    EndToEndTest::TearDown();
    feeder.reset();
    recorder.reset();
    sound.reset();
    display.reset();
  }

  // espeak-ng's words as a file of `format` at 44100 Hz in stereo, and the reference: what sox
  // (lame for MP3) decodes from that file, at 22050 Hz mono 16-bit, levelled by the rule.
  fs::path ModelFile(const std::string& format, std::vector<int16_t>* reference = nullptr) {
    fs::path said = dir / "said.wav";
    fs::path wide = dir / "said-44100-stereo.wav";
    fs::path file = dir / ("model." + format);
    EXPECT_TRUE(Succeeds("espeak-ng -w " + Quoted(said) + " " + Quoted(kModelWords)));
    EXPECT_TRUE(Succeeds("sox " + Quoted(said) + " -r 44100 -c 2 " + Quoted(wide)));
    fs::path decodable = file;
    if (format == "wav") {
      fs::copy_file(wide, file, fs::copy_options::overwrite_existing);
    } else if (format == "flac") {
      EXPECT_TRUE(Succeeds("sox " + Quoted(wide) + " " + Quoted(file)));
    } else if (format == "ogg") {
      EXPECT_TRUE(Succeeds("oggenc -Q -o " + Quoted(file) + " " + Quoted(wide)));
    } else if (format == "mp3") {
      EXPECT_TRUE(Succeeds("lame --quiet " + Quoted(wide) + " " + Quoted(file)));
      decodable = dir / "model-decoded.wav";
      EXPECT_TRUE(Succeeds("lame --quiet --decode " + Quoted(file) + " " + Quoted(decodable)));
    }
    if (reference != nullptr) {
      *reference = LevelledByTheRule(Sox(decodable));
    }
    return file;
  }

  // A file as 22050 Hz mono 16-bit samples, by sox.
  std::vector<int16_t> Sox(const fs::path& file) {
    fs::path raw = dir / "sox.raw";
    EXPECT_TRUE(Succeeds("sox " + Quoted(file) + " -t raw -r 22050 -e signed-integer -b 16 -c 1 " +
                         Quoted(raw)));
    return ReadSamples(raw);
  }

  // What the out sink's monitor heard from the first sound rendered after `from` up to the
  // last, once `quiet` of silence has followed it.
  std::vector<int16_t> HeardAfter(Clock::time_point from, std::chrono::milliseconds quiet = 700ms,
                                  std::chrono::milliseconds limit = 30s) {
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
    EXPECT_TRUE(recorder->WaitForSilence(quiet, limit)) << "the sound does not end";
    std::vector<int16_t> all = recorder->Samples();
    while (all.size() > *first && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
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
    std::printf("%s: correlation %.5f at %zu, %zu samples heard of %zu, peak %d\n", what.c_str(),
                match.Correlation, match.Offset, heardSounding.size(), sounding.size(),
                *std::max_element(heard.begin(), heard.end()));
    EXPECT_GE(match.Correlation, 0.99) << what;
    EXPECT_LE(std::abs(lengthDifference), kBufferSamples) << what;
    EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), kPeak) << what;
    EXPECT_GE(*std::min_element(heard.begin(), heard.end()), -kPeak) << what;
  }

  // The visible window of the program that holds the screen point; 0 when none does.
  std::string WindowAt(int x, int y) {
    std::string ids =
        CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    std::string found;
    long foundArea = 0;
    for (size_t at = 0; at < ids.size();) {
      size_t end = ids.find('\n', at);
      std::string id = ids.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? ids.size() : end + 1;
      if (id.empty()) {
        continue;
      }
      std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + id);
      int wx = 0, wy = 0, ww = 0, wh = 0;
      if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &wx, &wy, &ww,
                      &wh) != 4) {
        continue;
      }
      long area = static_cast<long>(ww) * wh;
      if (x >= wx && y >= wy && x < wx + ww && y < wy + wh && (found.empty() || area < foundArea)) {
        found = id;
        foundArea = area;
      }
    }
    return found;
  }

  // A key (xdotool's name) pressed and released (or, with `action` "keydown" or "keyup", only
  // that) on the program's window at the screen point, which gets the focus first. The pointer
  // stays where it is.
  void KeyOn(int x, int y, const std::string& key, const std::string& action = "key") {
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
          window = WindowAt(x, y);
          return !window.empty();
        },
        5s))
        << "no window of the program at " << x << ", " << y;
    ASSERT_TRUE(Succeeds("xdotool windowfocus --sync " + window + " >/dev/null 2>&1"));
    ASSERT_TRUE(Succeeds("xdotool " + action + " --clearmodifiers " + key + " >/dev/null 2>&1"));
  }
  void KeyOnMain(const std::string& key, const std::string& action = "key") {
    KeyOn(mainLeft + 83, mainTop + 30, key, action);
  }
  void KeyOnSplash(const std::string& key) { KeyOn(splashLeft + 284, splashTop + 186, key); }

  bool SplashShown() {
    return PictureMismatches(Shot(), assets::SplashPicture(), assets::SplashMask2(), splashLeft,
                             splashTop) == 0;
  }
  bool PlayUp() { return MainMismatches(Shot(), kPlayButton) == 0; }
  bool RecUp() { return MainMismatches(Shot(), kRecButton) == 0; }

  // Waits for a message box whose lines (split at "\r") start as `text`'s do, one under the
  // other; saves the screen as `shotName`; true when it showed.
  bool WaitForBox(const std::string& text, const std::string& shotName,
                  std::chrono::milliseconds limit = 10s) {
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
      size_t end = text.find('\r', at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) {
        break;
      }
      at = end + 1;
    }
    bool shown = WaitFor(
        [&] {
          Screenshot shot = Shot();
          std::optional<platform::TPoint> first = boxText.Find(shot, lines[0]);
          if (!first) {
            return false;
          }
          for (size_t i = 1; i < lines.size(); ++i) {
            std::optional<platform::TPoint> next = boxText.Find(shot, lines[i]);
            if (!next || next->X != first->X ||
                next->Y != first->Y + static_cast<int>(i) * boxText.LineHeight()) {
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
  bool DismissBox(const std::string& firstLine) {
    if (!Succeeds("xdotool key Return")) {
      return false;
    }
    return WaitFor([&] { return !boxText.Find(Shot(), firstLine); }, 5s);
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
    EXPECT_TRUE(WaitFor([&] { return !RecUp(); }, 5s)) << "R does not record";
    std::this_thread::sleep_until(started +
                                  std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    KeyOnMain(stopKey);
    double recorded = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(WaitFor([&] { return RecUp(); }, 5s)) << stopKey << " does not stop recording";
    return recorded;
  }

  // What the monitor heard from the sample rendered at `from` on, once `quiet` of silence has
  // come; trailing silence left out.
  std::vector<int16_t> HeardSince(Clock::time_point from, std::chrono::milliseconds quiet = 700ms) {
    EXPECT_TRUE(recorder->WaitUntilRecorded(from, 5s));
    EXPECT_TRUE(recorder->WaitForSilence(quiet, 30s)) << "the sound does not end";
    std::vector<int16_t> all = recorder->Samples();
    std::optional<int64_t> at = recorder->IndexAt(from);
    size_t start = at ? static_cast<size_t>(std::clamp<int64_t>(*at, 0, std::ssize(all))) : 0;
    while (all.size() > start && all.back() == 0) {
      all.pop_back();
    }
    return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(start), all.end());
  }

  // Drops `file` on the screen point as a file manager does.
  void Drop(int x, int y, const fs::path& file) {
    test_support::XdndDropOutcome outcome =
        test_support::XdndDrop(display->Name(), x, y, {file.string()});
    ASSERT_TRUE(outcome.Dropped) << outcome.WhyNot;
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

  std::unique_ptr<test_support::OwnDisplay> display;
  std::unique_ptr<audio::testing::SoundServer> sound;
  std::unique_ptr<audio::testing::MonitorRecorder> recorder;
  std::unique_ptr<audio::testing::Feeder> feeder;
  BoxText boxText;
  fs::path home;
  fs::path music;
  int splashLeft = 0;
  int splashTop = 0;
};

// ---- A model phrase given by argument ----

struct FormatCase {
  const char* Format;
  const char* SplashKey;  // what ends the splash once the model was heard
};
void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.Format << ", the splash ended by " << c.SplashKey;
}

class ModelFormatTest : public ModelEndToEndTest,
                        public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ModelFormatTest, PlaysUnderTheSplashLevelledAndWhole) {
  std::vector<int16_t> reference;
  fs::path file = ModelFile(GetParam().Format, &reference);
  ASSERT_FALSE(reference.empty());
  Clock::time_point launched = Clock::now();
  Launch({file.string()}, {}, "", true);

  ASSERT_TRUE(WaitFor([&] { return recorder->FirstNonZeroAfter(launched).has_value(); }, 20s));
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 5s)) << "no splash while the model plays";
  SaveShot(std::string("model-") + GetParam().Format + "-splash.png");
  EXPECT_FALSE(MainWindowShown());
  ExpectModel(HeardAfter(launched), reference,
              std::string("the ") + GetParam().Format + " model under the splash");

  KeyOnSplash(GetParam().SplashKey);
  EXPECT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s))
      << GetParam().SplashKey << " does not end the splash";
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Model, ModelFormatTest,
                         ::testing::Values(FormatCase{"wav", "Return"}, FormatCase{"flac", "space"},
                                           FormatCase{"ogg", "Escape"},
                                           FormatCase{"mp3", "Return"}),
                         [](const auto& test) { return std::string(test.param.Format); });

TEST_F(ModelEndToEndTest, AfterRiravPlayPlaysTheModelAndMPlaysItAfterATake) {
  std::vector<int16_t> reference;
  fs::path file = ModelFile("ogg", &reference);
  Launch({"Rirav", file.string()}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  EXPECT_FALSE(SplashShown());

  // Before any recording, Play plays the model.
  Clock::time_point clicked = Clock::now();
  ClickPlay();
  std::vector<int16_t> byPlay = HeardAfter(clicked);
  ExpectModel(byPlay, reference, "the model by Play");
  ASSERT_TRUE(WaitFor([&] { return PlayUp(); }, 5s)) << "Play stays down after the model";

  // A take, then M: the model again, the same samples Play played.
  std::vector<int16_t> feed = StartFeed();
  RecordByKeys(1.5, "Escape");
  feeder.reset();
  ASSERT_TRUE(recorder->WaitForSilence(300ms, 5s));
  clicked = Clock::now();
  KeyOnMain("m");
  std::vector<int16_t> byM = HeardAfter(clicked);
  Hearing same = Hear(
      byM, [&](size_t j) { return byPlay[j]; }, byPlay.size());
  std::printf("M after a take: %zu of %zu samples as Play played them, %d gaps\n", same.Heard,
              byPlay.size(), same.Gaps);
  EXPECT_EQ(same.Heard, byPlay.size());
  EXPECT_EQ(same.End, byM.size());

  // And Play plays the take now.
  ASSERT_TRUE(WaitFor([&] { return PlayUp(); }, 5s));
  clicked = Clock::now();
  ClickPlay();
  EXPECT_GE(MatchLevelledFeed(HeardAfter(clicked), feed), 5);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// ---- A model phrase dropped on a window ----

TEST_F(ModelEndToEndTest, ADropOnTheSplashReplacesTheIntroAtOnce) {
  std::vector<int16_t> reference;
  fs::path file = ModelFile("flac", &reference);
  Clock::time_point launched = Clock::now();
  Launch({}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 10s));
  ASSERT_TRUE(WaitFor([&] { return recorder->FirstNonZeroAfter(launched).has_value(); }, 10s))
      << "the intro does not play";
  std::this_thread::sleep_for(500ms);  // well into the intro, which lasts 4.3 s

  Clock::time_point dropped = Clock::now();
  Drop(splashLeft + 284, splashTop + 100, file);
  std::vector<int16_t> since = HeardSince(dropped);
  Match found = FindSound(since, Sounding(reference, 300), kRate);
  std::printf("dropped on the splash: the model %.3f s after the drop\n",
              static_cast<double>(found.Offset) / kRate);
  EXPECT_LT(found.Offset, static_cast<size_t>(kRate / 2)) << "it does not play at once";
  // From there on the model alone: no rest of the intro under it or after it.
  ExpectModel(Sounding(std::vector<int16_t>(
                  since.begin() + static_cast<ptrdiff_t>(std::min(found.Offset, since.size())),
                  since.end())),
              reference, "the model dropped on the splash");
  SaveShot("dropped-on-splash.png");
  EXPECT_TRUE(SplashShown());

  KeyOnSplash("Return");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ModelEndToEndTest, ADropOnTheMainWindowPlaysAtOnceThroughPlay) {
  std::vector<int16_t> reference;
  // A name as users give them: spaces, a per cent sign and letters beyond ASCII, all of which
  // the drop carries percent-encoded.
  fs::path file = dir / u8"Model phrase – über 100%.mp3";
  fs::rename(ModelFile("mp3", &reference), file);
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  platform::TPoint face = MainFacePoint();

  Clock::time_point dropped = Clock::now();
  Drop(face.X, face.Y, file);
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 5s)) << "Play does not go down";
  SaveShot("dropped-on-main.png");
  std::vector<int16_t> since = HeardSince(dropped);
  std::vector<int16_t> heard = Sounding(since);
  ASSERT_FALSE(heard.empty());
  auto lead = static_cast<size_t>(
      std::find_if(since.begin(), since.end(), [](int16_t v) { return v != 0; }) - since.begin());
  std::printf("dropped on the main window: sound %.3f s after the drop\n",
              static_cast<double>(lead) / kRate);
  EXPECT_LT(lead, static_cast<size_t>(kRate / 2)) << "it does not play at once";
  ExpectModel(heard, reference, "the model dropped on the main window");
  EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, 5s)) << "Play stays down after the model";
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ModelEndToEndTest, ABadFileDroppedIsRefusedAndTheModelStays) {
  std::vector<int16_t> reference;
  fs::path model = ModelFile("wav", &reference);
  fs::path text = dir / "notes.wav";
  std::ofstream(text) << "These are words, not sound.\n";
  Launch({"Rirav", model.string()}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  platform::TPoint face = MainFacePoint();

  Drop(face.X, face.Y, text);
  std::string told = "\"" + text.string() + "\" cannot be the model phrase: it is not a sound file";
  EXPECT_TRUE(WaitForBox(told + "\r" + kStaysAsItWas, "dropped-bad-file.png")) << told;
  EXPECT_TRUE(DismissBox(told));
  EXPECT_TRUE(PlayUp()) << "something plays after a refused drop";

  // M plays the model given at the start.
  ASSERT_TRUE(recorder->WaitForSilence(300ms, 5s));
  Clock::time_point pressed = Clock::now();
  KeyOnMain("m");
  ExpectModel(HeardAfter(pressed), reference, "the model after a refused drop");
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// With no sound server to reach, Record says so and how to start one: not what SDL's last
// resort found. The box's text wraps within the screen.
TEST_F(ModelEndToEndTest, WithNoSoundServerRecordSaysSoAndHowToStartOne) {
  environment = {{"PULSE_SERVER", "unix:" + (dir / "no-server").string()},
                 {"SDL_AUDIODRIVER", "pulseaudio"}};
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickRec();
  const std::string told = "No sound server answered.";
  EXPECT_TRUE(WaitForBox(told, "no-sound-server.png")) << told;
  EXPECT_TRUE(DismissBox(told));
  EXPECT_TRUE(RecUp());
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// ---- Keys ----

TEST_F(ModelEndToEndTest, KeysAloneRecordStopAndPlayTheTakeThatWasSaid) {
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ASSERT_TRUE(Succeeds("xdotool mousemove 0 0"));  // nowhere near the program

  std::vector<int16_t> feed = StartFeed();
  double recorded = RecordByKeys(2.5, "r");
  feeder.reset();
  SaveShot("keys-recorded.png");
  ASSERT_TRUE(recorder->WaitForSilence(300ms, 5s));

  Clock::time_point pressed = Clock::now();
  KeyOnMain("space");
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 5s)) << "Space does not play";
  std::vector<int16_t> take = HeardAfter(pressed);
  int buffers = MatchLevelledFeed(take, feed);
  std::printf("by keys the take: %d buffers recorded, levelled and played\n", buffers);
  EXPECT_GE(buffers, 8);
  EXPECT_LE(buffers, static_cast<int>(recorded * kRate / kBufferSamples) + 1);
  ASSERT_TRUE(WaitFor([&] { return PlayUp(); }, 5s));

  // Space while it plays stops it, as a click on Stop does: on the key's release, not before.
  pressed = Clock::now();
  KeyOnMain("space");
  ASSERT_TRUE(WaitFor([&] { return !PlayUp(); }, 5s));
  std::this_thread::sleep_for(600ms);
  KeyOnMain("space", "keydown");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(PlayUp()) << "stopped before Space was released";
  KeyOnMain("space", "keyup");
  EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, 5s)) << "Space does not stop";
  std::vector<int16_t> part = HeardAfter(pressed);
  Hearing heard = Hear(
      part, [&](size_t j) { return take[j]; }, take.size());
  std::printf("stopped by Space: %zu of %zu samples\n", heard.Heard, take.size());
  EXPECT_EQ(heard.End, part.size());
  EXPECT_LT(heard.Heard + kBufferSamples, take.size());
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// ---- The kept take ----

TEST_F(ModelEndToEndTest, CtrlSKeepsTheTakeAsHeardInTheMusicFolder) {
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  std::vector<int16_t> feed = StartFeed();
  RecordByKeys(2.0, "s");
  feeder.reset();
  ASSERT_TRUE(recorder->WaitForSilence(300ms, 5s));
  Clock::time_point pressed = Clock::now();
  KeyOnMain("space");
  std::vector<int16_t> heard = HeardAfter(pressed);
  ASSERT_GE(MatchLevelledFeed(heard, feed), 5);
  ASSERT_TRUE(WaitFor([&] { return PlayUp(); }, 5s));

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
      5s))
      << "nothing in " << folder;
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_TRUE(
      std::regex_match(name, std::regex(R"(Orlenvo \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.wav)")))
      << name;
  std::string told = "The take was kept as " + files[0].string();
  EXPECT_TRUE(WaitForBox(told, "kept-take.png")) << told;
  EXPECT_TRUE(DismissBox(told));

  WavContent wav = ReadWav(files[0]);
  ASSERT_TRUE(wav.Valid) << "not a WAV file";
  EXPECT_EQ(wav.Format, 1);
  EXPECT_EQ(wav.Channels, 1);
  EXPECT_EQ(wav.Rate, kRate);
  EXPECT_EQ(wav.Bits, 16);
  EXPECT_EQ(wav.Samples.size() % kBufferSamples, 0u);
  // Sample for sample what was heard (the server's short gaps of silence aside).
  Hearing same = Hear(
      heard, [&](size_t j) { return wav.Samples[j]; }, wav.Samples.size());
  std::printf("the kept take: %zu samples, %zu of them heard so, %d gaps\n", wav.Samples.size(),
              same.Heard, same.Gaps);
  EXPECT_EQ(same.Heard, wav.Samples.size());
  EXPECT_EQ(same.End, heard.size());
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

struct FolderCase {
  const char* Name;
  const char* MountOptions;  // of the tmpfs laid over the music folder
};
void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << "a music folder mounted " << c.MountOptions;
}

class ModelKeptTakeFailureTest : public ModelEndToEndTest,
                                 public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ModelKeptTakeFailureTest, SaysSoAndLeavesNoFile) {
  // The program in a mount namespace of its own, its music folder a tmpfs that cannot take the
  // file; where that is not permitted, the test cannot be made.
  std::string script =
      std::string("mount -t tmpfs -o ") + GetParam().MountOptions + " none \"$0\" && exec \"$@\"";
  if (!Succeeds("unshare -m sh -c " + Quoted(script) + " " + Quoted(music) + " true 2>/dev/null")) {
    GTEST_SKIP() << "no mount namespace of its own here (needs root or user namespaces)";
  }
  program = {"/usr/bin/unshare", "-m", "sh", "-c", script, music.string(), ORLENVO_BINARY};
  Launch({"Rirav"}, {}, "", true);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  std::vector<int16_t> feed = StartFeed();
  RecordByKeys(1.5, "Escape");
  feeder.reset();

  KeyOnMain("ctrl+s");
  const std::string told = "The take could not be kept:";
  EXPECT_TRUE(WaitForBox(told, std::string("not-kept-") + GetParam().Name + ".png"));
  // What the program sees of its music folder: no file, not even a temporary one.
  fs::path seen = fs::path("/proc") / std::to_string(pid) / "root" / music.relative_path();
  std::vector<std::string> left;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(seen, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_directory()) {
      left.push_back(it->path().string());
    }
  }
  EXPECT_FALSE(error) << error.message();
  EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left.front();
  EXPECT_TRUE(DismissBox(told));

  // The program goes on: Play plays the take.
  ASSERT_TRUE(recorder->WaitForSilence(300ms, 5s));
  Clock::time_point pressed = Clock::now();
  KeyOnMain("space");
  EXPECT_GE(MatchLevelledFeed(HeardAfter(pressed), feed), 3);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Model, ModelKeptTakeFailureTest,
                         ::testing::Values(FolderCase{"read_only", "ro"},
                                           FolderCase{"full", "size=16k"}),
                         [](const auto& test) { return std::string(test.param.Name); });

// ---- Files that cannot be the model ----

struct BadFileCase {
  const char* Name;
  const char* Reason;  // empty: no box at all
};
void PrintTo(const BadFileCase& c, std::ostream* out) {
  *out << c.Name << ": " << (c.Reason[0] != '\0' ? c.Reason : "no box");
}

class ModelBadFileTest : public ModelEndToEndTest,
                         public ::testing::WithParamInterface<BadFileCase> {
 protected:
  // The file of the case, made in the test's folder.
  fs::path MakeFile(const std::string& name) {
    fs::path path = dir / (name + ".wav");
    auto wavOf = [&](const std::string& soxArgs) {
      EXPECT_TRUE(Succeeds("sox -n -r 22050 -c 1 -b 16 " + Quoted(path) + " " + soxArgs));
    };
    if (name == "folder") {
      fs::create_directories(path);
    } else if (name == "text") {
      std::ofstream(path) << "These are words, not sound.\n";
    } else if (name == "truncated") {
      wavOf("synth 1 sine 440");
      std::string bytes = FileBytes(path);
      std::ofstream(path, std::ios::binary) << bytes.substr(0, 30);  // inside the format chunk
    } else if (name == "empty") {
      wavOf("trim 0 0");
    } else if (name == "silent") {
      wavOf("trim 0 1");
    }
    return path;
  }
};

TEST_P(ModelBadFileTest, SaysWhyAndTheBuiltInModelStays) {
  fs::path path = MakeFile(GetParam().Name);
  Clock::time_point launched = Clock::now();
  Launch({path.string()}, {}, "", true);
  std::string reason = GetParam().Reason;
  if (!reason.empty()) {
    std::string told = "\"" + path.string() + "\" cannot be the model phrase: " + reason;
    // The second line under the first, whatever the decoder added to that.
    EXPECT_TRUE(WaitForBox(told + "\r" + kStaysAsItWas,
                           std::string("bad-model-") + GetParam().Name + ".png"))
        << told;
    EXPECT_TRUE(DismissBox(told));
  }
  // The splash shows, with nothing over it, and the built-in intro plays under it.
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
      heard, [&](size_t j) { return intro[j]; }, kRate);
  EXPECT_EQ(hearing.Heard, static_cast<size_t>(kRate)) << "the intro is not what plays";
  EXPECT_TRUE(SplashShown());

  // The main window comes, and Play works.
  KeyOnSplash("Return");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  ClickPlay();
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Model, ModelBadFileTest,
                         ::testing::Values(BadFileCase{"missing", ""},
                                           BadFileCase{"folder", "it is not a sound file"},
                                           BadFileCase{"text", "it is not a sound file"},
                                           BadFileCase{"truncated", "its sound is damaged"},
                                           BadFileCase{"empty", "it holds no sound"},
                                           BadFileCase{"silent", "it is silent"}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(ModelEndToEndTest, AModelLongerThanTenSecondsIsCutToTen) {
  fs::path path = dir / "long.wav";
  ASSERT_TRUE(
      Succeeds("sox -n -r 22050 -c 1 -b 16 " + Quoted(path) + " synth 15 sine 440 gain -3"));
  std::vector<int16_t> reference = Sox(path);
  reference.resize(220500);
  reference = LevelledByTheRule(reference);
  Launch({"Rirav", path.string()}, {}, "", true);
  std::string told = "\"" + path.string() + "\" is longer than 10 seconds: only its first 10 " +
                     "seconds are used.";
  EXPECT_TRUE(WaitForBox(told, "model-longer-than-10-seconds.png")) << told;
  EXPECT_TRUE(DismissBox(told));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  Clock::time_point pressed = Clock::now();
  ClickPlay();
  ExpectModel(HeardAfter(pressed, 700ms, 30s), reference, "the long model, cut");
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

}  // namespace
