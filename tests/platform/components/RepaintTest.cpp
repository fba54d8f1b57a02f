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
class RepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm(0, 0, 60, 20, clBlue);
    surface = AddProbe(form, "surface", Bounds(0, 0, 15, 20));
    surface->Fill = clRed;
    button = AddProbe(form, "button", Bounds(10, 5, 10, 10));
    button->Fill = clLime;
    button->PaintArea = Bounds(0, 0, 5, 10);
    button->SetControlStyle(csCaptureMouse | csDoubleClicks | csOpaque);
    above = AddProbe(form, "above", Bounds(18, 0, 4, 20));
    above->Fill = clYellow;
    form->Show();
    window = env.Window(*form);
    // Stale content where the button is, drawn straight onto the window.
    TCanvas* canvas = form->Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(kStale));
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
  const auto* w = env.Window(*fresh);
  EXPECT_EQ(w->Shown.At(0, 0), static_cast<uint32_t>(clRed));
  EXPECT_EQ(w->Shown.At(30, 0), static_cast<uint32_t>(ColorToRGB(clBlue)));
}

TEST_F(RepaintTest, FormCanvasDrawsStraightOntoTheWindow) {
  EXPECT_EQ(Shown(12, 7), kStale);
  form->Canvas()->SetPixel(40, 3, PALETTERGB(239, 239, 0));
  EXPECT_EQ(Shown(40, 3), 0x00EFEFu);  // shown at once, palette flag dropped
  EXPECT_EQ(form->Canvas()->Pixel(40, 3), RGB(239, 239, 0));
}

TEST_F(RepaintTest, RequestedRepaintWaitsForThePaintThenPaintsFromTheBottomUp) {
  int surfacePaints = surface->Paints;
  button->Invalidate();
  EXPECT_EQ(Shown(12, 7), kStale);  // nothing before the window's next paint
  env.Loop().ProcessPending();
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
  EXPECT_EQ(Shown(16, 7), static_cast<uint32_t>(ColorToRGB(clBlue)));
  EXPECT_EQ(Shown(19, 7), static_cast<uint32_t>(clYellow));
}

TEST_F(RepaintTest, OpaqueControlOverTheSurfaceGetsTheSurfacePaintedBeneath) {
  // Move the surface under the whole button: the part the button leaves shows the surface.
  surface->SetWidth(30);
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
  EXPECT_EQ(Shown(19, 16), static_cast<uint32_t>(clYellow));
}

TEST_F(RepaintTest, AControlCanvasIsClippedToItsRectangle) {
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
  EXPECT_EQ(button->Paints, paints + 1);
}

TEST_F(RepaintTest, HidingAControlPaintsWhatLayBeneath) {
  button->Hide();
  env.Loop().ProcessPending();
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
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_PAINT}));
}

}  // namespace
}  // namespace platform
