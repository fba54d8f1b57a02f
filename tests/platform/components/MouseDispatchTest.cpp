/*
 * Checks how simulated pointer input reaches controls: who gets a press, move or release, in whose
 * coordinates, and when a pointer-left notification follows. The tests feed events to the headless
 * windows, run the loop, and compare the probes' log, in which order matters as much as content.
 * Later tests cover broadcasts, alignment, change notifications, settings inherited from the
 * parent, the window cursor, and what the screen remembers of a destroyed control. Each test has
 * its headless environment in place before it makes the first form.
 */
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Forms.h"
#include "tests/platform/components/GuiFixtures.h"

namespace platform {
namespace {

using platform::testing::AddProbe;
using platform::testing::MakeForm;
using platform::testing::TProbe;
using Log = std::vector<std::string>;

// A form at (100, 100) with two overlapping probes: A below, B on top.
class MouseDispatchTest : public ::testing::Test {
 protected:
  // On the screen A covers 110 to 149 and B 130 to 169 both ways, so they share 130 to 149. Screen
  // point (135, 135) is (25, 25) in A and (5, 5) in B.
  void SetUp() override {
    form = MakeForm(100, 100, 100, 100);
    a = AddProbe(form, "A", Bounds(10, 10, 40, 40), &log);
    b = AddProbe(form, "B", Bounds(30, 30, 40, 40), &log);
    form->Show();
  }
  // Lets the loop handle the input sent so far; the log is compared only after this.
  void Run() { env.Loop().ProcessPending(); }

  // Declared first, so it is built before the other members and destroyed after them.
  headless::HeadlessEnvironment env;
  Log log;
  TForm* form = nullptr;
  TProbe* a = nullptr;
  TProbe* b = nullptr;
};

TEST_F(MouseDispatchTest, PressAndReleaseGoToTheTopmostControlInItsCoordinates) {
  env.Windows().Click(135, 135);  // over both: B is on top
  env.Windows().Click(115, 115);  // only A
  Run();
  // The click is logged before the release because it fires first. B's leave comes after A's
  // press: the pointer test runs once the event itself has been delivered.
  EXPECT_EQ(log, (Log{"B:downL 5,5", "B:click", "B:upL 5,5", "A:downL 5,5", "B:leave", "A:click",
                      "A:upL 5,5"}));
}

TEST_F(MouseDispatchTest, DisabledControlTakesNoInputButStillCountsForThePointerTest) {
  b->SetEnabled(false);
  env.Windows().Click(135, 135);
  Run();
  EXPECT_EQ(log, (Log{"A:downL 25,25", "A:click", "A:upL 25,25"}));
  // With true the search also finds disabled controls, with false it passes through B to A. Point
  // (195, 195) is on the form beyond both probes, and (95, 95) is outside the form, which starts
  // at 100.
  EXPECT_EQ(FindDragTarget({135, 135}, true), b);
  EXPECT_EQ(FindDragTarget({135, 135}, false), a);
  EXPECT_EQ(FindDragTarget({195, 195}, true), form);
  EXPECT_EQ(FindDragTarget({95, 95}, true), nullptr);
}

TEST_F(MouseDispatchTest, CaptureKeepsMovesAndTheReleaseWithThePressedControl) {
  // The press gives A the capture, so later positions are all counted from A's corner at 110: 140
  // becomes 30, and (300, 250) becomes (190, 140), although that lies outside the window.
  env.Windows().MouseDown(115, 115);
  env.Windows().MouseMove(140, 140);  // over B
  env.Windows().MouseMove(300, 250);  // outside the window
  env.Windows().MouseUp(300, 250);
  Run();
  // The pointer-left notifications follow what lies under the pointer, after each event.
  EXPECT_EQ(log, (Log{"A:downL 5,5", "A:move 30,30", "A:leave", "A:move 190,140", "B:leave",
                      "A:upL 190,140"}));  // released outside: no click
  // The release ends the capture, even outside the window.
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(MouseDispatchTest, WithoutTheCaptureStyleMovesGoToWhatIsUnderThePointer) {
  // Without csCaptureMouse the press takes no capture. The move and the release go to B, at 140 -
  // 130 = 10, and nobody gets a click because the press and the release met different controls.
  a->SetControlStyle(csClickEvents);
  env.Windows().MouseDown(115, 115);
  env.Windows().MouseMove(140, 140);
  env.Windows().MouseUp(140, 140);
  Run();
  EXPECT_EQ(log, (Log{"A:downL 5,5", "B:move 10,10", "A:leave", "B:upL 10,10"}));
}

TEST_F(MouseDispatchTest, ReleaseCaptureDuringAPressSendsTheRestElsewhere) {
  // The handler gives the capture up while the press is still being handled, so the next move
  // already goes to B.
  a->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); };
  env.Windows().MouseDown(115, 115);
  env.Windows().MouseMove(140, 140);
  Run();
  EXPECT_EQ(log, (Log{"A:downL 5,5", "B:move 10,10", "A:leave"}));
}

TEST_F(MouseDispatchTest, PointerLeftIsSentToTheControlWhenThePointerGoesElsewhere) {
  env.Windows().MouseMove(115, 115);  // onto A
  env.Windows().MouseMove(190, 190);  // onto the bare form
  env.Windows().MouseMove(120, 120);  // onto A again
  env.Windows().MouseMove(500, 500);  // off the window
  Run();
  // The bare form has no probe to log the second move; it shows only as A's leave.
  EXPECT_EQ(log, (Log{"A:move 5,5", "A:leave", "A:move 10,10", "A:leave"}));
  EXPECT_EQ(Screen->MouseControl(), nullptr);
}

// A form that records the pointer-left notifications its controls pass on.
class TWatchForm : public TForm {
 public:
  using TForm::TForm;
  std::vector<TControl*> Leaves;
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_MOUSELEAVE) {
      // LParam names the control that the pointer left.
      Leaves.push_back(ParamPointer<TControl>(message.LParam));
    }
    TForm::WndProc(message);
  }
};

TEST(PointerLeftTest, TheControlPassesItOnToItsParent) {
  headless::HeadlessEnvironment env;
  auto* form = new TWatchForm(Application);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 50, 50);
  TProbe* p = AddProbe(form, "p", Bounds(0, 0, 10, 10));
  form->Show();
  env.Windows().MouseMove(5, 5);
  env.Windows().MouseMove(30, 30);
  env.Loop().ProcessPending();
  EXPECT_EQ(form->Leaves, (std::vector<TControl*>{p}));
  // Sent here with a zero LParam, yet the form still receives p: the control puts itself into the
  // message it passes on.
  p->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(form->Leaves, (std::vector<TControl*>{p, p}));
}

TEST_F(MouseDispatchTest, DoubleClicksNeedTheStyleElseTheyArePresses) {
  a->SetControlStyle(csCaptureMouse | csDoubleClicks);
  b->SetControlStyle(csCaptureMouse);
  // DoubleClick sends just the second press and its release, hence one down and one up for each
  // probe. Neither style has csClickEvents, so no click is logged.
  env.Windows().DoubleClick(115, 115);
  env.Windows().DoubleClick(165, 165);
  Run();
  EXPECT_EQ(log, (Log{"A:downL2 5,5", "A:upL 5,5", "B:downL 35,35", "A:leave", "B:upL 35,35"}));
}

TEST_F(MouseDispatchTest, ClickEventsFireClickAndDoubleClickThemselves) {
  int doubles = 0;
  a->OnDblClick = [&](TObject*) { ++doubles; };
  env.Windows().Click(115, 115);
  env.Windows().DoubleClick(115, 115);
  Run();
  EXPECT_EQ(doubles, 1);
  // The double press calls OnDblClick in place of a second click, so "A:click" appears once.
  EXPECT_EQ(log, (Log{"A:downL 5,5", "A:click", "A:upL 5,5", "A:downL2 5,5", "A:upL 5,5"}));
}

TEST_F(MouseDispatchTest, RightAndMiddleButtonsAreReportedAsSuch) {
  // Button 1 is the right one and 2 the middle one. Neither makes a click.
  env.Windows().Click(115, 115, 1);
  env.Windows().Click(115, 115, 2);
  Run();
  EXPECT_EQ(log, (Log{"A:downR 5,5", "A:upR 5,5", "A:downM 5,5", "A:upM 5,5"}));
}

TEST_F(MouseDispatchTest, ClientAndScreenConversionFollowTheParents) {
  // B's corner on the screen is the form's 100 plus its own 30, so (1, 2) becomes (131, 132). With
  // the form moved to 10, the corner is at (40, 130).
  EXPECT_EQ(b->ClientToScreen({1, 2}), (TPoint{131, 132}));
  EXPECT_EQ(b->ScreenToClient({131, 132}), (TPoint{1, 2}));
  form->SetLeft(10);
  EXPECT_EQ(b->ClientToScreen({0, 0}), (TPoint{40, 130}));
  // The position is known at once, without running the loop, and also where no window lies.
  env.Windows().MouseMove(77, 66);
  EXPECT_EQ(GetCursorPos(), (TPoint{77, 66}));
}

TEST_F(MouseDispatchTest, InputGoesToTheWindowUnderThePointer) {
  Log otherLog;
  TForm* other = MakeForm(150, 150, 100, 100);
  AddProbe(other, "C", Bounds(0, 0, 100, 100), &otherLog);
  other->Show();                  // on top of the first window
  env.Windows().Click(160, 160);  // B's place, but the other window lies above
  env.Windows().Click(140, 140);  // B, not covered
  Run();
  // The other form starts at 150, so 160 is 10 in C. The second click lands on the first window,
  // and C is still told that the pointer left.
  EXPECT_EQ(otherLog, (Log{"C:downL 10,10", "C:click", "C:upL 10,10", "C:leave"}));
  EXPECT_EQ(log, (Log{"B:downL 10,10", "B:click", "B:upL 10,10"}));
  EXPECT_EQ(FindDragTarget({160, 160}, true), other->Controls(0));
}

// Broadcast stops at the first control that answers non-zero.
TEST(BroadcastTest, StopsAtTheFirstNonZeroAnswer) {
  struct Case {
    std::vector<intptr_t> answers;
    int reached;
    intptr_t result;
  };
  // In the second case the first probe answers 0 and the second 5, so the third is not asked: two
  // reached, result 5.
  for (const Case& c : {Case{{0, 0, 0}, 3, 0}, Case{{0, 5, 0}, 2, 5}, Case{{7, 0, 0}, 1, 7}}) {
    headless::HeadlessEnvironment env;
    TForm* form = MakeForm(0, 0, 50, 50);
    int reached = 0;
    for (intptr_t answer : c.answers) {
      TProbe* p = AddProbe(form, "p", Bounds(0, 0, 5, 5));
      // The answer is captured by value because it changes with each turn of the loop; the counter
      // is shared by all probes of a case.
      p->OnMessage = [&reached, answer](TMessage& m) {
        if (m.Msg == CM_BUTTONPRESSED) {
          EXPECT_EQ(m.WParam, 2u);
          ++reached;
          m.Result = answer;
        }
      };
    }
    // The probes' base handling leaves Result as the watcher set it.
    TMessage m{CM_BUTTONPRESSED, 2, 0, 0};
    form->Broadcast(m);
    EXPECT_EQ(reached, c.reached);
    EXPECT_EQ(m.Result, c.result);
  }
}

TEST(ControlTest, AlignClientFollowsTheParentAndWinsOverBounds) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  TProbe* p = AddProbe(form, "p", Bounds(5, 5, 10, 10));
  p->SetAlign(alClient);
  EXPECT_EQ(p->BoundsRect(), Bounds(0, 0, 80, 60));
  // The width is asked for but alignment puts the full 80 x 60 back.
  p->SetWidth(20);
  EXPECT_EQ(p->BoundsRect(), Bounds(0, 0, 80, 60));
  form->SetBounds(0, 0, 90, 70);
  EXPECT_EQ(p->BoundsRect(), Bounds(0, 0, 90, 70));
}

TEST(ControlTest, NotificationsForEnabledTextAndFontChanges) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  TProbe* p = AddProbe(form, "p", Bounds(5, 5, 10, 10));
  std::vector<uint32_t> seen;
  p->OnMessage = [&](TMessage& m) {
    // Keeps the component library's own notifications and leaves out ordinary window messages
    // below CM_BASE.
    if (m.Msg >= CM_BASE) {
      seen.push_back(m.Msg);
    }
  };
  p->SetEnabled(false);
  p->SetEnabled(false);  // no change, no notification
  p->SetCaption("&Go");
  form->Font()->SetHeight(-20);  // the probe follows its parent's font
  EXPECT_EQ(p->Font()->Height(), -20);
  EXPECT_TRUE(p->ParentFont());
  p->Font()->SetColor(clRed);  // its own font now
  EXPECT_FALSE(p->ParentFont());
  form->Font()->SetHeight(-30);
  EXPECT_EQ(p->Font()->Height(), -20);
  // The form's first font change brings the parent notice and then the probe's own font change.
  // Colouring the probe's font adds one more font change. After that the form's second change
  // brings only the parent notice, since the probe no longer takes that font.
  EXPECT_EQ(seen, (std::vector<uint32_t>{CM_ENABLEDCHANGED, CM_TEXTCHANGED, CM_PARENTFONTCHANGED,
                                         CM_FONTCHANGED, CM_FONTCHANGED, CM_PARENTFONTCHANGED}));
}

TEST(ControlTest, ShowHintFollowsTheParentUntilSetItself) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  TProbe* p = AddProbe(form, "p", Bounds(5, 5, 10, 10));
  form->SetShowHint(true);
  EXPECT_TRUE(p->ShowHint());
  // Setting the value ends the following, even though the form still shows hints.
  p->SetShowHint(false);
  EXPECT_FALSE(p->ParentShowHint());
  EXPECT_FALSE(p->ShowHint());
}

TEST(ControlTest, WindowCursorFollowsTheControlUnlessTheScreenCursorIsSet) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  form->SetCursor(crDrag);
  TProbe* p = AddProbe(form, "p", Bounds(10, 10, 10, 10));
  p->SetCursor(crHandPoint);
  form->Show();
  const auto* window = env.Window(*form);
  env.Windows().MouseMove(15, 15);
  env.Loop().ProcessPending();
  EXPECT_EQ(window->Cursor, crHandPoint);
  env.Windows().MouseMove(40, 40);
  env.Loop().ProcessPending();
  EXPECT_EQ(window->Cursor, crDrag);
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(window->Cursor, crHourGlass);
  // The pointer goes back over the probe while the hourglass is set. Clearing the screen cursor
  // must then give the hand at once, without another move or a run of the loop.
  env.Windows().MouseMove(15, 15);
  env.Loop().ProcessPending();
  EXPECT_EQ(window->Cursor, crHourGlass);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(window->Cursor, crHandPoint);
}

TEST(ControlTest, DestroyedControlsLeaveNoCaptureOrPointerBehind) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  Log log;
  TProbe* p = AddProbe(form, "p", Bounds(10, 10, 10, 10), &log);
  form->Show();
  env.Windows().MouseDown(15, 15);
  env.Loop().ProcessPending();
  EXPECT_EQ(GetCaptureControl(), p);
  EXPECT_EQ(Screen->MouseControl(), p);
  // The probe goes while it holds the capture and lies under the pointer; the release that follows
  // must not reach it.
  delete p;
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(Screen->MouseControl(), nullptr);
  env.Windows().MouseUp(15, 15);
  env.Loop().ProcessPending();
  EXPECT_EQ(form->ControlCount(), 0);
}

// A control taken off its form has no form to tell when it goes; the screen must still forget it.
TEST(ControlTest, AControlTakenOffItsFormAndDestroyedLeavesNoPointerBehind) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 80, 60);
  Log log;
  TProbe* p = AddProbe(form, "p", Bounds(10, 10, 10, 10), &log);
  form->Show();
  env.Windows().MouseMove(15, 15);
  env.Loop().ProcessPending();
  ASSERT_EQ(Screen->MouseControl(), p);
  p->SetParent(nullptr);
  delete p;
  EXPECT_EQ(Screen->MouseControl(), nullptr);
  env.Windows().MouseMove(40, 40);
  env.Loop().ProcessPending();
  // With no probe there, the form itself is the control under the pointer.
  EXPECT_EQ(Screen->MouseControl(), form);
}

}  // namespace
}  // namespace platform
