// The model phrase, the keys and the kept take of the Linux program as a user meets them (see
// ModelEndToEndFixture.h): the user's music folder named in user-dirs.dirs, as a desktop names
// it.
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

#include "tests/app/ModelEndToEndFixture.h"
#include "tests/app/ModelSounds.h"
#include "tests/support/Command.h"

namespace {

using namespace e2e;

using ModelEndToEndTest = ModelEndToEndOn<kLinux>;

// ---- A model phrase given by argument (its formats: ModelFormatEndToEndTest.cpp) ----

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
  const size_t lead = LeadingSilence(since);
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
  EXPECT_TRUE(WaitForBox({told, kStaysAsItWas}, "dropped-bad-file.png")) << told;
  EXPECT_TRUE(DismissBox());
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
  EXPECT_TRUE(WaitForBox({told}, "no-sound-server.png")) << told;
  EXPECT_TRUE(DismissBox());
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

// Kept as it should be: KeptTakeEndToEndTest.cpp.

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
  EXPECT_TRUE(WaitForBox({told}, std::string("not-kept-") + GetParam().Name + ".png"));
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
  EXPECT_TRUE(DismissBox());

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
    EXPECT_TRUE(
        WaitForBox({told, kStaysAsItWas}, std::string("bad-model-") + GetParam().Name + ".png"))
        << told;
    EXPECT_TRUE(DismissBox());
  }
  // The splash shows, with nothing over it, and the built-in intro plays under it.
  ASSERT_NO_FATAL_FAILURE(ExpectTheIntroUnderTheSplash(launched));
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
  EXPECT_TRUE(WaitForBox({told}, "model-longer-than-10-seconds.png")) << told;
  EXPECT_TRUE(DismissBox());
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s));
  Clock::time_point pressed = Clock::now();
  ClickPlay();
  ExpectModel(HeardAfter(pressed, 700ms, 30s), reference, "the long model, cut");
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

}  // namespace
