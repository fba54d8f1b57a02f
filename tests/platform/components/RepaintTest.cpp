/*
 * Checks repainting by the pixels the headless window shows and by counting each probe's paints.
 * Invalidate leaves the window alone until the loop runs, then paints from the bottom up; Refresh
 * paints at once over what is there. A magenta patch drawn straight onto the window tells pixels
 * painted again from pixels left alone. The second half puts a window system that can return its
 * presented pixels before the headless one, and checks when an idle form drops its back buffer and
 * how it gets the picture back.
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

constexpr uint32_t kStale = 0xFF00FF;  // magenta: what the window showed before

// A 60 x 20 blue form; a red surface over its left 20 columns; a button at (10, 5) of 10 x 10
// that paints green only into its left half; a yellow control above the button's right edge.
// Shown, with the button's style as given.
struct Scene {
  // Holds plain pointers only, so the controls live on when a local Scene goes out of scope.
  explicit Scene(TControlStyle buttonStyle) {
    form = MakeForm(0, 0, 60, 20, clBlue);
    // Covers columns 0 to 14, so it lies under the button's left half only; the button's right
    // half, columns 15 to 19, has the bare form beneath.
    surface = AddProbe(form, "surface", Bounds(0, 0, 15, 20));
    surface->Fill = clRed;
    button = AddProbe(form, "button", Bounds(10, 5, 10, 10));
    button->Fill = clLime;
    button->PaintArea = Bounds(0, 0, 5, 10);
    button->SetControlStyle(buttonStyle);
    // Columns 18 to 21 over the full height: it hides the button's last two columns.
    above = AddProbe(form, "above", Bounds(18, 0, 4, 20));
    above->Fill = clYellow;
    form->Show();
  }
  TForm* form = nullptr;
  TProbe* surface = nullptr;
  TProbe* button = nullptr;
  TProbe* above = nullptr;
};

class RepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene scene(csCaptureMouse | csDoubleClicks | csOpaque);
    form = scene.form;
    surface = scene.surface;
    button = scene.button;
    above = scene.above;
    window = env.Window(*form);
    // Stale content where the button is, drawn straight onto the window.
    TCanvas* canvas = form->Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(kStale));
    // This also covers the yellow control's part of the button's rectangle, so yellow at (19, 7)
    // later means that control was painted again.
    canvas->FillRect(Bounds(10, 5, 10, 10));
  }
  uint32_t Shown(int x, int y) const { return window->Shown.At(x, y); }

  headless::HeadlessEnvironment env;
  TForm* form = nullptr;
  TProbe* surface = nullptr;
  TProbe* button = nullptr;
  TProbe* above = nullptr;
  const headless::HeadlessWindowSystem::Window* window = nullptr;
};

TEST_F(RepaintTest, ShowingPaintsEverythingBottomUp) {
  TForm* fresh = MakeForm(100, 0, 60, 20, clBlue);
  TProbe* s = AddProbe(fresh, "s", Bounds(0, 0, 15, 20));
  s->Fill = clRed;
  fresh->Show();
  // Read without running the loop: Show() has painted already.
  const auto* w = env.Window(*fresh);
  EXPECT_EQ(w->Shown.At(0, 0), static_cast<uint32_t>(clRed));
  EXPECT_EQ(w->Shown.At(30, 0), static_cast<uint32_t>(ColorToRGB(clBlue)));
}

TEST_F(RepaintTest, FormCanvasDrawsStraightOntoTheWindow) {
  EXPECT_EQ(Shown(12, 7), kStale);
  form->Canvas()->SetPixel(40, 3, PALETTERGB(239, 239, 0));
  // Red is the lowest byte of a colour, so (239, 239, 0) reads 0x00EFEF.
  EXPECT_EQ(Shown(40, 3), 0x00EFEFu);  // shown at once, palette flag dropped
  EXPECT_EQ(form->Canvas()->Pixel(40, 3), RGB(239, 239, 0));
}

TEST_F(RepaintTest, RequestedRepaintWaitsForThePaintThenPaintsFromTheBottomUp) {
  int surfacePaints = surface->Paints;
  button->Invalidate();
  EXPECT_EQ(Shown(12, 7), kStale);  // nothing before the window's next paint
  env.Loop().ProcessPending();
  // The surface shares columns 10 to 14 with the button, so it is painted again beneath it.
  EXPECT_EQ(surface->Paints, surfacePaints + 1);
  EXPECT_EQ(Shown(12, 7), static_cast<uint32_t>(clLime));  // the button's own pixels
  EXPECT_EQ(Shown(16, 7), kStale);  // opaque: no form background where it paints nothing
  EXPECT_EQ(Shown(14, 7), static_cast<uint32_t>(clLime));
  EXPECT_EQ(Shown(19, 7), static_cast<uint32_t>(clYellow));  // the control above, over it
}

TEST_F(RepaintTest, RequestedRepaintOfANonOpaqueControlHasTheBackgroundBeneath) {
  button->SetControlStyle(csCaptureMouse);  // not opaque
  button->Invalidate();
  env.Loop().ProcessPending();
  EXPECT_EQ(Shown(12, 7), static_cast<uint32_t>(clLime));
  // Column 16 lies right of the surface and outside what the button fills, so the form's own blue
  // shows.
  EXPECT_EQ(Shown(16, 7), static_cast<uint32_t>(ColorToRGB(clBlue)));
  EXPECT_EQ(Shown(19, 7), static_cast<uint32_t>(clYellow));
}

TEST_F(RepaintTest, OpaqueControlOverTheSurfaceGetsTheSurfacePaintedBeneath) {
  // Move the surface under the whole button: the part the button leaves shows the surface.
  surface->SetWidth(30);
  // Finishes the repaint caused by the new width before the magenta goes on; left pending, it
  // would paint over the patch together with the button's own request.
  env.Loop().ProcessPending();
  TCanvas* canvas = form->Canvas();
  canvas->Brush()->SetColor(static_cast<TColor>(kStale));
  canvas->FillRect(Bounds(10, 5, 10, 10));
  button->Invalidate();
  env.Loop().ProcessPending();
  EXPECT_EQ(Shown(12, 7), static_cast<uint32_t>(clLime));
  EXPECT_EQ(Shown(16, 7), static_cast<uint32_t>(clRed));
}

TEST_F(RepaintTest, ImmediateRepaintPaintsOverWhatIsShownThenTheControlsAbove) {
  int surfacePaints = surface->Paints;
  int abovePaints = above->Paints;
  button->Refresh();
  // No dispatch: it is on the window already.
  EXPECT_EQ(Shown(12, 7), static_cast<uint32_t>(clLime));
  EXPECT_EQ(Shown(16, 7), kStale);  // what lies beneath is not drawn again
  EXPECT_EQ(Shown(19, 7), static_cast<uint32_t>(clYellow));
  EXPECT_EQ(surface->Paints, surfacePaints);
  EXPECT_EQ(above->Paints, abovePaints + 1);
  // Row 16 is below the button, whose rows end at 14; the yellow from the first showing is still
  // there.
  EXPECT_EQ(Shown(19, 16), static_cast<uint32_t>(clYellow));
}

TEST_F(RepaintTest, AControlCanvasIsClippedToItsRectangle) {
  // Reaches far past the button on all sides, in the button's own coordinates. The points below
  // lie just left of it, just above it, in its last row, in the yellow control over and beside it,
  // and on the form further right.
  button->PaintArea = Bounds(-50, -50, 500, 500);
  button->Refresh();
  EXPECT_EQ(Shown(9, 7), static_cast<uint32_t>(clRed));
  EXPECT_EQ(Shown(16, 4), static_cast<uint32_t>(ColorToRGB(clBlue)));
  EXPECT_EQ(Shown(17, 14), static_cast<uint32_t>(clLime));
  EXPECT_EQ(Shown(20, 7), static_cast<uint32_t>(clYellow));
  EXPECT_EQ(Shown(21, 15), static_cast<uint32_t>(clYellow));
  EXPECT_EQ(Shown(23, 7), static_cast<uint32_t>(ColorToRGB(clBlue)));
}

TEST_F(RepaintTest, RepeatedRequestsArePaintedOnce) {
  int paints = button->Paints;
  button->Invalidate();
  button->Invalidate();
  button->Invalidate();
  env.Loop().ProcessPending();
  // Requests made before the loop runs merge into one paint.
  EXPECT_EQ(button->Paints, paints + 1);
}

TEST_F(RepaintTest, HidingAControlPaintsWhatLayBeneath) {
  button->Hide();
  env.Loop().ProcessPending();
  // Column 12 had the surface beneath the button, column 16 only the form.
  EXPECT_EQ(Shown(12, 7), static_cast<uint32_t>(clRed));
  EXPECT_EQ(Shown(16, 7), static_cast<uint32_t>(ColorToRGB(clBlue)));
}

TEST_F(RepaintTest, PaintMessagesCarryNoDrawingContext) {
  std::vector<uint32_t> seen;
  button->OnMessage = [&](TMessage& m) {
    if (m.Msg == WM_PAINT || m.Msg == WM_ERASEBKGND) {
      seen.push_back(m.Msg);
      EXPECT_EQ(m.WParam, 0u);
    }
  };
  button->Invalidate();
  env.Loop().ProcessPending();
  // Exactly one message: this opaque button is not asked to erase its background.
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_PAINT}));
}

// Headless windows that also say they keep what was presented, and give back on request the
// same pixels, none, or others than were presented.
class KeepingWindows final : public WindowSystem {
 public:
  enum class Gives { Same, Nothing, Other };
  // The base windows are borrowed and must outlive this object.
  explicit KeepingWindows(headless::HeadlessWindowSystem& base) : base_(base) {}
  Gives gives = Gives::Same;

  // Saying yes here is what lets a form drop its back buffer while idle.
  bool KeepsPresented(NativeWindowId) override { return true; }
  bool ReadPresented(NativeWindowId window, PixelBuffer& image) override {
    const auto* w = base_.Find(window);
    if (w == nullptr || gives == Gives::Nothing) {
      return false;
    }
    image = w->Shown;
    if (gives == Gives::Other) {
      // One changed pixel, in the last corner of the 60 x 20 form, is enough to make the picture
      // differ.
      image.Set(59, 19, 0x123456);
    }
    return true;
  }

  // The remaining calls pass straight to the headless windows, so env.Window() still finds each
  // form's window.
  NativeWindowId CreateWindow(const WindowParams& p) override { return base_.CreateWindow(p); }
  void DestroyWindow(NativeWindowId w) override { base_.DestroyWindow(w); }
  void Present(NativeWindowId w, const PixelBuffer& pixels, const TRect& area) override {
    base_.Present(w, pixels, area);
  }
  void SetShape(NativeWindowId w, const std::vector<TRect>& r) override { base_.SetShape(w, r); }
  void SetBorderless(NativeWindowId w, bool b) override { base_.SetBorderless(w, b); }
  void SetTitle(NativeWindowId w, const std::string& t) override { base_.SetTitle(w, t); }
  void Move(NativeWindowId w, int l, int t) override { base_.Move(w, l, t); }
  void Resize(NativeWindowId w, int width, int h) override { base_.Resize(w, width, h); }
  void Show(NativeWindowId w) override { base_.Show(w); }
  void Hide(NativeWindowId w) override { base_.Hide(w); }
  void Minimize(NativeWindowId w) override { base_.Minimize(w); }
  void Restore(NativeWindowId w) override { base_.Restore(w); }
  void SetCursor(NativeWindowId w, TCursor c) override { base_.SetCursor(w, c); }
  void SetIcon(NativeWindowId w, SharedIcons i) override { base_.SetIcon(w, std::move(i)); }
  TPoint PointerPosition() override { return base_.PointerPosition(); }
  uint32_t PointerButtons() override { return base_.PointerButtons(); }
  TSize ScreenSize() override { return base_.ScreenSize(); }

 private:
  headless::HeadlessWindowSystem& base_;
};

// The picture as painted: the blue form, the red surface, the lime left half of the button,
// the yellow control.
TColor Painted(int x, int y) {
  // Tested from the top control down, the first match wins: (12, 7) lies in both the button and
  // the surface and gives lime.
  if (x >= 18 && x < 22) {
    return ColorToRGB(clYellow);
  }
  if (x >= 10 && x < 15 && y >= 5 && y < 15) {
    return ColorToRGB(clLime);
  }
  if (x < 15) {
    return ColorToRGB(clRed);
  }
  return ColorToRGB(clBlue);
}

class IdleBackBufferTest : public ::testing::Test {
 protected:
  IdleBackBufferTest() {
    // Must come before the scene, so that the form's window is made through the keeping windows.
    WindowSystem::SetCurrent(&keeping);
    Scene scene(csOpaque);
    form = scene.form;
    surface = scene.surface;
    button = scene.button;
    above = scene.above;
    env.Loop().ProcessPending();
  }
  ~IdleBackBufferTest() override {
    // The form goes while the keeping windows are still current, since its window was made through
    // them. The headless ones are put back before the member that wraps them is destroyed.
    delete form;
    WindowSystem::SetCurrent(&env.Windows());
  }
  // Time passes with nothing drawn.
  void Idle(int ms) {
    // Goes in steps of 50 ms and runs the loop after each, so timers fire about when they are due
    // and not all after one jump.
    for (int t = 0; t < ms; t += 50) {
      env.Driver().AdvanceMs(50);
      env.Loop().ProcessPending();
    }
  }
  // Reading pixels makes the form take its back buffer again, so check HoldsBackBuffer() before
  // calling this when the buffer should be gone.
  bool FormReadsAsPainted() {
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 60; ++x) {
        if (ColorToRGB(form->Canvas()->Pixel(x, y)) != Painted(x, y)) {
          return false;
        }
      }
    }
    return true;
  }

  headless::HeadlessEnvironment env;
  KeepingWindows keeping{env.Windows()};
  TForm* form = nullptr;
  TProbe* surface = nullptr;
  TProbe* button = nullptr;
  TProbe* above = nullptr;
};

TEST_F(IdleBackBufferTest, GoesOnlyOnceUndrawnAWhileAndOnlyWhereTheWindowGivesTheSamePixels) {
  struct Case {
    KeepingWindows::Gives gives;
    bool goes;
  };
  // Drawn more often than the check: kept all along.
  for (int i = 0; i < 10; ++i) {
    // Ten rounds make 1000 ms in all, more than the 600 ms that suffice below when nothing is
    // drawn.
    Idle(100);
    button->Invalidate();
    env.Loop().ProcessPending();
    ASSERT_TRUE(form->HoldsBackBuffer());
  }
  for (Case c : {Case{KeepingWindows::Gives::Same, true}, Case{KeepingWindows::Gives::Other, false},
                 Case{KeepingWindows::Gives::Nothing, false}}) {
    SCOPED_TRACE(static_cast<int>(c.gives));
    keeping.gives = c.gives;
    button->Invalidate();  // drawn: the back buffer is in use again
    env.Loop().ProcessPending();
    ASSERT_TRUE(form->HoldsBackBuffer());
    Idle(200);
    EXPECT_TRUE(form->HoldsBackBuffer());  // too soon
    // Now 600 ms since the last drawing: the check has run and compared the window's pixels with
    // the buffer. Only an exact match lets the buffer go.
    Idle(400);
    EXPECT_EQ(form->HoldsBackBuffer(), !c.goes);
    EXPECT_TRUE(FormReadsAsPainted());
    EXPECT_TRUE(form->HoldsBackBuffer());
  }
}

TEST_F(IdleBackBufferTest, DrawingAfterwardsStartsFromTheWindowsPictureAndPaintsOnlyWhatChanged) {
  Idle(600);
  ASSERT_FALSE(form->HoldsBackBuffer());
  // The surface does not touch the yellow control, so an unchanged count shows that the picture
  // was read back from the window and not painted anew.
  const int surfacePaints = surface->Paints;
  above->Fill = clMaroon;
  above->Invalidate();
  env.Loop().ProcessPending();
  EXPECT_TRUE(form->HoldsBackBuffer());
  EXPECT_EQ(surface->Paints, surfacePaints);
  const auto* w = env.Window(*form);
  EXPECT_EQ(w->Shown.At(19, 3), static_cast<uint32_t>(ColorToRGB(clMaroon)));
  // Yellow again, because Painted() expects that colour.
  above->Fill = clYellow;
  above->Invalidate();
  env.Loop().ProcessPending();
  EXPECT_TRUE(FormReadsAsPainted());
}

TEST_F(IdleBackBufferTest, AWindowThatLostThePictureMeanwhileHasItAllPaintedAgain) {
  Idle(600);
  ASSERT_FALSE(form->HoldsBackBuffer());
  // The buffer is already gone and the window can no longer supply the picture, so painting the
  // form afresh is the only way back. The surface's count shows it, as the request itself did not
  // touch the surface.
  keeping.gives = KeepingWindows::Gives::Nothing;
  const int surfacePaints = surface->Paints;
  above->Invalidate();
  env.Loop().ProcessPending();
  EXPECT_GT(surface->Paints, surfacePaints);
  EXPECT_TRUE(FormReadsAsPainted());
}

TEST_F(IdleBackBufferTest, AFormThatGoesTakesItsCheckWithIt) {
  Idle(600);
  ASSERT_FALSE(form->HoldsBackBuffer());
  // Once the buffer is dropped no timer stays armed, so the one seen next belongs to the other
  // form.
  ASSERT_FALSE(env.Loop().TimeToNextTimer().has_value());
  TForm* other = MakeForm(100, 0, 30, 10, clRed);
  other->Show();
  env.Loop().ProcessPending();
  ASSERT_TRUE(env.Loop().TimeToNextTimer().has_value());
  delete other;
  EXPECT_FALSE(env.Loop().TimeToNextTimer().has_value());
}

TEST_F(RepaintTest, AWindowSystemThatKeepsNoPictureLeavesTheBackBufferAndArmsNoTimer) {
  button->Invalidate();
  env.Loop().ProcessPending();
  // This fixture uses the plain headless windows. No check is armed for them, and even 5000 ms of
  // idling leaves the buffer in place.
  EXPECT_FALSE(env.Loop().TimeToNextTimer().has_value());
  env.Driver().AdvanceMs(5000);
  env.Loop().ProcessPending();
  EXPECT_TRUE(form->HoldsBackBuffer());
}

}  // namespace
}  // namespace platform
