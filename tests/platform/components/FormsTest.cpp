/*
 * Exercises forms, modal loops, message boxes, window dragging, minimising and timers on a
 * headless window system whose clock the tests can advance. Input and timer ticks are handled when
 * a loop runs: ProcessPending, Application->Run, or the nested loop inside ShowModal, ShowMessage
 * and the system move. Those nested calls block, so the steps that end them are handed over
 * beforehand as a script. Probes and handlers append to a log, which the tests compare to check
 * both what happened and in what order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Dialogs.h"
#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "tests/platform/components/GuiFixtures.h"

namespace platform {
namespace {

using platform::testing::AddProbe;
using platform::testing::MakeForm;
using platform::testing::TProbe;
using Log = std::vector<std::string>;

// A window class applying a stored layout, as the program's windows do.
class TLayoutForm : public TForm {
 public:
  // Properties, children and OnCreate are set between BeginLoading and EndLoading, and EndLoading
  // then runs the Loaded calls and OnCreate. OnCreate has to be assigned before it. EndLoading is
  // called inside this constructor, so the Loaded override reached is the one of this class; a
  // class derived from it would not get its own called here.
  TLayoutForm(TComponent* owner, Log& log) : TForm(owner), log_(log) {
    BeginLoading();
    SetName("LayoutForm");
    SetBorderStyle(bsNone);
    SetClientWidth(40);
    SetClientHeight(30);
    First = new Recorder(this, "First", log_);
    First->SetParent(this);
    Second = new Recorder(this, "Second", log_);
    Second->SetParent(this);
    OnCreate = Bind(this, &TLayoutForm::FormCreate);
    EndLoading();
  }
  void Loaded() override {
    log_.push_back("form loaded");
    TForm::Loaded();
  }
  // The text differs if loading has not ended yet, so the log proves that OnCreate comes after the
  // loading state is cleared.
  void FormCreate(TObject*) { log_.push_back(IsLoading() ? "create while loading" : "create"); }

  class Recorder : public TGraphicControl {
   public:
    Recorder(TComponent* owner, std::string name, Log& log) : TGraphicControl(owner), log_(log) {
      SetName(name);
    }
    void Loaded() override {
      log_.push_back(Name() + " loaded");
      TGraphicControl::Loaded();
    }

   private:
    Log& log_;
  };
  Recorder* First;
  Recorder* Second;

 private:
  Log& log_;
};

TEST(FormTest, LayoutIsAppliedThenLoadedRunsOnEachThenOnCreate) {
  headless::HeadlessEnvironment env;
  Log log;
  auto* form = new TLayoutForm(Application, log);
  EXPECT_EQ(log, (Log{"First loaded", "Second loaded", "form loaded", "create"}));
  EXPECT_EQ(form->ClientWidth(), 40);
  EXPECT_FALSE(form->Visible());
  // Creating the form makes no system window; the handle is still 0.
  EXPECT_EQ(form->Handle(), 0u);
}

TEST(FormTest, FirstFormCreatedIsTheMainFormAndClosingItEndsRun) {
  headless::HeadlessEnvironment env;
  Application->SetTitle("Demo");
  TForm* main = nullptr;
  TForm* second = nullptr;
  Application->CreateForm(main);
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), main);
  Log log;
  // The handler sees the action proposed for the main form, caHide, and leaves it. Closing the
  // main form still ends Run instead of hiding the window.
  main->OnClose = [&](TObject*, TCloseAction& action) {
    log.push_back(action == caHide ? "close caHide" : "close other");
  };
  // The timer is on the stack although main owns it. Its destructor takes it out of main's list at
  // the end of the test, so main does not free it again.
  TTimer timer(main);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) { main->Close(); };
  Application->Run();  // the headless clock runs on to the timer
  EXPECT_EQ(log, (Log{"close caHide"}));
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(main->Visible());  // the main window stays until the application frees it
  EXPECT_FALSE(second->Visible());
}

TEST(FormTest, QuitFromTheSystemTerminatesTheApplication) {
  headless::HeadlessEnvironment env;
  TForm* main = nullptr;
  Application->CreateForm(main);
  // The quit comes before the loop runs, so Run has to find it waiting and return.
  env.Windows().Quit();
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
}

// A quit from the system (a signal to end, the display going away) that comes while a box of
// the start-up is up ends the run there: the main window never shows.
TEST(FormTest, AQuitDuringTheStartUpEndsTheRunBeforeTheMainFormShows) {
  headless::HeadlessEnvironment env;
  TForm* main = nullptr;
  Application->CreateForm(main);
  env.SetAutoDismissMessageBoxes(false);
  // ShowMessage below blocks, and its loop plays these steps: the quit arrives while the box is
  // up, then the box is dismissed so that the call can return.
  env.Script({
      [&] {
        env.Windows().Quit();
        env.Driver().AdvanceMs(10);
      },
      [&] { env.DismissMessageBox(); },
  });
  ShowMessage("The model phrase stays as it was.");
  // The application is already terminated before Run is called, so Run must return without showing
  // the main form.
  ASSERT_TRUE(Application->Terminated());
  Application->Run();
  EXPECT_FALSE(main->Visible());
  EXPECT_EQ(main->Handle(), 0u);
}

TEST(FormTest, CloseActionsOfAFormThatIsNotTheMainForm) {
  headless::HeadlessEnvironment env;
  TForm* main = nullptr;
  Application->CreateForm(main);
  struct Case {
    TCloseAction action;
    bool visible;
    bool freed;
  };
  for (const Case& c :
       {Case{caNone, true, false}, Case{caHide, false, false}, Case{caFree, false, true}}) {
    auto* form = new TForm(Application);
    bool freed = false;
    // A freed form cannot be asked anything, so the outcome is noted in a local variable that
    // outlives it.
    form->OnDestroy = [&](TObject*) { freed = true; };
    form->OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
    form->Show();
    form->Close();
    // Lets the loop finish a release that is put off until after Close.
    env.Loop().ProcessPending();
    EXPECT_EQ(freed, c.freed);
    if (!freed) {
      EXPECT_EQ(form->Visible(), c.visible);
      form->OnDestroy = nullptr;
      // Only a form that survived its close is deleted here; the caFree one is already gone.
      delete form;
    }
  }
  EXPECT_FALSE(Application->Terminated());
}

TEST(FormTest, ScreenCentredPositionIsAppliedWhenShown) {
  headless::HeadlessEnvironment env;
  env.Windows().SetScreenSize(800, 600);
  EXPECT_EQ(Screen->Width(), 800);
  EXPECT_EQ(Screen->Height(), 600);
  TForm* form = MakeForm(200, 108, 568, 372);
  form->SetPosition(poScreenCenter);
  form->Show();
  // The position given to MakeForm gives way to the centre: (800 - 568) / 2 = 116 across and (600
  // - 372) / 2 = 114 down.
  EXPECT_EQ(form->Left(), 116);
  EXPECT_EQ(form->Top(), 114);
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Left, 116);
  EXPECT_TRUE(window->Borderless);
  EXPECT_TRUE(window->Visible);
  EXPECT_EQ(window->Width(), 568);
}

// A modal form with a probe button that ends it.
class ModalTest : public ::testing::Test {
 protected:
  // The main window covers 0 to 100 and the modal one 300 to 350 in both directions, so a click at
  // (10,10) can reach only the first and one at (310,310) only the second.
  void SetUp() override {
    Application->CreateForm(main);
    main->SetBorderStyle(bsNone);
    main->SetBounds(0, 0, 100, 100);
    mainProbe = AddProbe(main, "main", Bounds(0, 0, 100, 100), &log);
    main->Show();
    modal = MakeForm(300, 300, 50, 50);
    okButton = AddProbe(modal, "ok", Bounds(0, 0, 50, 50), &log);
    okButton->OnClick = [this](TObject*) { modal->SetModalResult(mrOk); };
  }

  headless::HeadlessEnvironment env;
  Log log;
  TForm* main = nullptr;
  TProbe* mainProbe = nullptr;
  TForm* modal = nullptr;
  TProbe* okButton = nullptr;
};

TEST_F(ModalTest, ModalLoopDispatchesEverythingAndBlocksOtherWindows) {
  int ticks = 0;
  TTimer timer(main);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  env.Script({
      [&] { env.Windows().Click(10, 10); },  // the main window: blocked
      [&] { env.Driver().AdvanceMs(10); },   // the timer goes on
      [&] { env.Driver().AdvanceMs(10); },
      [&] { env.Windows().Click(310, 310); },  // the modal window's button
  });
  EXPECT_EQ(modal->ShowModal(), mrOk);
  EXPECT_EQ(ticks, 2);
  // The blocked click leaves no trace, not even a delayed one. The click at (310,310) arrives as
  // (10,10) inside the modal form.
  EXPECT_EQ(log, (Log{"ok:downL 10,10", "ok:click", "ok:upL 10,10"}));
  EXPECT_FALSE(modal->Visible());
  EXPECT_FALSE(env.Window(*modal)->Visible);
  EXPECT_FALSE(modal->Modal());
  // Afterwards the main window takes input again.
  env.Windows().Click(10, 10);
  env.Loop().ProcessPending();
  // Guards the iterator arithmetic below, which needs at least three entries.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Log(log.end() - 3, log.end()),
            (Log{"main:downL 10,10", "main:click", "main:upL 10,10"}));
}

TEST_F(ModalTest, CloseEndsTheModalLoopWithCancelUnlessOnCloseRefuses) {
  int refusals = 1;
  modal->OnClose = [&](TObject*, TCloseAction& action) {
    // The first Close finds 1, refuses and leaves 0; the second finds 0, lets the close go on and
    // leaves -1. The final -1 thus proves that the handler ran exactly twice.
    if (refusals-- > 0) {
      action = caNone;
    }
  };
  env.Script({[&] { modal->Close(); }, [&] { modal->Close(); }});
  EXPECT_EQ(modal->ShowModal(), mrCancel);
  EXPECT_EQ(refusals, -1);
}

// The exception leaves through the nested loop and ShowModal. The modal state has to be undone on
// the way, or the main window would stay blocked; the click at the end shows that it is not.
TEST_F(ModalTest, AnExceptionLeavesTheFormHiddenAndNotModal) {
  env.Script({[&] { throw std::runtime_error("boom"); }});
  EXPECT_THROW(modal->ShowModal(), std::runtime_error);
  EXPECT_FALSE(modal->Visible());
  EXPECT_FALSE(modal->Modal());
  env.Windows().Click(10, 10);
  env.Loop().ProcessPending();
  EXPECT_EQ(log, (Log{"main:downL 10,10", "main:click", "main:upL 10,10"}));
}

// SetUp has already shown the main form.
TEST_F(ModalTest, ShowingAVisibleFormModallyIsRefused) {
  EXPECT_THROW(main->ShowModal(), std::logic_error);
}

TEST_F(ModalTest, MessageBoxIsModalTitledAndKeepsTheLoopGoing) {
  Application->SetTitle("Orlenvo");
  env.SetAutoDismissMessageBoxes(false);
  int ticks = 0;
  TTimer timer(main);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  NativeWindowId box = 0;
  env.Script({
      [&] { env.Driver().AdvanceMs(10); },
      [&] {
        ASSERT_TRUE(env.MessageBoxShown());
        // The box is on top of the window stack. Its id is kept rather than its pointer, since the
        // window is gone when the test looks for it again.
        box = env.Windows().Stack().back()->Id;
        env.Windows().Click(10, 10);  // blocked by the box
        env.Driver().AdvanceMs(10);
      },
      [&] { env.DismissMessageBox(); },
  });
  ShowMessage("Audio Out failed because: \rno device");
  // One tick for each advance of 10 ms, both made while the box was up.
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(env.MessageBoxes().size(), 1u);
  EXPECT_EQ(env.MessageBoxes()[0].Title, "Orlenvo");
  EXPECT_EQ(env.MessageBoxes()[0].Text, "Audio Out failed because: \rno device");
  EXPECT_TRUE(log.empty());
  EXPECT_NE(box, 0u);
  EXPECT_EQ(env.Windows().Find(box), nullptr);  // the box's window is gone with it
}

TEST_F(ModalTest, MessageBoxClosesWithItsOkButtonAndShowsTwoLines) {
  env.SetAutoDismissMessageBoxes(false);
  bool seen = false;
  env.Script({[&] {
    const auto* box = env.Windows().Stack().back();
    ASSERT_FALSE(box->Borderless);
    // Text lines in the window text colour, the second line below the first.
    int firstRow = -1;
    // The scan covers the left half of the box and stops at the first black pixel of a row. rows
    // ends as the distance from the first such row to the last: first at 20 and last at 45 would
    // give 25.
    int rows = 0;
    for (int y = 0; y < box->Height(); ++y) {
      for (int x = 0; x < box->Width() / 2; ++x) {
        if (box->Shown.At(x, y) == 0) {
          if (firstRow < 0) {
            firstRow = y;
          }
          rows = y - firstRow;
          break;
        }
      }
    }
    EXPECT_GT(rows, 13);  // two lines of the box font
    // The assertions sit in a script step, where a failed ASSERT leaves only the lambda. The flag
    // tells the test that the step ran and got this far.
    seen = true;
    // The OK button sits centred near the bottom.
    env.Windows().Click(box->Left + box->Width() / 2, box->Top + box->Height() - 20);
  }});
  ShowMessage("first\nsecond");
  EXPECT_TRUE(seen);
}

TEST(MessageBoxTest, WithoutAWatcherTheBoxWaitsForTheUser) {
  headless::HeadlessEnvironment env;
  // With the watcher taken away the environment does not record or dismiss the box, so the typed
  // return has to close it and the list of boxes stays empty.
  SetMessageBoxWatcher(nullptr);
  env.Script({[&] { env.Windows().TypeChar('\r'); }});
  ShowMessage("text");
  EXPECT_TRUE(env.MessageBoxes().empty());
}

// A form that starts the system move when pressed, as the skin surface does.
class DragMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm(100, 100, 50, 50);
    probe = AddProbe(form, "surface", Bounds(0, 0, 50, 50), &log);
    probe->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
      if (button == mbLeft) {
        // The press has given the probe the mouse capture, which is let go before the system move
        // takes over the pointer. SendMessage returns only when the move is over, so the log entry
        // after it marks the end.
        ReleaseCapture();
        SendMessage(form, WM_SYSCOMMAND, SC_DRAGMOVE, 0);
        log.push_back("move ended");
      }
    };
    form->Show();
  }

  headless::HeadlessEnvironment env;
  Log log;
  TForm* form = nullptr;
  TProbe* probe = nullptr;
};

TEST_F(DragMoveTest, ThePointerDragsTheWindowUntilTheButtonIsReleased) {
  int ticks = 0;
  TTimer timer(form);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  // The press at (110,110) holds the window 10 pixels in from its corner, and that offset stays.
  // The pointer at (130,125) puts the window at (120,115), and at (60,40) it puts it at (50,30).
  env.RunScript({
      [&] { env.Windows().MouseDown(110, 110); },
      [&] { env.Windows().MouseMove(130, 125); },
      [&] {
        EXPECT_EQ(form->Left(), 120);
        EXPECT_EQ(form->Top(), 115);
        env.Driver().AdvanceMs(10);  // the nested loop runs timers
      },
      [&] { env.Windows().MouseMove(60, 40); },
      [&] { env.Windows().MouseUp(60, 40); },
  });
  EXPECT_EQ(form->Left(), 50);
  EXPECT_EQ(form->Top(), 30);
  EXPECT_EQ(env.Window(*form)->Left, 50);
  EXPECT_EQ(env.Window(*form)->Top, 30);
  EXPECT_GE(ticks, 1);
  // The move loop took the moves and the release; the next press is an ordinary one.
  EXPECT_EQ(log, (Log{"surface:downL 10,10", "move ended"}));
  // Without this the click would start another move. The window is now at (50,30), so (60,40) is
  // again (10,10) inside it.
  probe->OnMouseDown = nullptr;
  env.Windows().Click(60, 40);
  env.Loop().ProcessPending();
  EXPECT_EQ(log, (Log{"surface:downL 10,10", "move ended", "surface:downL 10,10", "surface:click",
                      "surface:upL 10,10"}));
}

// No script is there to release a button, so the request has to return by itself.
TEST_F(DragMoveTest, WithoutAPressedButtonNothingMoves) {
  SendMessage(form, WM_SYSCOMMAND, SC_DRAGMOVE, 0);
  EXPECT_EQ(form->Left(), 100);
}

// The probe's handler starts the move for the left button only. The window stays at (100,100), so
// the pointer at (130,130) is reported as an ordinary move to (30,30).
TEST_F(DragMoveTest, ARightPressDoesNotStartIt) {
  env.RunScript({
      [&] { env.Windows().MouseDown(110, 110, 1); },
      [&] { env.Windows().MouseMove(130, 130); },
      [&] { env.Windows().MouseUp(130, 130, 1); },
  });
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(log, (Log{"surface:downR 10,10", "surface:move 30,30", "surface:upR 30,30"}));
}

TEST(MinimizeTest, ApplicationMinimisesItsWindowsAndARestoreBringsThemBack) {
  headless::HeadlessEnvironment env;
  TForm* main = nullptr;
  Application->CreateForm(main);
  TForm* other = MakeForm(300, 0, 20, 20);
  main->Show();
  other->Show();
  Application->Minimize();
  env.Loop().ProcessPending();
  EXPECT_TRUE(env.Window(*main)->Minimized);
  EXPECT_TRUE(env.Window(*other)->Minimized);
  // The point lies within the bounds of the second form, but a minimised window is not a drag
  // target.
  EXPECT_EQ(FindDragTarget({305, 5}, true), nullptr);
  // The user restores only the main window; the other one has to follow through the application.
  env.Windows().UserRestore(main->Handle());
  env.Loop().ProcessPending();
  EXPECT_FALSE(env.Window(*main)->Minimized);
  EXPECT_FALSE(env.Window(*other)->Minimized);
  EXPECT_FALSE(Application->IsMinimized());
}

TEST(TimerTest, TicksWhileEnabledWithoutMakingUpMissedTicks) {
  headless::HeadlessEnvironment env;
  int ticks = 0;
  auto* timer = new TTimer(Application);
  timer->SetInterval(10);
  timer->OnTimer = [&](TObject*) { ++ticks; };
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 0);
  env.Driver().AdvanceMs(10);
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 1);
  env.Driver().AdvanceMs(35);  // three intervals late: one tick
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 2);
  timer->SetEnabled(false);
  env.Driver().AdvanceMs(50);
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 2);
  timer->SetEnabled(true);
  // An interval of 0 stops the ticks even though the timer is enabled.
  timer->SetInterval(0);
  env.Driver().AdvanceMs(50);
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 2);
  // The timer is running again when it is deleted. Its destructor has to take it off the loop, or
  // the next advance would call into a freed object.
  timer->SetInterval(5);
  delete timer;
  env.Driver().AdvanceMs(50);
  env.Loop().ProcessPending();
  EXPECT_EQ(ticks, 2);
}

}  // namespace
}  // namespace platform
