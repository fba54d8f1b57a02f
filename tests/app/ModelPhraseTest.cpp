// A model phrase from a sound file: by argument and by drop, under the splash, as the take's
// first content, on M after a take, and the files that cannot be one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Normality.h"
#include "app/Program.h"
#include "tests/app/AppFixture.h"

namespace app::testing {
namespace {

using platform::SoundFileError;

// Speech-like samples: a ramp with a peak of `peak` magnitude.
std::vector<int16_t> Phrase(int count, int16_t peak) {
  // The values repeat every 200 samples, from -peak up to 99 hundredths of peak: with 4000 the
  // ramp starts at -4000, climbs by 40 a sample, passes 0 at index 100 and ends at 3960. A
  // negative peak turns the ramp round, so it starts at its highest value and falls.
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<size_t>(i)] = static_cast<int16_t>((i % 200 - 100) * peak / 100);
  }
  return samples;
}

// What the program makes of `samples`: levelled by the take's rule, then silence to whole
// buffers.
std::vector<int16_t> AsModel(std::vector<int16_t> samples) {
  // Rounds up to whole buffers: the 10000 samples of the first test become 3 buffers. A count that
  // is already whole gains nothing.
  size_t buffers = (samples.size() + kBufferSamples - 1) / kBufferSamples;
  samples.resize(buffers * kBufferSamples, 0);
  // Levelling comes after the padding, so LevelSamples is handed whole buffers, silence included.
  LevelSamples(samples);
  return samples;
}

// Copies the bytes the session has played, two to a sample, so the result does not change with
// what the session does later.
std::vector<int16_t> PlayedSamples(const ScriptedWaveSession* out) {
  const auto* first = reinterpret_cast<const int16_t*>(out->Played().data());
  return {first, first + out->Played().size() / 2};
}

bool TakeStartsWith(std::span<const int16_t> take, const std::vector<int16_t>& samples) {
  // The size is compared first because std::equal reads as many samples of the take as the phrase
  // has, and would run past the end of a shorter take. What follows the phrase in the take is not
  // looked at.
  return take.size() >= samples.size() && std::equal(samples.begin(), samples.end(), take.begin());
}

// The sound of a file comes from soundFiles, set per path, and what was played is read back from
// the scripted wave session, so samples can be compared exactly. The helpers work on `form`:
// CreateMainWindow makes it ready, while a test that goes through RunProgram has to take it from
// Form1 once the main window exists.
class ModelPhraseTest : public AppTest {
 protected:
  // Plays whatever AudioOut1 plays to its end, tick by tick.
  std::vector<int16_t> PlayToTheEnd() {
    // The session is fetched once, before the loop, so the samples returned are those of the
    // playback that was under way at the call.
    ScriptedWaveSession* out = wave.LastOut();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
      return {};
    }
    // The limit makes a playback that never ends fail the check below instead of hanging the test.
    // 80 turns leave room for the longest model here, 54 buffers.
    for (int i = 0; i < 80 && form->Playing; ++i) {
      PlayOne();
      Tick();
    }
    EXPECT_FALSE(form->Playing);
    return PlayedSamples(out);
  }

  // Files dropped at a client point of `window`, read (off the GUI thread) and handled.
  void Drop(platform::TForm* window, const std::vector<std::string>& paths) {
    platform::TPoint at = window->ClientToScreen({80, 80});
    env.Windows().DropFiles(at.X, at.Y, paths);
    Dispatch();
    // While the splash is up there may be no Form1 yet; the main form, which has the loader, is
    // then reached as the splash's owner.
    TForm1* main = Form1 != nullptr ? Form1 : dynamic_cast<TForm1*>(SplashForm->Owner());
    ASSERT_NE(main, nullptr);
    // The read may have ended and been handed back already; if not, its result waits in the
    // loop once it has.
    main->DroppedModelLoader().FinishRead();
    // FinishRead only sees the read through; the box or the playback that follows from it comes
    // when the loop handles the result.
    Dispatch();
    EXPECT_FALSE(main->DroppedModelLoader().Busy());
  }

  // Needs `form`. The first click starts the recording and the second ends it; the two ramps
  // differ, so buffers swapped or repeated would show in a comparison.
  void RecordTwoBuffers() {
    Click(form->RecButton);
    Capture(Ramp(-900, 13));
    Capture(Ramp(300, 5));
    Click(form->RecButton);
    ASSERT_EQ(form->RecordedBuffers, 2);
  }

  TempFolder files;
};

TEST_F(ModelPhraseTest, AFileGivenByArgumentPlaysWholeUnderTheSplashAndIsTheTake) {
  std::string path = files.Made("phrase.flac");
  std::vector<int16_t> phrase = Phrase(10000, 4000);  // 2 buffers and a part
  soundFiles.SetSound(path, phrase);
  SetArgs({"orlenvo", "no-such-file", path});
  ScriptedWaveSession* out = nullptr;
  // The steps run inside RunProgram, one after the other: hear the splash out, close it, then
  // switch the main window off, without which RunProgram would not return. `out` lives outside
  // them because it is compared after the program has ended.
  RunSteps({[&] {
              ASSERT_NE(SplashForm, nullptr);
              out = wave.LastOut();
              ASSERT_NE(out, nullptr);
              // Each finished buffer is dispatched before the next is asked for, so the program
              // can react to it. The loop ends when the session has no buffer left to complete.
              while (out->CompleteNext()) {
                Dispatch();
              }
            },
            [&] { Click(SplashForm->CoolButton1); },
            [&] {
              form = Form1;
              Click(form->OffButton);
            }});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(soundFiles.Reads(), std::vector<std::string>{path});  // the other names no file
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NE(out, nullptr);
  // All three buffers of it, the last one's silence included, and nothing more.
  EXPECT_EQ(PlayedSamples(out), AsModel(phrase));
}

TEST_F(ModelPhraseTest, PlayBeforeAnyRecordingPlaysTheModelAndMPlaysItAfterATake) {
  std::string path = files.Made("phrase.wav");
  // Five samples short of three buffers: the model expected ends in five samples of silence, and
  // RecordedBuffers counts the part buffer as a whole one.
  std::vector<int16_t> model = AsModel(Phrase(3 * kBufferSamples - 5, -2500));
  soundFiles.SetSound(path, Phrase(3 * kBufferSamples - 5, -2500));
  SetArgs({"orlenvo", "Rirav", path});
  CreateMainWindow();
  EXPECT_EQ(form->RecordedBuffers, 3);
  EXPECT_TRUE(TakeStartsWith(Take(), model));
  EXPECT_EQ(Take()[model.size()], 0);  // the intro is gone from the take

  Click(form->PlayButton);
  EXPECT_EQ(PlayToTheEnd(), model);

  RecordTwoBuffers();
  // Copied before M is pressed, so that the comparison further down would show it if playing the
  // model wrote over the take.
  std::vector<int16_t> take(Take().begin(), Take().begin() + 2 * kBufferSamples);
  env.Windows().KeyDown('m');
  Dispatch();
  // The press alone starts the model; the release below must neither stop it nor start it again.
  EXPECT_TRUE(form->Playing);
  EXPECT_EQ(form->PlayButton->VisualState, skin::vsDown);
  env.Windows().KeyUp('m');
  Dispatch();
  EXPECT_TRUE(form->PlayButton->Down());  // latched while it plays, as after a click
  EXPECT_EQ(PlayToTheEnd(), model);
  EXPECT_FALSE(form->PlayButton->Down());
  // The take is untouched, and Play plays it again.
  EXPECT_TRUE(TakeStartsWith(Take(), take));
  Click(form->PlayButton);
  std::vector<int16_t> played = PlayToTheEnd();
  EXPECT_EQ(std::vector<int16_t>(played.begin(), played.end()), take);
}

TEST_F(ModelPhraseTest, WithTheBuiltInIntroMPlaysItsFirstBuffersAfterATake) {
  CreateMainWindow();
  // The intro has to be copied now, since the recording that follows overwrites the start of the
  // take. 23 is the number of buffers the intro counts as recorded.
  std::vector<int16_t> intro(Take().begin(), Take().begin() + 23 * kBufferSamples);
  RecordTwoBuffers();
  env.Windows().PressKey('m');
  Dispatch();
  EXPECT_EQ(PlayToTheEnd(), intro);
}

TEST_F(ModelPhraseTest, AFileThatCannotBeTheModelIsToldAndTheModelStaysAsItWas) {
  // `samples` matters only where `error` is None, a file that reads well and is refused for its
  // sound. `detail` is the decoder's own text, expected in brackets after the reason in `told`, as
  // for notes.txt.
  struct Case {
    const char* name;
    SoundFileError error;
    const char* detail;
    std::vector<int16_t> samples;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"gone.wav", SoundFileError::Missing, "", {}, "the file does not exist"},
      {"locked.wav", SoundFileError::Unreadable, "", {}, "the file cannot be read"},
      {"notes.txt",
       SoundFileError::NotSound,
       "File contains data in an unknown format",
       {},
       "it is not a sound file (File contains data in an unknown format)"},
      {"broken.flac", SoundFileError::Damaged, "", {}, "its sound is damaged"},
      {"empty.wav", SoundFileError::Empty, "", {}, "it holds no sound"},
      {"hush.wav", SoundFileError::None, "", std::vector<int16_t>(5000, 15), "it is silent"},
  };
  CreateMainWindow();
  std::vector<int16_t> intro(Take().begin(), Take().end());
  for (const Case& c : cases) {
    std::string path = files.File(c.name);
    if (c.error == SoundFileError::None) {
      soundFiles.SetSound(path, c.samples);
    } else {
      soundFiles.SetError(path, c.error, c.detail);
    }
    // Boxes pile up from case to case, so each one is checked for exactly one more than before.
    size_t boxes = Boxes().size();
    Drop(form, {path});
    ASSERT_EQ(Boxes().size(), boxes + 1) << c.name;
    EXPECT_EQ(Boxes().back().Text, "\"" + path + "\" cannot be the model phrase: " + c.told +
                                       ".\rThe model phrase stays as it was.")
        << c.name;
    EXPECT_FALSE(form->Playing) << c.name;
    EXPECT_EQ(std::vector<int16_t>(Take().begin(), Take().end()), intro) << c.name;
    EXPECT_EQ(form->RecordedBuffers, 23) << c.name;
  }
}

TEST_F(ModelPhraseTest, AModelLongerThanTenSecondsIsCutToThemAndSaidOnce) {
  std::string path = files.Made("lecture.mp3");
  // 400000 samples are about 18 seconds at 22050 a second; the first 220500 of them are kept.
  soundFiles.SetSound(path, Phrase(400000, 6000));
  SetArgs({"orlenvo", "Rirav", path});
  CreateMainWindow();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().front().Text,
            "\"" + path + "\" is longer than 10 seconds: only its first 10 seconds are used.");
  EXPECT_EQ(form->RecordedBuffers, 54);  // 220500 samples, in whole buffers
  // Phrase depends only on the index, so a phrase of 220500 samples equals the start of the one
  // with 400000. It is levelled after the cut, as the part left out must have no say in the level.
  std::vector<int16_t> model = AsModel(Phrase(220500, 6000));
  EXPECT_TRUE(TakeStartsWith(Take(), model));
  Click(form->PlayButton);
  EXPECT_EQ(PlayToTheEnd().size(), 54u * kBufferSamples);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ModelPhraseTest, AShorterModelDroppedBeforeAnyRecordingLeavesNothingOfTheLongerInTheTake) {
  std::string longer = files.Made("longer.wav");
  std::string shorter = files.Made("shorter.wav");
  soundFiles.SetSound(longer, Phrase(400000, 6000));
  // One sample more than a buffer makes a model of two buffers, against the 54 of the longer one.
  soundFiles.SetSound(shorter, Phrase(kBufferSamples + 1, 12000));
  SetArgs({"orlenvo", "Rirav", longer});
  CreateMainWindow();
  Drop(form, {shorter});
  std::vector<int16_t> model = AsModel(Phrase(kBufferSamples + 1, 12000));
  // No click is needed before this: the drop has started the playback itself.
  EXPECT_EQ(PlayToTheEnd(), model);
  ASSERT_TRUE(TakeStartsWith(Take(), model));
  EXPECT_TRUE(std::all_of(Take().begin() + static_cast<std::ptrdiff_t>(model.size()), Take().end(),
                          [](int16_t s) { return s == 0; }));
}

TEST_F(ModelPhraseTest, AFileDroppedOnTheMainWindowBecomesTheModelAndPlaysAtOnce) {
  CreateMainWindow();
  RecordTwoBuffers();
  std::vector<int16_t> take(Take().begin(), Take().end());
  Click(form->PlayButton);  // the take plays; the drop replaces it by the new model
  ASSERT_TRUE(form->Playing);

  std::string path = files.Made("dropped.ogg");
  std::vector<int16_t> model = AsModel(Phrase(kBufferSamples + 1, 12000));
  soundFiles.SetSound(path, Phrase(kBufferSamples + 1, 12000));
  Drop(form, {path, files.Made("second.ogg")});
  EXPECT_EQ(soundFiles.Reads(), std::vector<std::string>{path});  // the first file of a drop
  EXPECT_TRUE(form->Playing);
  EXPECT_TRUE(form->PlayButton->Down());
  ScriptedWaveSession* out = wave.LastOut();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->Queue().size(), 4u);
  // The head of the queue is already the model's first buffer, so nothing of the interrupted take
  // is left to sound before it.
  EXPECT_EQ(0, std::memcmp(out->Queue()[0]->Data, model.data(), kBufferBytes));
  EXPECT_EQ(PlayToTheEnd(), model);
  EXPECT_EQ(std::vector<int16_t>(Take().begin(), Take().end()), take);  // a take stays a take
}

TEST_F(ModelPhraseTest, OfFilesDroppedWhileOneIsReadOnlyTheLastBecomesTheModel) {
  CreateMainWindow();
  std::string first = files.Made("first.wav");
  std::string second = files.Made("second.wav");
  soundFiles.SetSound(first, Phrase(kBufferSamples, 9000));
  // The opposite sign keeps the two models apart even if levelling brings them to the same
  // loudness: unlevelled, the first starts at -9000 and this one at 7000.
  soundFiles.SetSound(second, Phrase(kBufferSamples, -7000));
  platform::TPoint at = form->ClientToScreen({80, 80});
  env.Windows().DropFiles(at.X, at.Y, {first});
  Dispatch();
  // Dropped before anything has called FinishRead for the first file, so the loader must take a
  // second file on top of a read whose result is not yet handled.
  env.Windows().DropFiles(at.X, at.Y, {second});
  Dispatch();
  // One round ends the first read and another the second. The limit of three keeps a loader that
  // stays busy from looping for ever; the check after the loop then fails.
  for (int i = 0; i < 3 && form->DroppedModelLoader().Busy(); ++i) {
    form->DroppedModelLoader().FinishRead();
    Dispatch();
  }
  EXPECT_FALSE(form->DroppedModelLoader().Busy());
  EXPECT_EQ(soundFiles.Reads(), (std::vector<std::string>{first, second}));
  ASSERT_TRUE(form->Playing);
  std::vector<int16_t> model = AsModel(Phrase(kBufferSamples, -7000));
  EXPECT_EQ(PlayToTheEnd(), model);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ModelPhraseTest, AFileDroppedOnTheSplashReplacesTheIntroThatPlaysThere) {
  SetArgs({"orlenvo"});
  std::string path = files.Made("dropped.aiff");
  std::vector<int16_t> model = AsModel(Phrase(2 * kBufferSamples, 3000));
  soundFiles.SetSound(path, Phrase(2 * kBufferSamples, 3000));
  ScriptedWaveSession* intro = nullptr;
  ScriptedWaveSession* replaced = nullptr;
  RunSteps({[&] {
              intro = wave.LastOut();
              ASSERT_NE(intro, nullptr);
              // One buffer of the intro is played out first, so the drop meets an intro that is
              // truly under way.
              ASSERT_TRUE(intro->CompleteNext());
              Dispatch();
              Drop(SplashForm, {path});
            },
            [&] {
              // The drop must close the intro's session and open another, so the samples compared
              // at the end hold nothing of the intro.
              EXPECT_FALSE(intro->IsOpen());
              replaced = wave.LastOut();
              ASSERT_NE(replaced, intro);
              while (replaced->CompleteNext()) {
                Dispatch();
              }
            },
            [&] { Click(SplashForm->CoolButton1); },
            [&] {
              form = Form1;
              // Nothing has been recorded, so the dropped model must also have taken the intro's
              // place in the take by the time the main window is there.
              EXPECT_TRUE(TakeStartsWith(Take(), model));
              EXPECT_EQ(form->RecordedBuffers, 2);
              Click(form->OffButton);
            }});
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(PlayedSamples(replaced), model);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace app::testing
