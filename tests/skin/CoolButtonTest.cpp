/*
 * Drives a TCoolButton on a headless window with simulated mouse and keyboard input, then checks
 * its events, latched state, look and painted pixels. The fixture sends input through the
 * environment and runs the pending messages after each mouse step, so a test sees the settled
 * result of that step. Three parameterized suites run tables of rows through one body apiece:
 * event order, caption mnemonics and kinds of repaint. Colours read back from the window tell
 * which look was painted and whether the surface beneath was repainted. The tests share the global
 * glyph cache, which must be gone before and after each one, so forms have to be deleted by then.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

#include "platform/components/Dialogs.h"
#include "platform/services/Messages.h"
#include "skin/CoolButton.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinWindow.h"

namespace skin {
namespace {

using platform::TColor;
using platform::TPoint;
using test::kKey;
using test::kLookColor;
using test::kSurface;
using test::SkinWindow;
using Strings = std::vector<std::string>;

class CoolButtonTest : public ::testing::Test {
 protected:
  // A cache left over from an earlier test would already hold lists and slots, so the test stops
  // here rather than run on that state.
  void SetUp() override { ASSERT_EQ(SharedGlyphCache, nullptr); }
  void TearDown() override {
    // The form owns the buttons created on it and destroys them with it. This has to come before
    // the cache check, because live images keep the cache in place.
    delete window.Form();
    EXPECT_EQ(SharedGlyphCache, nullptr);  // the last button took the shared cache with it
  }

  // Runs what is queued, including requested paints. Tests that must see the state before the next
  // paint change the button directly and call this later.
  void Process() { env.Loop().ProcessPending(); }
  // Turns a point in the button's own coordinates into the one the simulated mouse takes, so tests
  // don't depend on where the button sits.
  TPoint At(TCoolButton* b, int x, int y) { return window.Screen(b, x, y); }
  void MoveTo(TPoint p) {
    env.Windows().MouseMove(p.X, p.Y);
    Process();
  }
  // Button 0 is the one that presses; the tests pass 1 for the right button.
  void Press(TPoint p, int button = 0) {
    env.Windows().MouseDown(p.X, p.Y, button);
    Process();
  }
  void Release(TPoint p, int button = 0) {
    env.Windows().MouseUp(p.X, p.Y, button);
    Process();
  }
  void Click(TPoint p, int button = 0) {
    env.Windows().Click(p.X, p.Y, button);
    Process();
  }
  void DoubleClick(TPoint p) {
    env.Windows().DoubleClick(p.X, p.Y);
    Process();
  }

  // Declared before the window because the window is constructed from it; members are destroyed in
  // reverse order, so it also outlives the window.
  platform::headless::HeadlessEnvironment env;
  SkinWindow window{env};
};

TEST_F(CoolButtonTest, StartsWithItsDeclaredSettings) {
  // Created directly rather than through window.AddButton, so the values below are the
  // constructor's own. The form is its owner, and TearDown frees it.
  auto* b = new TCoolButton(window.Form());
  EXPECT_EQ(b->Width(), 25);
  EXPECT_EQ(b->Height(), 25);
  EXPECT_EQ(b->ControlStyle(),
            platform::csCaptureMouse | platform::csDoubleClicks | platform::csOpaque);
  EXPECT_EQ(b->NumGlyphs(), 4);
  EXPECT_EQ(b->Spacing(), 4);
  EXPECT_EQ(b->Margin(), -1);
  EXPECT_EQ(b->Layout(), blGlyphLeft);
  EXPECT_TRUE(b->ParentFont());
  EXPECT_TRUE(b->Caption().empty());
  EXPECT_EQ(b->GroupIndex(), 0);
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(b->AllowAllUp());
  EXPECT_EQ(b->VisualState, vsUp);
}

TEST_F(CoolButtonTest, SettersKeepValuesInRange) {
  TCoolButton* b = window.AddButton(10, 10);
  b->SetNumGlyphs(7);
  EXPECT_EQ(b->NumGlyphs(), 4);
  // Moving away from the default 4 first shows what 0 does: the result 2 means the value was
  // ignored, not clamped to 1 or reset to 4.
  b->SetNumGlyphs(2);
  b->SetNumGlyphs(0);
  EXPECT_EQ(b->NumGlyphs(), 2);
  b->SetMargin(-5);
  EXPECT_EQ(b->Margin(), -1);
  // A real margin comes first, so that the step back to -1 shows -1 is accepted as a value and not
  // dropped like an invalid one.
  b->SetMargin(3);
  b->SetMargin(-1);
  EXPECT_EQ(b->Margin(), -1);
  b->SetDown(true);  // outside any group: ignored
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->VisualState, vsUp);
}

TEST_F(CoolButtonTest, PaletteIsTheStrips) {
  TCoolButton* b = window.AddButton(10, 10);
  const auto* palette = b->GetPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->at(0), kKey);
  EXPECT_EQ(palette->at(1), kLookColor[vsUp]);
}

enum class Act { Click, PressOutRelease, ReleaseAtHeight, DoubleClick, RightClick };

// One row: the starting state, the actions to perform, then the exact event list and the state
// expected afterwards. Group 0 means no group, where the button cannot latch.
struct EventCase {
  const char* Name;
  int Group;
  bool AllowAllUp;
  bool StartDown;
  std::vector<Act> Acts;
  Strings Events;
  bool Down;
  TVisualState Look;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) {
  *os << c.Name;
}

class ButtonEvents : public CoolButtonTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ButtonEvents, FireInOrderAndLeaveTheLook) {
  const EventCase& c = GetParam();
  TCoolButton* b = window.AddButton(10, 10, c.Group);
  b->SetAllowAllUp(c.AllowAllUp);
  if (c.StartDown) {
    // SetDown latches without touching VisualState, so a StartDown row begins with Down true and
    // the look still vsUp. The assertion catches a row that asks for this in group 0, where
    // SetDown is ignored.
    b->SetDown(true);
    ASSERT_TRUE(b->Down());
  }
  const TPoint inside = At(b, 2, 1);
  for (Act act : c.Acts) {
    switch (act) {
      case Act::Click:
        Click(inside);
        break;
      case Act::PressOutRelease:
        // The press starts on the button and ends off it, so "up" is still reported but "click" is
        // not, and the latched state stays as it was.
        Press(inside);
        MoveTo(At(b, 30, 20));
        Release(At(b, 30, 20));
        EXPECT_GT(window.Moves, 0);
        break;
      case Act::ReleaseAtHeight:
        Press(inside);
        // Rows run from 0 to Height() - 1, so this is the first point below the button: at a
        // height of 25 the last row is 24 and y = 25 misses. The release must not count as a
        // click.
        Release(At(b, 2, b->Height()));
        break;
      case Act::DoubleClick:
        // Delivers just the second press of a double click, reported as "down2". A row that wants
        // the first click as well lists Act::Click before it.
        DoubleClick(inside);
        break;
      case Act::RightClick:
        Click(inside, 1);
        break;
    }
  }
  EXPECT_EQ(window.Events, c.Events);
  EXPECT_EQ(b->Down(), c.Down);
  EXPECT_EQ(b->VisualState, c.Look);
  EXPECT_FALSE(b->Pressing());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ButtonEvents, ::testing::Values(
    EventCase{"PushButtonClick", 0, false, false, {Act::Click},
              {"down", "up", "click"}, false, vsUp},
    EventCase{"ReleasedOutside", 0, false, false, {Act::PressOutRelease},
              {"down", "up"}, false, vsUp},
    EventCase{"ReleasedOnTheBottomEdge", 0, false, false, {Act::ReleaseAtHeight},
              {"down", "up"}, false, vsUp},
    EventCase{"GroupButtonLatches", 1, false, false, {Act::Click},
              {"down", "up", "click"}, true, vsDown},
    EventCase{"LatchedComesUpWithAllowAllUp", 1, true, true, {Act::Click},
              {"down", "up", "click"}, false, vsUp},
    EventCase{"LatchedStaysDownWithoutAllowAllUp", 1, false, false, {Act::Click, Act::Click},
              {"down", "up", "click", "down", "up", "click"}, true, vsDown},
    EventCase{"LatchedReleasedOutsideGoesHot", 1, false, true, {Act::PressOutRelease},
              {"down", "up"}, true, vsHot},
    EventCase{"DoubleClickOnLatched", 1, false, true, {Act::DoubleClick},
              {"down2", "dbl", "up", "click"}, true, vsUp},
    EventCase{"DoubleClickOnUpIsAPress", 0, false, false, {Act::Click, Act::DoubleClick},
              {"down", "up", "click", "down2", "up", "click"}, false, vsUp},
    EventCase{"RightClickIsNoPress", 1, false, false, {Act::RightClick},
              {"down", "up"}, false, vsUp}),
    [](const auto& param) { return std::string(param.param.Name); });
// clang-format on

TEST_F(CoolButtonTest, ReleaseOfAnyButtonEndsAPress) {
  TCoolButton* b = window.AddButton(10, 10, 1);
  Press(At(b, 2, 1));
  EXPECT_TRUE(b->Pressing());
  EXPECT_EQ(b->VisualState, vsDown);
  // The press began with button 0 and ends with button 1. It still completes as a click inside the
  // button, which is why the group button latches.
  Release(At(b, 2, 1), 1);
  EXPECT_FALSE(b->Pressing());
  EXPECT_TRUE(b->Down());
}

TEST_F(CoolButtonTest, APressWhoseHandlerShowsAMessageBoxEndsThere) {
  TCoolButton* b = window.AddButton(10, 10, 1);
  // The message box runs inside the mouse-down handler, so the press is interrupted before the
  // button gets its release. The handler also writes the look itself, and that value must survive.
  b->OnMouseDown = [b](platform::TObject*, platform::TMouseButton, platform::TShiftState, int,
                       int) {
    platform::ShowMessage("cannot start");
    b->VisualState = vsUp;
  };
  Click(At(b, 2, 1));  // the release goes to the box
  ASSERT_EQ(env.MessageBoxes().size(), 1u);
  EXPECT_FALSE(b->Pressing());
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->VisualState, vsUp);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsUp]);
  MoveTo(At(b, 3, 2));  // hovering is not taken for a press going on
  EXPECT_NE(b->VisualState, vsDown);
  // With the handler gone, an ordinary click must latch again, which shows that the interrupted
  // press left no state behind.
  b->OnMouseDown = nullptr;
  Click(At(b, 2, 1));
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->VisualState, vsDown);
}

TEST_F(CoolButtonTest, AGroupButtonLatchedByAClickShowsItsLookBeforeItsClick) {
  TCoolButton* b = window.AddButton(10, 10, 1);
  // A colour that is no look's, so the final check fails if OnClick does not run.
  TColor shownAtClick = platform::clNone;
  b->OnClick = [&](platform::TObject*) { shownAtClick = window.Shown(b, 2, 1); };
  Press(At(b, 2, 1));
  ASSERT_EQ(window.Shown(b, 2, 1), kLookColor[vsDown]);
  // The press has already painted the down look, so without this white pixel the check would pass
  // even if the release painted nothing.
  window.Form()->Canvas()->SetPixel(b->Left() + 2, b->Top() + 1, platform::clWhite);
  Release(At(b, 2, 1));
  ASSERT_TRUE(b->Down());
  EXPECT_EQ(shownAtClick, kLookColor[vsDown]);  // painted at once, not at the next paint
}

TEST_F(CoolButtonTest, MovesDuringAPressFollowThePointer) {
  TCoolButton* b = window.AddButton(10, 10, 1);
  Press(At(b, 2, 1));
  MoveTo(At(b, 20, 1));
  // An unlatched button shows vsUp while the pressed pointer is off it and vsDown when it returns.
  // Once latched, the same moves give vsHot both off and on the button.
  EXPECT_EQ(b->VisualState, vsUp);
  MoveTo(At(b, 3, 1));
  EXPECT_EQ(b->VisualState, vsDown);
  Release(At(b, 3, 1));
  ASSERT_TRUE(b->Down());
  Press(At(b, 2, 1));
  MoveTo(At(b, 20, 1));
  EXPECT_EQ(b->VisualState, vsHot);
  MoveTo(At(b, 2, 2));
  EXPECT_EQ(b->VisualState, vsHot);
  Release(At(b, 2, 2));
}

TEST_F(CoolButtonTest, GroupMembersReleaseEachOtherAndShareAllowAllUp) {
  TCoolButton* a = window.AddButton(2, 2, 1);
  TCoolButton* b = window.AddButton(12, 2, 1);
  TCoolButton* other = window.AddButton(22, 2, 2);
  // Latched first, so the clicks in group 1 have something in group 2 that they could wrongly
  // release.
  other->SetDown(true);
  Click(At(a, 2, 1));
  ASSERT_TRUE(a->Down());
  Click(At(b, 2, 1));
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->VisualState, vsUp);
  EXPECT_TRUE(other->Down());  // another group

  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());
  EXPECT_FALSE(other->AllowAllUp());
  // A new member hands its own AllowAllUp to the group.
  TCoolButton* late = window.AddButton(32, 2, 0);
  // The newcomer's AllowAllUp is false, so joining turns the group's true back to false for a and
  // b.
  late->SetGroupIndex(1);
  EXPECT_FALSE(a->AllowAllUp());
  EXPECT_FALSE(b->AllowAllUp());
  EXPECT_TRUE(b->Down());  // it was not down: nobody comes up
}

TEST_F(CoolButtonTest, GroupsDoNotReachAcrossParents) {
  TCoolButton* here = window.AddButton(2, 2, 1);
  here->SetDown(true);
  SkinWindow second{env};
  TCoolButton* there = second.AddButton(2, 2, 1);
  there->SetDown(true);
  EXPECT_TRUE(here->Down());
  // TearDown deletes just the fixture's own form. A button left alive on this one could hold
  // images and keep the shared cache from going away.
  delete second.Form();
}

TEST_F(CoolButtonTest, PointerOverTheImageMakesItHotUntilSomethingElseChangesTheLook) {
  TCoolButton* b = window.AddButton(10, 10);
  MoveTo(At(b, 2, 1));
  EXPECT_TRUE(b->MouseOnImage());
  EXPECT_EQ(b->VisualState, vsHot);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsHot]);
  MoveTo(At(b, 2, 5));  // the strip's bottom-left colour counts as off the image
  EXPECT_FALSE(b->MouseOnImage());
  // Leaving the image clears MouseOnImage but does not reset the look; it stays hot until a press,
  // a disable or the application writes another one.
  EXPECT_EQ(b->VisualState, vsHot);
  // Back onto the image first, so that MouseOnImage is true again and the next move has something
  // to clear.
  MoveTo(At(b, 2, 1));
  MoveTo(At(b, 30, 20));  // off the button: the pointer-left notification
  EXPECT_FALSE(b->MouseOnImage());
  EXPECT_EQ(b->VisualState, vsHot);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsHot]);
}

// The program's strips are built-in bytes: the pointer test reads single pixels of them, and
// every look shows from them, without the strip being decoded and kept.
TEST_F(CoolButtonTest, ABuiltInStripServesThePointerTestAndEveryLookUndecoded) {
  // Static, so the bytes are still there when TearDown deletes the button, after the body's locals
  // are gone. The glyph reads from them instead of from a decoded copy.
  static const std::vector<uint8_t> strip =
      test::MakeStrip(SkinWindow::kImageWidth, SkinWindow::kImageHeight);
  TCoolButton* b = window.AddButton(10, 10);
  ASSERT_TRUE(b->Glyph()->LoadFromBuiltIn(strip));
  Process();
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsUp]);
  MoveTo(At(b, 2, 1));
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsHot]);
  Press(At(b, 2, 1));
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsDown]);
  Release(At(b, 2, 1));
  // The images of these looks are built by now: the moves alone read the strip.
  MoveTo(At(b, 2, 5));  // the key colour: off the image
  EXPECT_FALSE(b->MouseOnImage());
  MoveTo(At(b, 3, 2));
  EXPECT_TRUE(b->MouseOnImage());
  EXPECT_FALSE(b->Glyph()->PixelsDecoded());
  b->SetEnabled(false);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsDisabled]);
  EXPECT_EQ(window.Shown(b, 2, 5), kSurface);  // the key row lets the surface through
  EXPECT_FALSE(b->Glyph()->PixelsDecoded());
}

TEST_F(CoolButtonTest, APressOnTheKeyColourStillPresses) {
  TCoolButton* b = window.AddButton(10, 10);
  // The key colour counts as off the image for hovering, but a press is judged by the button's
  // rectangle.
  Click(At(b, 2, 5));
  EXPECT_EQ(window.Events, (Strings{"down", "up", "click"}));
}

TEST_F(CoolButtonTest, DisabledPaintsAtOnceAndKeepsItsLookWhenEnabledAgain) {
  TCoolButton* b = window.AddButton(10, 10);
  b->SetEnabled(false);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsDisabled]);  // before any paint pass
  EXPECT_EQ(b->VisualState, vsDisabled);
  b->SetEnabled(true);
  Process();
  EXPECT_EQ(b->VisualState, vsDisabled);
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsDisabled]);
  // Enabling leaves the disabled look in place; a full press and release is what brings an
  // ungrouped button back to vsUp.
  Click(At(b, 2, 1));
  EXPECT_EQ(b->VisualState, vsUp);
}

TEST_F(CoolButtonTest, ImagesOfTheNextLookAreBuiltAhead) {
  auto* form = new platform::TForm(platform::Application);
  // While the form is loading, disabling the button and giving it a strip build no image:
  // StateIndex stays at -1 until EndLoading.
  form->BeginLoading();
  auto* b = new TCoolButton(form);
  b->SetParent(form);
  b->SetEnabled(false);
  b->Glyph()->LoadFromBytes(test::MakeStrip(8, 6));
  ASSERT_EQ(b->ButtonGlyph().StateIndex(vsDisabled), -1);
  form->EndLoading();
  EXPECT_NE(b->ButtonGlyph().StateIndex(vsDisabled), -1);
  EXPECT_EQ(b->ButtonGlyph().StateIndex(vsUp), -1);
  // The current look remains vsDisabled, so the vsUp image that appears now is prepared for later
  // and not the by-product of a paint.
  b->SetEnabled(true);
  EXPECT_NE(b->ButtonGlyph().StateIndex(vsUp), -1);
  delete form;
}

TEST_F(CoolButtonTest, SystemColourChangeRebuildsOnlyTheCurrentLook) {
  TCoolButton* b = window.AddButton(10, 10);
  TButtonGlyph& glyph = b->ButtonGlyph();
  // Builds two images up front. After the colour change the hot one must be gone (-1), while vsUp,
  // the current look, has one ready.
  glyph.StateImage(vsHot);
  glyph.StateImage(vsUp);
  b->Perform(platform::CM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(glyph.StateIndex(vsHot), -1);
  EXPECT_NE(glyph.StateIndex(vsUp), -1);
}

// The key matches the letter after "&" regardless of case: "&Play" answers to 'p' and 'P' but not
// to 'l'. "Play" and "Play&" mark no letter, and a disabled button does not react.
struct MnemonicCase {
  const char* Caption;
  char Key;
  bool Enabled;
  bool Clicks;
};

// This suite has no name generator, so this text is what tells its rows apart, such as the enabled
// and disabled "&Play" with key p.
void PrintTo(const MnemonicCase& c, std::ostream* os) {
  *os << c.Caption << " key " << c.Key << (c.Enabled ? "" : " disabled");
}

class Mnemonics : public CoolButtonTest, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(Mnemonics, KeyClicksWithoutTouchingDown) {
  const MnemonicCase& c = GetParam();
  TCoolButton* b = window.AddButton(10, 10, 1);
  b->SetCaption(c.Caption);
  b->SetDown(true);
  b->SetEnabled(c.Enabled);
  // Taken after SetEnabled because disabling changes the look to vsDisabled; what matters is that
  // the key itself changes nothing.
  const TVisualState look = b->VisualState;
  const intptr_t answer = b->Perform(platform::CM_DIALOGCHAR, static_cast<uintptr_t>(c.Key), 0);
  EXPECT_EQ(answer, c.Clicks ? 1 : 0);
  // A mnemonic fires "click" alone, with no "down" or "up" around it, and the latched button stays
  // down.
  EXPECT_EQ(window.Events, c.Clicks ? Strings{"click"} : Strings{});
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->VisualState, look);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Mnemonics, ::testing::Values(
    MnemonicCase{"&Play", 'p', true, true},
    MnemonicCase{"&Play", 'P', true, true},
    MnemonicCase{"Pl&ay", 'A', true, true},
    MnemonicCase{"&Play", 'l', true, false},
    MnemonicCase{"Play", 'p', true, false},
    MnemonicCase{"Play&", 'p', true, false},
    MnemonicCase{"&Play", 'p', false, false}));
// clang-format on

TEST_F(CoolButtonTest, MnemonicTypedOnTheWindowClicks) {
  TCoolButton* b = window.AddButton(10, 10);
  b->SetCaption("&Rec");
  MoveTo(At(b, 30, 20));
  env.Windows().TypeChar('r', true);
  Process();
  EXPECT_EQ(window.Events, Strings{"click"});
}

// The two repaints, told apart by what they leave on the window: a requested repaint paints
// the surface beneath first, at the window's next paint; an immediate one paints over what
// the window shows at once.
// NowThenRequested: an immediate repaint, and a requested one after it (the pointer is away,
// so the enable change's recheck also runs the pointer-left handling).
enum class Repaint { Now, NowThenRequested, Requested, None };

// Setup prepares the two buttons and may be null; Change is the single step whose repaint is
// judged. Both get the second button too, because a button can be changed by its group partner.
struct RepaintCase {
  const char* Name;
  std::function<void(TCoolButton*, TCoolButton*)> Setup;
  std::function<void(TCoolButton*, TCoolButton*)> Change;
  Repaint Kind;
  TVisualState Look;
};

void PrintTo(const RepaintCase& c, std::ostream* os) {
  *os << c.Name;
}

class Repaints : public CoolButtonTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(Repaints, LeaveTheirPixels) {
  const RepaintCase& c = GetParam();
  TCoolButton* b = window.AddButton(10, 10, 1);
  TCoolButton* other = window.AddButton(30, 10, 1);
  if (c.Setup) {
    c.Setup(b, other);
  }
  // Flushes paints still pending from the setup; otherwise they would wipe the scribbles later and
  // look like the effect of Change.
  Process();
  // Scribble on the window where the button is opaque and where its key colour lets the
  // surface through.
  platform::TCanvas* canvas = window.Form()->Canvas();
  const TColor scribble = platform::clWhite;
  canvas->SetPixel(b->Left() + 2, b->Top() + 1, scribble);
  canvas->SetPixel(b->Left() + 2, b->Top() + 5, scribble);
  ASSERT_EQ(window.Shown(b, 2, 1), scribble);

  // No Process between this and the first checks, so whatever shows up there was painted
  // immediately.
  c.Change(b, other);
  const TColor lookColor = kLookColor[c.Look];
  switch (c.Kind) {
    case Repaint::Now:
    case Repaint::NowThenRequested:
      EXPECT_EQ(window.Shown(b, 2, 1), lookColor);
      // The button lets the surface through here and an immediate paint skips the surface, so the
      // white pixel survives. Only a requested repaint, run by Process, covers it with kSurface.
      EXPECT_EQ(window.Shown(b, 2, 5), scribble);
      Process();
      EXPECT_EQ(window.Shown(b, 2, 5), c.Kind == Repaint::Now ? scribble : kSurface);
      break;
    case Repaint::Requested:
      EXPECT_EQ(window.Shown(b, 2, 1), scribble);
      Process();
      EXPECT_EQ(window.Shown(b, 2, 1), lookColor);
      EXPECT_EQ(window.Shown(b, 2, 5), kSurface);
      break;
    case Repaint::None:
      Process();
      // The white pixel is still there after the queue has run, so the change neither painted nor
      // asked for a paint.
      EXPECT_EQ(window.Shown(b, 2, 1), scribble);
      break;
  }
  EXPECT_EQ(b->VisualState, c.Look);
}

// Setup shared by two rows. AllowAllUp lets a later SetDown(false) release the button, and the
// look is written by hand because SetDown(true) leaves it at vsUp.
void Latch(TCoolButton* b, TCoolButton*) {
  b->SetAllowAllUp(true);
  b->SetDown(true);
  b->VisualState = vsDown;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Repaints, ::testing::Values(
    RepaintCase{"DownSetFalse", Latch,
                [](TCoolButton* b, TCoolButton*) { b->SetDown(false); }, Repaint::Now, vsUp},
    RepaintCase{"DownSetTrue", nullptr,
                [](TCoolButton* b, TCoolButton*) { b->SetDown(true); }, Repaint::Requested, vsUp},
    RepaintCase{"Disabled", nullptr,
                [](TCoolButton* b, TCoolButton*) { b->SetEnabled(false); }, Repaint::Now,
                vsDisabled},
    RepaintCase{"EnabledAgain", [](TCoolButton* b, TCoolButton*) { b->SetEnabled(false); },
                [](TCoolButton* b, TCoolButton*) { b->SetEnabled(true); },
                Repaint::NowThenRequested, vsDisabled},
    RepaintCase{"ReleasedByItsGroup", Latch,
                [](TCoolButton*, TCoolButton* other) { other->SetDown(true); },
                Repaint::Requested, vsUp},
    RepaintCase{"LookWrittenByTheApplication", nullptr,
                [](TCoolButton* b, TCoolButton*) { b->VisualState = vsDown; b->Refresh(); },
                Repaint::Now, vsDown},
    RepaintCase{"LayoutChanged", nullptr,
                [](TCoolButton* b, TCoolButton*) { b->SetLayout(blGlyphTop); },
                Repaint::Requested, vsUp},
    RepaintCase{"SystemColoursChanged", nullptr,
                [](TCoolButton* b, TCoolButton*) {
                  // Images are rebuilt for the new colours, but the button asks for no repaint of
                  // its own.
                  b->Perform(platform::CM_SYSCOLORCHANGE, 0, 0);
                }, Repaint::None, vsUp}),
    [](const auto& param) { return std::string(param.param.Name); });
// clang-format on

TEST_F(CoolButtonTest, PressAndReleaseRequestTheirRepaints) {
  TCoolButton* b = window.AddButton(10, 10);
  platform::TCanvas* canvas = window.Form()->Canvas();
  // A scribble on a see-through pixel: it turns back to kSurface just when the press requests a
  // repaint, since painting at once would leave it white.
  canvas->SetPixel(b->Left() + 2, b->Top() + 5, platform::clWhite);
  Press(At(b, 2, 1));
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsDown]);
  EXPECT_EQ(window.Shown(b, 2, 5), kSurface);
  Release(At(b, 2, 1));
  EXPECT_EQ(window.Shown(b, 2, 1), kLookColor[vsUp]);
}

}  // namespace
}  // namespace skin
