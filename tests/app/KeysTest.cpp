// The keyboard for every button: a key acts as a click on its button, with the same looks,
// latches and handlers; keys of buttons that a click could not press do nothing; Ctrl+S keeps
// the take as a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Normality.h"
#include "app/Program.h"
#include "platform/services/Messages.h"
#include "tests/app/AppFixture.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
using platform::kKeyControl;
using platform::kKeyEscape;
using platform::kKeyRepeat;
using platform::kKeyReturn;
using platform::kKeySpace;

class KeysTest : public AppTest {
 protected:
  void SetUp() override { CreateMainWindow(); }

  void Press(uintptr_t key, intptr_t flags = 0) {
    env.Windows().PressKey(key, flags);
    Dispatch();
  }

  std::vector<fs::path> FilesIn(const fs::path& folder) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(KeysTest, KeysAloneRecordStopAndPlayATakeWithTheLooksOfClicks) {
  env.Windows().KeyDown('r');
  Dispatch();
  EXPECT_TRUE(form->Recording);
  EXPECT_EQ(form->RecButton->VisualState, skin::vsDown);  // pressed while the key is down
  EXPECT_FALSE(form->PlayButton->Enabled());
  env.Windows().KeyUp('r');
  Dispatch();
  EXPECT_TRUE(form->RecButton->Down());  // latched on release, as a click latches it

  std::vector<int16_t> said = Ramp(-700, 11);
  Capture(said);
  Press(kKeySpace);  // stops whatever runs
  EXPECT_FALSE(form->Recording);
  EXPECT_FALSE(form->RecButton->Down());
  EXPECT_EQ(form->RecButton->VisualState, skin::vsUp);
  EXPECT_EQ(form->RecordedBuffers, 1);
  LevelSamples(said);

  Press(kKeySpace);  // plays
  EXPECT_TRUE(form->Playing);
  EXPECT_TRUE(form->PlayButton->Down());
  ScriptedWaveSession* out = wave.LastOut();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(0, std::memcmp(out->Queue()[0]->Data, said.data(), kBufferBytes));
  Press('s');
  EXPECT_FALSE(form->Playing);
  EXPECT_FALSE(form->PlayButton->Down());

  Press('r');
  EXPECT_TRUE(form->Recording);
  Press('r');  // as a second press on Rec
  EXPECT_FALSE(form->Recording);
  Press('r');
  Press(kKeyEscape);
  EXPECT_FALSE(form->Recording);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(KeysTest, AKeyWhoseButtonAClickCouldNotPressDoesNothing) {
  Press('r');
  ASSERT_TRUE(form->Recording);
  // Play is disabled while recording: neither Space (which stops) nor M starts a playback.
  Press('m');
  EXPECT_TRUE(form->Recording);
  EXPECT_FALSE(form->Playing);
  EXPECT_TRUE(wave.Sessions().size() == 1u);  // only the capture device was opened

  // Keys nobody uses, and keys with Alt, change nothing.
  for (uintptr_t key : {uintptr_t{'x'}, uintptr_t{'1'}, kKeyReturn}) {
    Press(key);
    EXPECT_TRUE(form->Recording) << key;
  }
  Press('s', platform::kKeyAlt);
  EXPECT_TRUE(form->Recording);

  // While the mouse holds a press on a button, a key presses nothing.
  platform::TPoint rec = form->RecButton->ClientToScreen({10, 10});
  env.Windows().MouseDown(rec.X, rec.Y);
  Dispatch();
  EXPECT_FALSE(form->Recording);  // the press stopped it
  Press(kKeySpace);
  EXPECT_FALSE(form->Playing);
  env.Windows().MouseUp(rec.X, rec.Y);
  Dispatch();
  EXPECT_FALSE(form->Recording);
}

TEST_F(KeysTest, AHeldKeyPressesOnceAndOnlyItsOwnReleaseLetsGo) {
  env.Windows().KeyDown('r');
  env.Windows().KeyDown('r', kKeyRepeat);
  env.Windows().KeyDown('r', kKeyRepeat);
  Dispatch();
  EXPECT_TRUE(form->Recording);
  EXPECT_EQ(wave.Sessions().size(), 1u);
  env.Windows().KeyDown('s');  // another key while one is held: ignored
  env.Windows().KeyUp('s');
  Dispatch();
  EXPECT_TRUE(form->Recording);
  EXPECT_TRUE(form->RecButton->Pressing());
  env.Windows().KeyUp('r');
  Dispatch();
  EXPECT_FALSE(form->RecButton->Pressing());
  EXPECT_TRUE(form->Recording);
}

TEST_F(KeysTest, CtrlSKeepsTheTakeAsHeardAsANewWaveFileEachTime) {
  TempFolder music;
  folders.Music = music.Path();
  Press('r');
  std::vector<int16_t> take = Ramp(-1200, 17);
  std::vector<int16_t> second = Ramp(40, 3);
  take.insert(take.end(), second.begin(), second.end());
  Capture(std::vector<int16_t>(take.begin(), take.begin() + kBufferSamples));
  Press('s', kKeyControl);  // nothing to keep while recording
  EXPECT_TRUE(Boxes().empty());
  Capture(second);
  Press('s');
  LevelSamples(take);

  Press('s', kKeyControl);
  Press('s', kKeyControl);
  fs::path kept = fs::path(music.Path()) / "Orlenvo";
  std::vector<fs::path> wavs = FilesIn(kept);
  ASSERT_EQ(wavs.size(), 2u);  // never over the first one, and no temporary left
  ASSERT_EQ(Boxes().size(), 2u);
  for (const fs::path& wav : wavs) {
    EXPECT_EQ(wav.extension(), ".wav");
    EXPECT_EQ(wav.filename().string().rfind("Orlenvo ", 0), 0u);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44 + take.size() * 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(0, std::memcmp(bytes.data() + 44, take.data(), take.size() * 2));
  }
  EXPECT_NE(Boxes()[0].Text, Boxes()[1].Text);
  EXPECT_EQ(Boxes()[1].Text.rfind("The take was kept as ", 0), 0u);
  EXPECT_NE(Boxes()[1].Text.find(" (2).wav"), std::string::npos);

  folders.Music.reset();
  Press('s', kKeyControl);
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes().back().Text, "The take could not be kept: the system names no music folder.");
}

class SplashKeysTest : public AppTest, public ::testing::WithParamInterface<uintptr_t> {};

TEST_P(SplashKeysTest, ClicksTheSplashButton) {
  const uintptr_t key = GetParam();
  SetArgs({"orlenvo"});
  bool pressedLook = false;
  RunSteps({[&] {
              ASSERT_NE(SplashForm, nullptr);
              env.Windows().KeyDown('x');  // not a key of the splash
              env.Windows().KeyUp('x');
              env.Windows().KeyDown(key);
            },
            [&] {
              ASSERT_NE(SplashForm, nullptr);
              EXPECT_TRUE(SplashForm->Visible());  // a click ends it on release
              pressedLook = SplashForm->CoolButton1->VisualState == skin::vsDown;
              env.Windows().KeyUp(key);
            },
            [&] {
              EXPECT_EQ(SplashForm, nullptr);
              ASSERT_NE(Form1, nullptr);
              EXPECT_TRUE(Form1->Visible());
              Click(Form1->OffButton);
            }});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(pressedLook);
  EXPECT_FALSE(StepsLeft());
}

INSTANTIATE_TEST_SUITE_P(SpaceReturnAndEscape, SplashKeysTest,
                         ::testing::Values(kKeySpace, kKeyReturn, kKeyEscape));

}  // namespace
}  // namespace app::testing
