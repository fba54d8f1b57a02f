/*
 * Drives the program through its screen, keyboard and sound, and turns what comes back into
 * samples and yes-or-no answers for the tests. SetUp builds the surroundings in order: tools, X
 * server, the base fixture, sound server, then the user's folders in `environment`; TearDown takes
 * them down again. Keys go out by xdotool once the wanted window holds the focus, and their effect
 * is read from screenshots or from the sound recorder. Message boxes are found by drawing the
 * expected lines and searching the screenshot for the same pixels; WaitForBox keeps the first
 * line's picture, which DismissBox then watches for. Under Wine a probe program draws the lines
 * and names the music folder, in a prefix that the tests of one run share.
 */
#include "tests/app/ModelEndToEndFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "assets/BuiltInAssets.h"
#include "platform/backend/sdl/SdlFontEngine.h"
#include "platform/services/FontEngine.h"
#include "tests/app/ModelSounds.h"
#include "tests/support/Command.h"
#include "tests/support/XdndDrop.h"

namespace e2e {

namespace {

// The Wine prefix of the run and the home it was made with, so that its user folders are
// temporary ones: made by the first test's program, removed when the run ends.
class WinePrefixFolder : public ::testing::Environment {
 public:
  // The process id keeps runs at the same time apart, while each call within one run gives the
  // same folder.
  static fs::path Root() {
    return fs::temp_directory_path() / ("orlenvo-wine-model-" + std::to_string(getpid()));
  }
  // Every process of the prefix ends (the X server they use goes with each test).
  static void StopWine() {
    // Without a prefix there is no Wine to stop, so a run of the Linux target alone passes through
    // here without effect.
    if (fs::exists(Root() / "prefix")) {
      Succeeds("WINEPREFIX=" + Quoted((Root() / "prefix").string()) +
               " sh -c 'if [ -x /usr/lib/wine/wineserver ]; then /usr/lib/wine/wineserver -k; "
               "else wineserver -k; fi' 2>/dev/null");
    }
  }
  void TearDown() override {
    // The prefix's processes end first, so that none of them writes into the folder while it is
    // being removed.
    WinePrefixFolder::StopWine();
    fs::remove_all(Root());
  }
};

::testing::Environment* const kWinePrefixFolder =
    ::testing::AddGlobalTestEnvironment(new WinePrefixFolder);

// Where the screen shows `line` (its top-left corner). Its last two columns are left out, so a
// line may be the start of a longer one.
std::optional<platform::TPoint> FindLine(const Screenshot& shot, const TextPicture& line) {
  const int width = line.Width - 2;
  // A picture two columns wide or less has nothing left to compare once its last two are dropped.
  if (width <= 0 || line.Height <= 0) {
    return std::nullopt;
  }
  // The picture's first ink pixel, looked for first.
  std::optional<platform::TPoint> ink;
  // An ink pixel is the better first test: a face pixel would agree all over a box's empty area,
  // and each such place would then need the full comparison.
  for (int y = 0; y < line.Height && !ink; ++y) {
    for (int x = 0; x < width && !ink; ++x) {
      if (line.At(x, y) != line.Face) {
        ink = platform::TPoint{x, y};
      }
    }
  }
  // A line without ink would match any plain area of the face colour, so it counts as not found.
  if (!ink) {
    return std::nullopt;
  }
  // The bounds keep the whole picture inside the screenshot. The scan goes row by row, so of
  // several matches the topmost is returned, and the leftmost within that row.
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

// The ids xdotool printed, one a line.
std::vector<std::string> Ids(const std::string& output) {
  std::vector<std::string> ids;
  // For "12\n34\n" the first round takes "12" and moves on to 3, the second takes "34" and moves
  // on to 6, the size, which ends the loop. A last line without a line end still counts, and empty
  // lines are dropped.
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    std::string id = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? output.size() : end + 1;
    if (!id.empty()) {
      ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace

std::string Trimmed(std::string text) {
  // Both characters go, since a Windows program may end its line with \r\n where xdotool ends it
  // with \n.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

void ModelEndToEndFixture::SetUp() {
  UseTarget(on_);
  // A skip inside UseTarget returns from that function alone, so it has to be asked for here.
  if (IsSkipped()) {
    return;
  }
  std::vector<std::string> tools = {"Xvfb", "lame", "flac"};
  if (!target.Windows) {
    tools.push_back("oggenc");
  }
  for (const std::string& tool : tools) {
    if (!Succeeds("command -v " + tool + " >/dev/null")) {
      // The skip returns from SetUp at the first tool that is missing, before the display exists.
      // Googletest still calls TearDown afterwards.
      GTEST_SKIP() << "needs " << tool;
    }
  }
  if (target.Windows) {
    probe = fs::path(windowsProgram).parent_path() / "orlenvo_wine_probe.exe";
    // A missing probe is a failure and not a skip: it belongs to the build, unlike the tools
    // above.
    ASSERT_TRUE(fs::exists(probe)) << probe << " is not built beside orlenvo.exe";
  }
  display = std::make_unique<test_support::OwnDisplay>(1024, 768);
  ASSERT_FALSE(display->Name().empty()) << "no X server of its own";
  EndToEndTest::SetUp();
  // The base's SetUp can skip or fail as well, and would otherwise return here as if all were
  // well.
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  ASSERT_NO_FATAL_FAILURE(StartSoundServer());
  if (target.Windows) {
    // Wine links the user's folders into the home it makes the prefix with.
    fs::create_directories(WinePrefixFolder::Root() / "home");
    // These folders lie under the run's root and not in the test's `dir`, so a later test finds
    // the prefix already made. InWine puts the same variables before the probe's command, so that
    // the probe and the program see the same user folders.
    environment = {{"HOME", (WinePrefixFolder::Root() / "home").string()},
                   {"ORLENVO_WINEPREFIX", (WinePrefixFolder::Root() / "prefix").string()}};
  } else {
    // The user's folders: the music folder is named in user-dirs.dirs, as a desktop names it.
    home = dir / "home";
    music = home / "Songs";
    fs::create_directories(home / ".config");
    fs::create_directories(music);
    // $HOME is written as it stands, for the reader of the file to expand, as the user-dirs format
    // has it.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Songs\"\n";
    // XDG_CONFIG_HOME is given too because, where it is set, it takes the place of $HOME/.config.
    environment = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
  }
}

void ModelEndToEndFixture::TearDown() {
  // The program goes first, then the rest of Wine, and the display they draw on goes last. After
  // an early skip `display` is still null, which reset accepts.
  EndToEndTest::TearDown();
  if (target.Windows) {
    WinePrefixFolder::StopWine();
  }
  StopSoundServer();
  display.reset();
}

fs::path ModelEndToEndFixture::ModelFile(const std::string& format,
                                         std::vector<int16_t>* reference) {
  // The phrase is spoken once, widened to 44100 Hz stereo and then encoded. The reference is
  // decoded from the encoded file and not from the speech, so what a lossy format changes is in
  // the reference too.
  fs::path said = dir / "said.wav";
  fs::path wide = dir / "said-44100-stereo.wav";
  fs::path file = dir / ("model." + format);
  EXPECT_TRUE(Succeeds("espeak-ng -w " + Quoted(said) + " " + Quoted(kModelWords)));
  EXPECT_TRUE(Succeeds("sox " + Quoted(said) + " -r 44100 -c 2 " + Quoted(wide)));
  fs::path decodable = file;
  if (format == "wav") {
    // Without overwrite_existing a second call in the same test would throw on the file already
    // there.
    fs::copy_file(wide, file, fs::copy_options::overwrite_existing);
  } else if (format == "flac") {
    EXPECT_TRUE(Succeeds("flac --silent -o " + Quoted(file) + " " + Quoted(wide)));
  } else if (format == "ogg") {
    EXPECT_TRUE(Succeeds("oggenc -Q -o " + Quoted(file) + " " + Quoted(wide)));
  } else if (format == "mp3") {
    EXPECT_TRUE(Succeeds("lame --quiet " + Quoted(wide) + " " + Quoted(file)));
    // Sox is then given a WAV file, so the reference does not depend on its reading MP3.
    decodable = dir / "model-decoded.wav";
    EXPECT_TRUE(Succeeds("lame --quiet --decode " + Quoted(file) + " " + Quoted(decodable)));
  } else {
    // Any other format is left to sox, which chooses the encoder by the file's extension.
    EXPECT_TRUE(Succeeds("sox " + Quoted(wide) + " " + Quoted(file)));
  }
  if (reference != nullptr) {
    *reference = LevelledByTheRule(Sox(decodable));
  }
  return file;
}

std::vector<int16_t> ModelEndToEndFixture::Sox(const fs::path& file) {
  // Raw output has no header, so the file is nothing but samples. Each call writes over the last
  // one's file, which is fine as the samples are read before returning.
  fs::path raw = dir / "sox.raw";
  EXPECT_TRUE(Succeeds("sox " + Quoted(file) + " -t raw -r 22050 -e signed-integer -b 16 -c 1 " +
                       Quoted(raw)));
  return ReadSamples(raw);
}

std::vector<int16_t> ModelEndToEndFixture::HeardAfter(Clock::time_point from,
                                                      std::chrono::milliseconds quiet,
                                                      std::chrono::milliseconds limit) {
  std::optional<size_t> first;
  EXPECT_TRUE(WaitFor(
      [&] {
        first = recorder->FirstNonZeroAfter(from);
        return first.has_value();
      },
      limit))
      << "nothing sounded";
  // The failed expectation above does not end the function, and `first` must not be read when
  // empty.
  if (!first) {
    return {};
  }
  EXPECT_TRUE(recorder->WaitForSilence(quiet, limit)) << "the sound does not end";
  std::vector<int16_t> all = recorder->Samples();
  // The recording runs on into silence, so its zeros are cut from the end. The sample at `first`
  // is not zero and stops the loop at the latest.
  while (all.size() > *first && all.back() == 0) {
    all.pop_back();
  }
  return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(*first), all.end());
}

std::vector<int16_t> ModelEndToEndFixture::HeardSince(Clock::time_point from) {
  // The recording has to reach `from` before the index of that moment can be looked up below.
  EXPECT_TRUE(recorder->WaitUntilRecorded(from, 5s));
  EXPECT_TRUE(recorder->WaitForSilence(700ms, 30s)) << "the sound does not end";
  std::vector<int16_t> all = recorder->Samples();
  std::optional<int64_t> at = recorder->IndexAt(from);
  // The index is held within the recording so that the iterator below stays valid: with 1000
  // samples, an index of 1200 gives 1000 and an empty result. With no index the whole recording is
  // taken. Unlike in HeardAfter, silence between `from` and the first sound is kept, so a delay
  // can be seen.
  size_t start = at ? static_cast<size_t>(std::clamp<int64_t>(*at, 0, std::ssize(all))) : 0;
  while (all.size() > start && all.back() == 0) {
    all.pop_back();
  }
  return std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(start), all.end());
}

void ModelEndToEndFixture::ExpectModel(const std::vector<int16_t>& heard,
                                       const std::vector<int16_t>& reference,
                                       const std::string& what) {
  // This has to end the function: the smallest and largest samples read further down do not exist
  // in an empty recording.
  ASSERT_FALSE(heard.empty()) << what << ": nothing heard";
  std::vector<int16_t> sounding = Sounding(reference, 300);
  Match match = FindSound(heard, sounding, 2 * kBufferSamples);
  std::vector<int16_t> heardSounding = Sounding(heard, 300);
  // Both sizes become signed before the subtraction; unsigned, a recording one sample short would
  // differ by a huge number instead of -1.
  long lengthDifference =
      static_cast<long>(heardSounding.size()) - static_cast<long>(sounding.size());
  auto [low, high] = std::minmax_element(heard.begin(), heard.end());
  std::printf("%s: correlation %.5f at %zu, %zu samples heard of %zu, peak %d\n", what.c_str(),
              match.Correlation, match.Offset, heardSounding.size(), sounding.size(), *high);
  EXPECT_GE(match.Correlation, 0.99) << what;
  EXPECT_LE(std::abs(lengthDifference), kBufferSamples) << what;
  // The highest sample must be exactly 30000, while the lowest need only stay at or above -30000,
  // as speech is seldom symmetrical.
  EXPECT_EQ(*high, kPeak) << what;
  EXPECT_GE(*low, -kPeak) << what;
}

std::string ModelEndToEndFixture::FindWindow(Window which) {
  const bool main = which == Window::Main;
  if (target.Lookup == Target::WindowLookup::ByTitleAndSize) {
    // Both windows are looked up under the same title, so the size tells them apart: 167 by 170 is
    // the main window, 568 by 372 the splash.
    const int width = main ? 167 : 568;
    const int height = main ? 170 : 372;
    for (const std::string& id :
         Ids(CommandOutput("xdotool search --onlyvisible --name '^Orlenvo$' 2>/dev/null"))) {
      std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
      int w = 0;
      int h = 0;
      // Fields read with %*d do not count, so 2 means that both width and height were found. A
      // window that closed since the search prints nothing and is passed over.
      if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%*d\nY=%*d\nWIDTH=%d\nHEIGHT=%d", &w, &h) ==
              2 &&
          w == width && h == height) {
        return id;
      }
    }
    return {};
  }
  // The smallest of the process's windows that holds a point of the window.
  const int x = main ? mainLeft + 83 : splashLeft + 284;
  const int y = main ? mainTop + 30 : splashTop + 186;
  std::string found;
  long foundArea = 0;
  for (const std::string& id : Ids(CommandOutput("xdotool search --onlyvisible --pid " +
                                                 std::to_string(pid) + " 2>/dev/null"))) {
    std::string shell = CommandOutput("xdotool getwindowgeometry --shell " + id);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &wx, &wy, &ww,
                    &wh) != 4) {
      continue;
    }
    long area = static_cast<long>(ww) * wh;
    // The right and bottom edges lie outside the window, hence the strict comparison. A larger
    // window around the wanted one holds the point as well but loses by its area; between equal
    // areas the first one listed stays.
    if (x >= wx && y >= wy && x < wx + ww && y < wy + wh && (found.empty() || area < foundArea)) {
      found = id;
      foundArea = area;
    }
  }
  return found;
}

void ModelEndToEndFixture::KeyOn(Window which, const std::string& key, const std::string& action) {
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The id is looked up afresh for each key, so a window that was made anew is found too.
        window = FindWindow(which);
        return !window.empty();
      },
      Limit(5s)))
      << "no " << (which == Window::Main ? "main window" : "splash") << " of the program";
  if (target.Lookup == Target::WindowLookup::AtPointOfTheProcess) {
    ASSERT_TRUE(Succeeds("xdotool windowfocus --sync " + window + " >/dev/null 2>&1"));
  } else {
    // Wine's window takes the focus when its own process has seen the request: asked again
    // until the X server says so.
    bool focused = WaitFor(
        [&] {
          // Each round asks once and then watches for up to a second, so about ten requests fit
          // into the ten seconds. The id is trimmed because xdotool ends it with a newline, which
          // would spoil the comparison.
          Succeeds("xdotool windowfocus " + window + " >/dev/null 2>&1");
          return WaitFor([&] { return Trimmed(CommandOutput("xdotool getwindowfocus")) == window; },
                         1s);
        },
        10s);
    ASSERT_TRUE(focused) << "the window does not take the keyboard focus";
  }
  // The command names no window, so the key arrives as real typing at whatever holds the focus;
  // that is why the focus is settled first. Keys sent to a named window are marked as synthetic,
  // and programs may ignore them.
  ASSERT_TRUE(Succeeds("xdotool " + action + " --clearmodifiers " + key + " >/dev/null 2>&1"));
}

void ModelEndToEndFixture::KeyOnMain(const std::string& key, const std::string& action) {
  KeyOn(Window::Main, key, action);
}

void ModelEndToEndFixture::KeyOnSplash(const std::string& key) {
  KeyOn(Window::Splash, key, "key");
}

std::vector<TextPicture> ModelEndToEndFixture::Drawn(const std::vector<std::string>& lines) {
  std::vector<TextPicture> pictures;
  if (!target.Windows) {
    // The engine lives in this block alone, so it is taken out of SetCurrent again before the
    // return; otherwise the current engine would point to a destroyed object.
    platform::sdl::SdlFontEngine engine;
    platform::FontEngine::SetCurrent(&engine);
    for (const std::string& line : lines) {
      pictures.push_back(DrawBoxLine(line));
    }
    platform::FontEngine::SetCurrent(nullptr);
    return pictures;
  }
  fs::path in = dir / "lines.txt";
  fs::path out = dir / "lines.bin";
  {
    // Binary mode and a bare \n give the probe one line per picture, in the order asked for.
    std::ofstream file(in, std::ios::binary);
    for (const std::string& line : lines) {
      file << line << '\n';
    }
  }
  EXPECT_TRUE(
      Succeeds(InWine(probe, "text " + Quoted(WindowsPath(in)) + " " + Quoted(WindowsPath(out)))));
  std::string bytes = FileBytes(out);
  // Reads four bytes, lowest first: 02 01 00 00 gives 1 * 256 + 2 = 258. The cast to uint8_t
  // matters where char is signed, as a byte of 0x80 or more would otherwise set all the higher
  // bits.
  auto word = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
      value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
  };
  // Each picture is a width, a height and then one word per pixel, so one of 3 by 2 takes 8 + 24 =
  // 32 bytes.
  for (size_t at = 0; at + 8 <= bytes.size();) {
    TextPicture picture;
    picture.Width = static_cast<int>(word(at));
    picture.Height = static_cast<int>(word(at + 4));
    at += 8;
    size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
    // A file cut short ends the reading here, and the count of pictures checked below then reports
    // it.
    if (at + 4 * count > bytes.size()) {
      break;
    }
    for (size_t i = 0; i < count; ++i, at += 4) {
      picture.Pixels.push_back(word(at));
    }
    // The probe fills the line with the face first: its corner is the face.
    picture.Face = count > 0 ? picture.Pixels[0] : 0;
    pictures.push_back(std::move(picture));
  }
  EXPECT_EQ(pictures.size(), lines.size()) << "the probe drew no lines";
  return pictures;
}

bool ModelEndToEndFixture::WaitForBox(const std::vector<std::string>& lines,
                                      const std::string& shotName,
                                      std::chrono::milliseconds limit) {
  std::vector<std::string> asked = lines;
  asked.push_back("Ag");  // the line height
  std::vector<TextPicture> pictures = Drawn(asked);
  // Pictures are matched to lines by their index, so one missing would pair them wrongly.
  if (pictures.size() != asked.size()) {
    return false;
  }
  const int lineHeight = pictures.back().Height;
  boxFirstLine_ = pictures[0];
  bool shown = WaitFor(
      [&] {
        Screenshot shot = Shot();
        // The first line fixes the place of the whole box, searched for in a fresh screenshot at
        // each try.
        std::optional<platform::TPoint> first = FindLine(shot, pictures[0]);
        if (!first) {
          return false;
        }
        for (size_t i = 1; i < lines.size(); ++i) {
          std::optional<platform::TPoint> next = FindLine(shot, pictures[i]);
          // With the first line at (400, 300) and a line height of 16, the line at index 2 must
          // start at exactly (400, 332). The same text elsewhere on the screen does not pass for
          // part of the box.
          if (!next || next->X != first->X ||
              next->Y != first->Y + static_cast<int>(i) * lineHeight) {
            return false;
          }
        }
        return true;
      },
      limit);
  // Saved whether or not the box came, so a failed test leaves a picture of what was there
  // instead.
  SaveShot(shotName);
  return shown;
}

bool ModelEndToEndFixture::DismissBox() {
  // Return goes to whatever holds the focus, with no window sought out first. WaitForBox must have
  // been called before, as its first line is what has to vanish.
  if (!Succeeds("xdotool key Return")) {
    return false;
  }
  return WaitFor([&] { return !FindLine(Shot(), boxFirstLine_); }, Limit(5s));
}

std::vector<int16_t> ModelEndToEndFixture::StartFeed() {
  // Fifteen seconds at 22050 Hz are 330750 samples. The caller gets the same samples as the
  // microphone, to compare a take with.
  std::vector<int16_t> feed = MarkedFeed::From(Speech(kTakeWords), 15 * kRate);
  FeedTheMicrophone(feed);
  return feed;
}

void ModelEndToEndFixture::ExpectTheIntroUnderTheSplash(Clock::time_point launched) {
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 10s)) << "no splash";
  std::optional<size_t> first;
  ASSERT_TRUE(WaitFor(
      [&] {
        first = recorder->FirstNonZeroAfter(launched);
        // More than a second must be recorded beyond the first sound, since the comparison below
        // reads kRate samples.
        return first && recorder->Size() > *first + kRate;
      },
      10s));
  std::vector<int16_t> intro = Sounding(BuiltInIntro());
  std::vector<int16_t> heard = recorder->Samples();
  // From here on index 0 is the first sound, in line with the start of the intro.
  heard.erase(heard.begin(), heard.begin() + static_cast<ptrdiff_t>(*first));
  Hearing hearing = Hear(
      heard, [&](size_t j) { return intro[j]; }, kRate, target.PlaybackSettles);
  EXPECT_EQ(hearing.Heard, static_cast<size_t>(kRate)) << "the intro is not what plays";
}

double ModelEndToEndFixture::RecordByKeys(double seconds, const std::string& stopKey) {
  KeyOnMain("r");
  Clock::time_point started = Clock::now();
  EXPECT_TRUE(WaitFor([&] { return !RecUp(); }, Limit(5s))) << "R does not record";
  // The sleep counts from the key press and not from the moment Rec was seen down: for 2 seconds,
  // with the look seen after 0.3, it lasts 1.7.
  std::this_thread::sleep_until(started +
                                std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  KeyOnMain(stopKey);
  // Measured before waiting for the button to come up, so the time the screen takes to show it is
  // left out; finding and focusing the window for the stop key is included.
  double recorded = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_TRUE(WaitFor([&] { return RecUp(); }, Limit(5s))) << stopKey << " does not stop recording";
  return recorded;
}

std::vector<int16_t> ModelEndToEndFixture::PlayTakeBySpace() {
  // Any earlier sound has to die away first, or it could be heard as the start of the take.
  EXPECT_TRUE(recorder->WaitForSilence(300ms, Limit(5s)));
  // The moment is taken before the key is sent, so that the very first samples of the take fall
  // after it.
  Clock::time_point pressed = Clock::now();
  KeyOnMain("space");
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, Limit(5s))) << "Space does not play";
  std::vector<int16_t> heard = HeardAfter(pressed);
  EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, Limit(5s))) << "Play stays down after the take";
  return heard;
}

void ModelEndToEndFixture::Drop(int x, int y, const fs::path& file) {
  test_support::XdndDropOutcome outcome =
      test_support::XdndDrop(display->Name(), x, y, {file.string()});
  ASSERT_TRUE(outcome.Dropped) << outcome.WhyNot;
}

platform::TPoint ModelEndToEndFixture::MainFacePoint() {
  Mask mask = ReadMask(assets::MainMask2());
  for (int y = 5; y < 165; ++y) {
    for (int x = 5; x < 160; ++x) {
      bool onButton = std::any_of(std::begin(kMainButtons), std::end(kMainButtons),
                                  [&](const platform::TRect& b) { return b.Contains(x, y); });
      // Two pixels of margin towards two opposite corners keep the point off the shape's edge. The
      // loops start at 5 and end short of 160 and 165, so the margin stays within the 167 by 170
      // window.
      if (!onButton && mask.Contains(x - 2, y - 2) && mask.Contains(x + 2, y + 2)) {
        return {mainLeft + x, mainTop + y};
      }
    }
  }
  ADD_FAILURE() << "the main window has no face";
  return {mainLeft, mainTop};
}

void ModelEndToEndFixture::Quit() {
  ClickOff();
  EXPECT_EQ(WaitForExit(Limit(10s)), 0);
}

fs::path ModelEndToEndFixture::MusicFolder(std::string& named) {
  if (!target.Windows) {
    named = music.string();
    return music;
  }
  // The known folder as the program finds it, and where that is in the prefix.
  named = Trimmed(CommandOutput(InWine(probe, "music")));
  // The Unix path is kept in `music` as well, and is empty when the probe's answer does not begin
  // with a drive and a backslash.
  music = UnixPath(named);
  return music;
}

std::string ModelEndToEndFixture::InWine(const fs::path& exe, const std::string& args) {
  // Assignments before a command hold for that command alone, so the test's own environment is
  // untouched.
  std::string line;
  for (const auto& [name, value] : environment) {
    line += name + "=" + Quoted(value) + " ";
  }
  // `args` goes in as it is, so the caller quotes whatever in it needs quoting.
  return line + Quoted(ORLENVO_SOURCE_DIR "/cmake/wine-run.sh") + " " + Quoted(exe.string()) + " " +
         args;
}

std::string ModelEndToEndFixture::WindowsPath(const fs::path& path) {
  // /tmp/a.txt becomes Z:\tmp\a.txt. The path must be absolute, or the result would hang on the
  // drive's current folder.
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

fs::path ModelEndToEndFixture::UnixPath(const std::string& windows) {
  if (windows.size() < 3 || windows[1] != ':' || windows[2] != '\\') {
    return {};
  }
  // The backslash after the colon is dropped with the drive: a rest that began with a slash would
  // replace the whole path it is joined to below.
  std::string rest = windows.substr(3);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(windows[0]))));
  return fs::weakly_canonical(WinePrefixFolder::Root() / "prefix" / "dosdevices" / (drive + ":") /
                              rest);
}

}  // namespace e2e
