// The model phrase, the keys and the kept take of the Windows program under Wine, as a user
// meets them (see ModelEndToEndFixture.h): orlenvo.exe (ORLENVO_WINDOWS_PROGRAM) in a Wine
// prefix of the run's own whose home is a temporary folder (Wine links the user's Music folder
// there); files are dropped through Wine's own XDND support.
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

#include "tests/app/ModelEndToEndFixture.h"
#include "tests/app/ModelSounds.h"
#include "tests/support/Command.h"

namespace {

using namespace e2e;

using WineModelEndToEndTest = ModelEndToEndOn<kWine>;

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
  SaveShot("keys-recorded.png");
  int buffers = MatchLevelledFeed(PlayTakeBySpace(), feed, target.PlaybackSettles);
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
  ASSERT_NO_FATAL_FAILURE(Drop(face.X, face.Y, file));
  EXPECT_TRUE(WaitFor([&] { return !PlayUp(); }, 10s)) << "Play does not go down";
  SaveShot("dropped-on-main.png");
  std::vector<int16_t> since = HeardSince(dropped);
  const size_t lead = LeadingSilence(since);
  std::printf("under Wine dropped on the main window: sound %.3f s after the drop\n",
              static_cast<double>(lead) / kRate);
  EXPECT_LT(lead, static_cast<size_t>(kRate)) << "it does not play at once";
  ExpectModel(Sounding(since), reference, "under Wine the model dropped on the main window");
  EXPECT_TRUE(WaitFor([&] { return PlayUp(); }, 10s)) << "Play stays down after the model";
  Quit();
}

// ---- The kept take: KeptTakeEndToEndTest.cpp ----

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
  EXPECT_TRUE(WaitForBox({told, kStaysAsItWas}, "aiff-refused.png", 90s)) << told;
  EXPECT_TRUE(DismissBox());

  // The splash shows, and the built-in intro plays under it.
  ASSERT_NO_FATAL_FAILURE(ExpectTheIntroUnderTheSplash(launched));
  KeyOnSplash("Return");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  Quit();
}

}  // namespace
