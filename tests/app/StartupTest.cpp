// The program block and start-up: the order of its steps with and without "Rirav", the intro
// under the splash, a failing device, a damaged intro, and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "assets/LZRW1KH.h"
#include "platform/services/PageRelease.h"
#include "platform/services/ServicesScope.h"
#include "tests/app/AppFixture.h"
#include "tests/support/InstalledServices.h"

namespace app::testing {
namespace {

using platform::Application;
using platform::Screen;
namespace waveerr = platform::waveerr;
using test_support::InstalledServices;
using test_support::NowInstalled;
using test_support::ServicesWitness;

// The decoded built-in intro.
std::vector<int16_t> DecodedIntro() {
  // Sized for the whole intro area, since the decoded length is known only after decoding.
  std::vector<int16_t> samples(kIntroAreaSamples);
  assets::TDecodeResult result = assets::DecompressBlock(
      assets::IntroBlock().data(), reinterpret_cast<uint8_t*>(samples.data()),
      static_cast<uint32_t>(assets::IntroBlock().size()), assets::IntroRoomBytes);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with a
  // result does not allow.
  EXPECT_TRUE(result.Complete());
  // Count is in bytes and a sample takes two. The cut removes the unused zeros, so size() is the
  // true length of the intro.
  samples.resize(result.Count / 2);
  return samples;
}

// After the 16-colour icon, the icon set holds every built-in drawing at its size, read where
// it is built in.
void ExpectIconDrawingsInPlace(const platform::IconSet& icons) {
  ASSERT_EQ(icons.size(), 1 + assets::IconDrawings().size());
  for (size_t i = 0; i < assets::IconDrawings().size(); ++i) {
    const assets::IconDrawing& drawing = assets::IconDrawings()[i];
    EXPECT_EQ(icons[i + 1].Width, drawing.Size);
    EXPECT_EQ(icons[i + 1].Pixels().data(), drawing.Rgba.data()) << drawing.Size;
    EXPECT_EQ(icons[i + 1].Pixels().size(), drawing.Rgba.size()) << drawing.Size;
  }
}

class StartupTest : public AppTest {
 protected:
  // Screen points of the splash's button and the main window's Off button.
  void ClickSplashButton() {
    // A failed ASSERT leaves just this helper: no click is made, and the calling step goes on.
    ASSERT_NE(SplashForm, nullptr);
    Click(SplashForm->CoolButton1);
  }
  void ClickOff() {
    ASSERT_NE(Form1, nullptr);
    Click(Form1->OffButton);
  }
};

TEST_F(StartupTest, WithRiravTheMainWindowComesAtOnceWithTheIntroInTheTake) {
  std::vector<int16_t> intro = DecodedIntro();
  int status = -1;
  RunSteps({[&] {
    form = Form1;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(Application->Title(), "Orlenvo");
    ASSERT_FALSE(env.Window(*form)->Icons.empty());
    EXPECT_EQ(env.Window(*form)->Icons.front().Width, 32);
    // The drawings at the other sizes are read where they are built in, not copied: a size the
    // system never shows is never read.
    ExpectIconDrawingsInPlace(env.Window(*form)->Icons);
    EXPECT_TRUE(wave.Sessions().empty());  // no intro
    EXPECT_EQ(SplashForm, nullptr);
    ASSERT_NE(Form2, nullptr);  // the hidden splash instance
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(form->Left(), 1024 - 166);
    EXPECT_EQ(form->Top(), 768 - 196);
    EXPECT_EQ(form->IntroSamples, static_cast<int32_t>(intro.size()));
    EXPECT_TRUE(std::equal(intro.begin(), intro.end(), form->TakeBuffer));
    EXPECT_EQ(form->TakeBuffer[intro.size()], 0);
    EXPECT_EQ(form->RecordedBuffers, 23);
    EXPECT_FALSE(form->Recording || form->Playing || form->FeedStopped);
    ClickOff();
  }});
  status = RunProgram();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(form->TakeBuffer, nullptr);  // released by the close
}

// The intro area and block are read once, at start-up: their memory goes back to the system
// once the intro is in the take. The icon drawings and the pictures go back once the main
// window shows, with the intro's block again (its pages the main picture's read may bring back).
std::vector<std::pair<const void*, size_t>> released;
void RecordRelease(const void* pages, size_t size) {
  released.emplace_back(pages, size);
}
// The free heap goes back once everything start-up let go of is free: the main window shows
// and the hidden splash has dropped its button image.
struct HeapRelease {
  bool mainShown = false;
  bool splashImageGone = false;
  size_t pagesReleasedBefore = 0;
};
std::vector<HeapRelease> heapReleases;
void RecordHeapRelease() {
  heapReleases.push_back(
      {.mainShown = Form1 != nullptr && Form1->Visible(),
       .splashImageGone =
           Form2 != nullptr && Form2->CoolButton1->ButtonGlyph().SharedList() == nullptr,
       .pagesReleasedBefore = released.size()});
}

TEST_F(StartupTest, TheIntroAndTheIconDrawingsAreGivenBackOnceUsed) {
  constexpr size_t kPage = 4096;
  released.clear();
  heapReleases.clear();
  std::optional<platform::ServicesScope> releaser(
      platform::Services{.Releaser = &RecordRelease,
                         .PageSize = kPage,
                         .RereadsBuiltIn = true,
                         .FreeHeap = &RecordHeapRelease});
  std::vector<int16_t> intro = DecodedIntro();
  RunSteps({[&] {
    form = Form1;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(std::equal(intro.begin(), intro.end(), form->TakeBuffer));
    EXPECT_GT(released.size(), 2u);  // the icon drawings went when the window showed
    // The free heap went at the show too, after the pages and the splash's image.
    ASSERT_EQ(heapReleases.size(), 1u);
    EXPECT_TRUE(heapReleases[0].mainShown);
    EXPECT_TRUE(heapReleases[0].splashImageGone);
    EXPECT_EQ(heapReleases[0].pagesReleasedBefore, released.size());
    // Set again after the release (as at a change of scale), every size is still the built-in
    // drawing, whole: read-only pages that went come back from the program's file.
    Application->SetIcon(platform::IconSet(Application->Icon()));
    ExpectIconDrawingsInPlace(env.Window(*form)->Icons);
    // The hidden splash keeps no button image it has never drawn; shown, it builds it to paint.
    skin::TButtonGlyph& splashGlyph = Form2->CoolButton1->ButtonGlyph();
    EXPECT_EQ(splashGlyph.SharedList(), nullptr);
    Form2->Show();
    EXPECT_NE(splashGlyph.StateIndex(skin::vsUp), -1);
    Form2->Hide();
    ClickOff();
  }});
  RunProgram();
  releaser.reset();
  EXPECT_EQ(heapReleases.size(), 1u);  // once in the run
  auto within = [](const std::pair<const void*, size_t>& pages, const void* data, size_t size) {
    auto first = reinterpret_cast<uintptr_t>(pages.first);
    auto start = reinterpret_cast<uintptr_t>(data);
    return first >= start && first + pages.second <= start + size &&
           pages.second + 2 * kPage > size;  // every whole page inside
  };
  // The intro area once and its block twice (into the take, then at the show); the icon
  // drawings and the pictures of two pages or more once each (a smaller one may hold no whole
  // page); besides, only the pages these parts share where one ends and the next begins.
  auto count = [&](const void* data, size_t size) {
    return std::count_if(released.begin(), released.end(),
                         [&](const auto& pages) { return within(pages, data, size); });
  };
  EXPECT_EQ(count(IntroArea, sizeof IntroArea), 1);
  EXPECT_EQ(count(assets::IntroBlock().data(), assets::IntroBlock().size()), 2);
  std::vector<std::span<const uint8_t>> builtIn;
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    builtIn.push_back(drawing.Rgba);
  }
  for (std::span<const uint8_t> picture : BuiltInPictures()) {
    builtIn.push_back(picture);
  }
  size_t given = 0;
  for (std::span<const uint8_t> bytes : builtIn) {
    const auto once = count(bytes.data(), bytes.size());
    if (bytes.size() >= 2 * kPage) {
      EXPECT_EQ(once, 1) << bytes.size();
    } else {
      EXPECT_LE(once, 1) << bytes.size();
    }
    given += static_cast<size_t>(once);
  }
  std::vector<std::span<const uint8_t>> laidOut = builtIn;
  laidOut.push_back(assets::IntroBlock());
  std::ranges::sort(laidOut, {}, [](std::span<const uint8_t> part) { return part.data(); });
  auto partsOn = [&](uintptr_t page) {
    return std::ranges::count_if(laidOut, [page](std::span<const uint8_t> part) {
      auto start = reinterpret_cast<uintptr_t>(part.data());
      return page < start + part.size() && page + kPage > start;
    });
  };
  auto own = [&](const std::pair<const void*, size_t>& pages) {
    return within(pages, IntroArea, sizeof IntroArea) ||
           within(pages, assets::IntroBlock().data(), assets::IntroBlock().size()) ||
           std::ranges::any_of(builtIn, [&](std::span<const uint8_t> part) {
             return within(pages, part.data(), part.size());
           });
  };
  size_t shared = 0;
  for (const auto& pages : released) {
    if (own(pages)) {
      continue;
    }
    ++shared;
    // Every page of it holds bytes of a drawing or picture.
    auto first = reinterpret_cast<uintptr_t>(pages.first);
    for (uintptr_t page = first; page < first + pages.second; page += kPage) {
      EXPECT_GE(partsOn(page), 1) << "a page of other data went at " << page;
    }
  }
  EXPECT_EQ(released.size(), 3 + given + shared);
  // Where two of two pages or more meet on a page, that page went.
  auto went = [&](uintptr_t page) {
    return std::ranges::any_of(released, [page](const auto& pages) {
      auto first = reinterpret_cast<uintptr_t>(pages.first);
      return page >= first && page < first + pages.second;
    });
  };
  for (size_t i = 0; i + 1 < laidOut.size(); ++i) {
    auto end = reinterpret_cast<uintptr_t>(laidOut[i].data()) + laidOut[i].size();
    auto next = reinterpret_cast<uintptr_t>(laidOut[i + 1].data());
    if (laidOut[i].size() >= 2 * kPage && laidOut[i + 1].size() >= 2 * kPage && next >= end &&
        next - end < kPage) {
      for (uintptr_t page = (end - 1) & ~(kPage - 1); page <= next; page += kPage) {
        EXPECT_TRUE(went(page)) << "the page shared at " << page << " stayed";
      }
    }
  }
}

TEST_F(StartupTest, WithoutRiravTheIntroPlaysUnderTheSplashUntilItsButtonIsClicked) {
  SetArgs({"orlenvo"});
  std::vector<int16_t> intro = DecodedIntro();
  ScriptedWaveSession* out = nullptr;
  RunSteps({[&] {
              // Inside the splash's modal loop, during the main window's creation.
              EXPECT_EQ(Form1, nullptr);
              ASSERT_NE(SplashForm, nullptr);
              EXPECT_TRUE(SplashForm->Visible());
              EXPECT_TRUE(SplashForm->Modal());
              EXPECT_EQ(Screen->Cursor(), platform::crHourGlass);
              ASSERT_EQ(wave.Sessions().size(), 1u);
              out = wave.LastOut();
              EXPECT_FALSE(out->IsPaused());
              // Paused before the first buffer was written, released after the fourth.
              std::vector<std::string> calls = wave.CallNames();
              // Position of the first call with this name, or calls.size() if there is none. A
              // missing pause thus fails the comparison with the first write.
              auto at = [&](const std::string& name) {
                return std::find(calls.begin(), calls.end(), name) - calls.begin();
              };
              EXPECT_LT(at("out.pause"), at("out.write"));
              EXPECT_EQ(std::count(calls.begin(), calls.end(), "out.write"), 4);
              EXPECT_GT(at("out.restart"), static_cast<long>(calls.size()) - 2);
              // The whole intro up to its last full buffer, then nothing more.
              while (out->CompleteNext()) {
                Dispatch();
              }
            },
            [&] {
              EXPECT_FALSE(out->IsOpen());
              EXPECT_TRUE(SplashForm->Visible());  // stays up, silent
              ClickSplashButton();
            },
            [&] {
              form = Form1;
              ASSERT_NE(form, nullptr);
              EXPECT_TRUE(form->Visible());
              EXPECT_EQ(SplashForm, nullptr);
              EXPECT_EQ(Screen->Cursor(), platform::crDefault);
              EXPECT_FALSE(Form2->Visible());
              ClickOff();
            }});
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_NE(out, nullptr);
  // Played() holds bytes, viewed here as 16-bit samples. The session is read after the program has
  // ended, so the scripted driver has to keep closed sessions.
  std::span<const int16_t> played(reinterpret_cast<const int16_t*>(out->Played().data()),
                                  out->Played().size() / 2);
  // Must hold before the comparison, which runs over the played length. What the intro holds
  // beyond its 23rd full buffer is not played.
  ASSERT_EQ(played.size(), 23u * kBufferSamples);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), intro.begin()));
  // Checks inside a step that was not reached would be skipped without notice; this shows that all
  // three steps ran.
  EXPECT_FALSE(StepsLeft());
}

TEST_F(StartupTest, TicksWhileTheSplashShowsDoNothing) {
  SetArgs({"orlenvo"});
  int ticks = 0;
  RunSteps({[&] {
              ASSERT_NE(SplashForm, nullptr);
              // Form1 is still null while the main window is being created, so the window is
              // reached as the owner of the splash.
              auto* main = static_cast<TForm1*>(SplashForm->Owner());
              platform::TNotifyEvent tick = main->Timer1->OnTimer;
              // Counts the tick and passes it on to the real handler. That handler is captured by
              // value because the local copy dies with this step while the timer runs on; the
              // counter lives in the test body and can be captured by reference.
              main->Timer1->OnTimer = [&ticks, tick](platform::TObject* sender) {
                ++ticks;
                tick(sender);
              };
              ScriptedWaveSession* intro = wave.LastOut();
              // Exactly one buffer is completed, which is why the played size below is
              // kBufferBytes.
              ASSERT_TRUE(intro->CompleteNext());  // the intro plays on meanwhile
              for (int i = 0; i < 20; ++i) {
                Tick();
                EXPECT_FALSE(main->Recording || main->Playing);
              }
              // Without at least one tick the unchanged trace and the closed streams would prove
              // nothing.
              EXPECT_GE(ticks, 1);
              EXPECT_EQ(main->TraceElapsed, 0.0);
              EXPECT_EQ(main->TraceNext, 0.0);
              EXPECT_FALSE(main->AudioIn1->Streaming() || main->AudioOut1->Streaming());
              EXPECT_TRUE(main->AudioOut2->Streaming());
              EXPECT_EQ(wave.Sessions().size(), 1u);  // no other device opened
              EXPECT_EQ(intro->Played().size(), static_cast<size_t>(kBufferBytes));
              EXPECT_TRUE(Boxes().empty());
              EXPECT_TRUE(SplashForm->Visible());
              ClickSplashButton();
            },
            [&] { ClickOff(); }});
  EXPECT_EQ(RunProgram(), 0);
}

// However the splash's modal display ends, the cursor comes back and the splash goes; an
// exception then goes on to the caller.
TEST_F(StartupTest, LeavingTheSplashByAnExceptionRestoresTheCursorAndFreesTheSplash) {
  SetArgs({"orlenvo"});
  struct Interrupted {};
  // A cursor other than the default, so that the check below tells restoring the previous one from
  // resetting to crDefault.
  Screen->SetCursor(platform::crHandPoint);
  RunSteps({[&] {
    ASSERT_NE(SplashForm, nullptr);
    EXPECT_EQ(Screen->Cursor(), platform::crHourGlass);
    // The splash and the main window, which is already counted although Form1 is not set yet.
    EXPECT_EQ(Screen->FormCount(), 2);
    throw Interrupted{};
  }});
  // Calls CreateForm directly instead of RunProgram, so the exception thrown in the modal loop can
  // be caught here. Its type is local to this test and cannot be confused with another failure.
  EXPECT_THROW(Application->CreateForm(Form1), Interrupted);
  EXPECT_EQ(Screen->Cursor(), platform::crHandPoint);
  EXPECT_EQ(SplashForm, nullptr);
  EXPECT_EQ(Screen->FormCount(), 0);  // the main window went with the exception, too
  ASSERT_EQ(wave.Sessions().size(), 1u);
  EXPECT_FALSE(wave.LastOut()->IsOpen());
  // Screen is shared by the tests, so the cursor set above is taken back.
  Screen->SetCursor(platform::crDefault);
}

TEST_F(StartupTest, ClosingTheSplashEarlyStopsTheIntroAtOnce) {
  SetArgs({"orlenvo"});
  ScriptedWaveSession* out = nullptr;
  RunSteps({[&] {
              out = wave.LastOut();
              ASSERT_NE(out, nullptr);
              for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(out->CompleteNext());
                Dispatch();
              }
              ClickSplashButton();
            },
            [&] {
              EXPECT_FALSE(out->IsOpen());
              EXPECT_FALSE(Form1->AudioOut2->Streaming());
              // Just the five completed buffers count as played; those still waiting when the
              // splash was closed are dropped.
              EXPECT_EQ(out->Played().size(), 5u * kBufferBytes);
              ClickOff();
            }});
  EXPECT_EQ(RunProgram(), 0);
}

TEST_F(StartupTest, ANoDeviceMessageComesFirstThenTheSplashIsShownSilent) {
  SetArgs({"orlenvo"});
  wave.Detail = " (no server)";
  wave.FailOut(platform::headless::WaveCall::Open, waveerr::NoDevice);
  // Keeps the message box up until a step dismisses it, so the first step can look at the state
  // behind it.
  env.SetAutoDismissMessageBoxes(false);
  RunSteps({[&] {
              ASSERT_TRUE(env.MessageBoxShown());
              EXPECT_EQ(SplashForm, nullptr);  // not yet
              env.DismissMessageBox();
            },
            [&] {
              ASSERT_NE(SplashForm, nullptr);
              EXPECT_TRUE(SplashForm->Visible());
              EXPECT_EQ(Screen->Cursor(), platform::crHourGlass);
              ClickSplashButton();
            },
            [&] { ClickOff(); }});
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string& text = Boxes()[0].Text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Audio Out failed because: \r", 0), 0u);
  EXPECT_NE(text.find("(no server)"), std::string::npos);
  EXPECT_EQ(Boxes()[0].Title, "Orlenvo");
}

// Adds the argument list as a parameter to the start-up fixture, keeping its click helpers.
class FirstArgumentTest : public StartupTest,
                          public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FirstArgumentTest, OnlyRiravAsTheFirstArgumentSkipsTheSplash) {
  SetArgs(GetParam());
  // Element 0 is the program's name and element 1 the first argument; the size check keeps a bare
  // "orlenvo" from being read past its end. For "orlenvo", "x", "Rirav" element 1 is "x", so the
  // splash is expected.
  bool skip = GetParam().size() > 1 && GetParam()[1] == "Rirav";
  bool splashShown = false;
  // With a splash, the first step closes it and the second closes the main window. Without one,
  // the first step already ends the program and the second is not needed.
  RunSteps({[&] {
              splashShown = SplashForm != nullptr;
              if (splashShown) {
                ClickSplashButton();
              } else {
                ClickOff();
              }
            },
            [&] { ClickOff(); }});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(splashShown, !skip);
  EXPECT_EQ(wave.Sessions().empty(), skip);
}

INSTANTIATE_TEST_SUITE_P(Arguments, FirstArgumentTest,
                         ::testing::Values(std::vector<std::string>{"orlenvo", "Rirav"},
                                           std::vector<std::string>{"orlenvo", "Rirav", "x"},
                                           std::vector<std::string>{"orlenvo"},
                                           std::vector<std::string>{"orlenvo", "rirav"},
                                           std::vector<std::string>{"orlenvo", "RIRAV"},
                                           std::vector<std::string>{"orlenvo", "Riravx"},
                                           std::vector<std::string>{"orlenvo", " Rirav"},
                                           std::vector<std::string>{"orlenvo", "x", "Rirav"}));

TEST_F(StartupTest, ADamagedIntroIsAStartUpFaultShownToTheUser) {
  // A compressed block that ends inside its first control word.
  const std::vector<uint8_t> cut = {0x40, 0x00};
  SetIntroBlock(cut);
  // No steps are queued: the fault ends the program before there is a window to close, and comes
  // back as status 1.
  EXPECT_EQ(RunProgram(), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Orlenvo cannot start: its built-in intro sound is damaged.");
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(wave.Sessions().empty());
}

// No memory for the take: start-up ends with the allocation's fault, no window left and no
// sound started.
TEST_F(StartupTest, NoMemoryForTheTakeEndsTheStartWithNoWindowAndNoSound) {
  SetArgs({"orlenvo"});
  platform::ServicesScope refusing(
      {.ZeroedAlloc = [](size_t) -> void* { return nullptr; }, .ZeroedFree = [](void*, size_t) {}});
  EXPECT_THROW(Application->CreateForm(Form1), std::bad_alloc);
  EXPECT_EQ(Screen->FormCount(), 0);
  EXPECT_EQ(SplashForm, nullptr);
  EXPECT_TRUE(wave.Sessions().empty());
}

TEST_F(StartupTest, MinimiseHidesTheApplicationUntilRestored) {
  CreateMainWindow();
  Click(form->MinButton);
  EXPECT_TRUE(Application->IsMinimized());
  EXPECT_TRUE(env.Window(*form)->Minimized);
}

TEST_F(StartupTest, ScreenSizePlacesTheMainWindow) {
  // Set before the window is created, since its place is worked out then: 1280 - 166 = 1114 and
  // 1024 - 196 = 828.
  env.Windows().SetScreenSize(1280, 1024);
  CreateMainWindow();
  EXPECT_EQ(form->Left(), 1114);
  EXPECT_EQ(form->Top(), 828);
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Left, 1114);
  EXPECT_TRUE(window->Borderless);
  EXPECT_EQ(window->Width(), 167);
  EXPECT_EQ(window->Height(), 170);
  EXPECT_FALSE(window->Shape.empty());  // cut to the mask: the yellow corners are outside
  EXPECT_FALSE(window->ShapeContains(0, 0));
  // The middle of the 167 by 170 window, which the mask must keep.
  EXPECT_TRUE(window->ShapeContains(83, 85));
}

// A fault that leaves the program block (here while the intro plays under the splash) takes
// the windows, and the streams they own, down while every service is still installed, then
// the services, as a run assembles them: its services before the environment.
TEST(ProgramBlockFaultTest, TheWindowsGoBeforeTheServicesTheyStandOn) {
  const char* argv[] = {"orlenvo"};
  platform::SetCommandLine(1, argv);
  const InstalledServices before = NowInstalled();
  InstalledServices during;
  InstalledServices seenByTheWindows;
  struct Fault {};
  bool faultReached = false;
  bool introPlayed = false;
  try {
    platform::headless::ScriptedWaveSystem wave;
    platform::headless::ScriptedSoundFileReader soundFiles;
    platform::headless::ScriptedUserFolders folders;
    platform::ServicesScope services{
        {.Wave = &wave, .SoundFiles = &soundFiles, .Folders = &folders}};
    platform::headless::HeadlessEnvironment env;
    during = NowInstalled();
    new ServicesWitness(Application, seenByTheWindows);
    env.Script({[&] {
      introPlayed = wave.LastOut() != nullptr && wave.LastOut()->IsOpen();
      throw Fault{};
    }});
    RunProgram();
  } catch (const Fault&) {
    faultReached = true;
  }
  ASSERT_TRUE(faultReached);
  EXPECT_TRUE(introPlayed);
  EXPECT_TRUE(during.Loop && during.Windows);
  EXPECT_NE(during.Wave, before.Wave);
  EXPECT_NE(during.SoundFiles, nullptr);
  EXPECT_NE(during.Folders, nullptr);
  EXPECT_EQ(seenByTheWindows, during);
  EXPECT_EQ(NowInstalled(), before);
  EXPECT_EQ(Application, nullptr);
  Form1 = nullptr;
  Form2 = nullptr;
}

}  // namespace
}  // namespace app::testing
