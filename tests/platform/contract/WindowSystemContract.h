#pragma once

// One contract for every window system: the headless one the program's tests run on and each
// real backend, checked as a user meets it (the pointer moved, the screen read back). A shaped
// window shows its picture inside its shape and what is beneath outside, a left drag on the
// surface moves the window by the pointer's distance, a press on a button clicks it and leaves
// the window in place, a press on a cut corner reaches the window beneath, and a quick pair of
// presses comes as a double click. If one backend did these differently, a test passing on the
// headless windows would say nothing about the real ones.
//
// A backend joins with one small file: a struct with the members below, and
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, WindowSystemContract, ::testing::Types<Struct>);
//
//   void SetUp();        // installs its services and Application, with the windows shown at
//                        // Scale(); may use gtest assertions, a fatal failure ends the test
//   void TearDown();     // takes them down again
//   int Scale() const;   // display pixels a side for each of the program's pixels
//   platform::EventLoop& Loop();
//   // Runs `work` (which may only run tools and sleep) while the loop dispatches.
//   void WhileLooping(const std::function<void()>& work);
//   // The pointer's steps, in the program's pixels, each taken in before the next.
//   void Input(const std::vector<PointerStep>& steps);
//   // A rectangle of the screen, in display pixels, colours as the platform holds them.
//   test_support::Screenshot Grab(int left, int top, int width, int height);
//   // Where the system has put the window's top-left corner, in display pixels.
//   platform::TPoint NativePosition(const platform::TForm& form);

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "platform/services/Regions.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "skin/GlyphCache.h"
#include "tests/platform/components/GuiFixtures.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/support/Screenshot.h"

namespace platform::testing {

struct PointerStep {
  enum Kind { MoveTo, MoveBy, Press, Release, Click, DoubleClick };
  Kind What;
  int X = 0;  // MoveTo: a screen point; MoveBy: a distance; the left button for the rest
  int Y = 0;
};
inline PointerStep MoveTo(int x, int y) {
  return {PointerStep::MoveTo, x, y};
}
inline PointerStep MoveBy(int dx, int dy) {
  return {PointerStep::MoveBy, dx, dy};
}
inline const PointerStep kPress{PointerStep::Press};
inline const PointerStep kRelease{PointerStep::Release};
inline const PointerStep kClick{PointerStep::Click};
inline const PointerStep kDoubleClick{PointerStep::DoubleClick};

template <class Backend>
class WindowSystemContract : public ::testing::Test {
 protected:
  // The skinned window: 40 x 30, cut to three bands, its left half green and its right half
  // red; beneath it a checker of two colours in 3-pixel cells (the program's pixels), 40
  // pixels beyond it on each side.
  static constexpr int kLeft = 150;
  static constexpr int kTop = 100;
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 30;
  static constexpr int kUnderMargin = 40;
  static constexpr TColor kLeftHalf = RGB(10, 200, 30);
  static constexpr TColor kRightHalf = RGB(240, 20, 90);
  static inline const std::vector<TRect> kShape{{5, 0, 35, 10}, {0, 10, 40, 20}, {10, 20, 30, 30}};

  static bool InShape(int x, int y) {
    for (const TRect& r : kShape) {
      if (r.Contains(x, y)) {
        return true;
      }
    }
    return false;
  }
  static TColor PictureAt(int x, int) { return x < kWidth / 2 ? kLeftHalf : kRightHalf; }
  static TColor CheckerAt(int x, int y) {
    return ((x / 3) + (y / 3)) % 2 == 0 ? RGB(250, 250, 250) : RGB(30, 60, 200);
  }

  void SetUp() override {
    ASSERT_EQ(skin::SharedGlyphCache, nullptr);
    backend.SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    ready = true;
    scale = backend.Scale();
  }
  void TearDown() override {
    if (ready) {
      backend.TearDown();
    }
    EXPECT_EQ(skin::SharedGlyphCache, nullptr);
  }

  // A point of the program's screen on the display.
  int Shown(int programCoordinate) const { return programCoordinate * scale; }

  // Polls the screen's rectangle (display pixels) until `check` accepts it or 10 s have passed.
  bool ScreenShows(int left, int top, int width, int height,
                   const std::function<bool(const test_support::Screenshot&)>& check,
                   test_support::Screenshot* last) {
    bool ok = false;
    backend.WhileLooping([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      do {
        *last = backend.Grab(left, top, width, height);
        ok = last->Width == width && check(*last);
        if (!ok) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      } while (!ok && std::chrono::steady_clock::now() < deadline);
    });
    return ok;
  }

  TForm* ShowChecker() {
    auto* under = new TForm(Application);
    under->SetBorderStyle(bsNone);
    const int w = kWidth + 2 * kUnderMargin;
    const int h = kHeight + 2 * kUnderMargin;
    under->SetBounds(kLeft - kUnderMargin, kTop - kUnderMargin, w, h);
    checker = new TImage(under);
    checker->SetParent(under);
    checker->SetBounds(0, 0, w, h);
    checker->Picture()->LoadFromBytes(
        skin::test::MakeBmp8(w, h, {CheckerAt(0, 0), CheckerAt(3, 0)}, [](int x, int y) {
          const int sx = x + kLeft - kUnderMargin;
          const int sy = y + kTop - kUnderMargin;
          return static_cast<uint8_t>(CheckerAt(sx, sy) == CheckerAt(0, 0) ? 0 : 1);
        }));
    under->Show();
    return under;
  }

  // The skinned window, with the drag cursor on its surface; `before` adds to it while it
  // loads.
  TForm* ShowSkinned(const std::function<void(TForm*)>& before = nullptr) {
    auto* form = new TForm(Application);
    form->BeginLoading();
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    surface = new skin::TCoolForm(form);
    surface->SetParent(form);
    surface->SetCursor(crDrag);
    surface->Picture()->LoadFromBytes(skin::test::MakeBmp8(
        kWidth, kHeight, {kLeftHalf, kRightHalf},
        [](int x, int y) { return static_cast<uint8_t>(PictureAt(x, y) == kLeftHalf ? 0 : 1); }));
    EXPECT_TRUE(ReadBinaryProperty(*surface, "Mask2",
                                   skin::test::MakeMaskValue(skin::test::MakeRgnData(kShape))));
    if (before) {
      before(form);
    }
    form->EndLoading();
    form->Show();
    return form;
  }

  // The skinned window shows at the program's (left, top): its picture inside the shape.
  bool ShowsPictureAt(int left, int top) {
    test_support::Screenshot shot;
    const int s = scale;
    return ScreenShows(
        Shown(left), Shown(top), Shown(kWidth), Shown(kHeight),
        [s](const test_support::Screenshot& seen) {
          return seen.At(2 * s, 15 * s) == static_cast<uint32_t>(PictureAt(2, 15)) &&
                 seen.At(6 * s, 1 * s) == static_cast<uint32_t>(PictureAt(6, 1)) &&
                 seen.At(33 * s, 25 * s) != static_cast<uint32_t>(PictureAt(33, 25));
        },
        &shot);
  }

  static skin::TCoolButton* AddButton(TForm* form) {
    auto* button = new skin::TCoolButton(form);
    button->SetParent(form);
    button->SetBounds(12, 12, 16, 6);
    button->Glyph()->LoadFromBytes(skin::test::MakeStrip(16, 6));
    return button;
  }

  Backend backend;
  bool ready = false;
  int scale = 1;
  skin::TCoolForm* surface = nullptr;
  TImage* checker = nullptr;
};

TYPED_TEST_SUITE_P(WindowSystemContract);

// Two bands: a 120 x 30 bar and below it a 60 x 50 block, centred.
inline HRGN TwoBandRegion() {
  TRegion region({Rect(0, 0, 120, 30), Rect(30, 30, 90, 80)});
  std::vector<uint8_t> bytes = region.ToRgnData();
  return ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
}

TYPED_TEST_P(WindowSystemContract,
             ShapedWindowShowsItsPictureInsideTheShapeAndWhatIsBeneathOutside) {
  using T = WindowSystemContract<TypeParam>;
  this->ShowChecker();
  this->ShowSkinned();
  test_support::Screenshot shot;
  const int s = this->scale;
  const bool settled = this->ScreenShows(
      this->Shown(T::kLeft), this->Shown(T::kTop), this->Shown(T::kWidth), this->Shown(T::kHeight),
      [s](const test_support::Screenshot& seen) {
        return seen.At(20 * s, 15 * s) == static_cast<uint32_t>(T::PictureAt(20, 15)) &&
               seen.At(0, 0) == static_cast<uint32_t>(T::CheckerAt(T::kLeft, T::kTop));
      },
      &shot);
  ASSERT_TRUE(settled) << "the shaped window did not appear over the checker";
  // Every pixel of the display: each of the program's pixels an exact s x s block, the cut
  // corners showing the window beneath.
  int inside = 0;
  for (int y = 0; y < T::kHeight * s; ++y) {
    for (int x = 0; x < T::kWidth * s; ++x) {
      const int px = x / s;
      const int py = y / s;
      const TColor expected =
          T::InShape(px, py) ? T::PictureAt(px, py) : T::CheckerAt(T::kLeft + px, T::kTop + py);
      inside += T::InShape(px, py) ? 1 : 0;
      ASSERT_EQ(shot.At(x, y), static_cast<uint32_t>(expected)) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(inside, (30 * 10 + 40 * 10 + 20 * 10) * s * s);
}

// A shape set on a shown window cuts it, and what is drawn on its canvas outside a paint shows.
TYPED_TEST_P(WindowSystemContract, ABandedShapeShowsTheWindowInsideAndWhatIsBeneathOutside) {
  TForm* beneath = MakeForm(0, 0, 400, 300, clBlue);
  beneath->Show();
  TForm* shaped = MakeForm(100, 100, 120, 80, clRed);
  TProbe* face = AddProbe(shaped, "face", Bounds(0, 0, 120, 80));
  face->Fill = clYellow;
  face->PaintArea = Bounds(40, 0, 40, 80);  // a yellow stripe down the middle
  shaped->Show();
  ASSERT_EQ(SetWindowRgn(shaped, TwoBandRegion(), true), 1);
  const int s = this->scale;
  test_support::Screenshot shot;
  // Read where the program's pixel (x, y) shows: the top-left of its block.
  const auto at = [&shot, s](int x, int y) { return shot.At(x * s, y * s); };
  ASSERT_TRUE(this->ScreenShows(
      0, 0, 400 * s, 300 * s,
      [&](const test_support::Screenshot&) {
        return at(102, 102) == static_cast<uint32_t>(clRed) &&
               at(105, 160) == static_cast<uint32_t>(clBlue);
      },
      &shot))
      << "the shaped window did not appear";
  shaped->Canvas()->SetPixel(5, 5, clLime);
  ASSERT_TRUE(this->ScreenShows(
      0, 0, 400 * s, 300 * s,
      [&](const test_support::Screenshot&) {
        return at(105, 105) == static_cast<uint32_t>(clLime);
      },
      &shot))
      << "what was drawn on the canvas did not show";
  EXPECT_EQ(at(100 + 2, 100 + 2), static_cast<uint32_t>(clRed));       // inside, bar
  EXPECT_EQ(at(100 + 5, 100 + 5), static_cast<uint32_t>(clLime));      // drawn straight on
  EXPECT_EQ(at(100 + 50, 100 + 60), static_cast<uint32_t>(clYellow));  // inside, block
  EXPECT_EQ(at(100 + 35, 100 + 60), static_cast<uint32_t>(clRed));
  EXPECT_EQ(at(100 + 5, 100 + 60), static_cast<uint32_t>(clBlue));  // outside: beneath
  EXPECT_EQ(at(100 + 110, 100 + 75), static_cast<uint32_t>(clBlue));
  EXPECT_EQ(at(100 + 119, 100 + 29), static_cast<uint32_t>(clRed));
  EXPECT_EQ(at(100 + 119, 100 + 30), static_cast<uint32_t>(clBlue));
}

TYPED_TEST_P(WindowSystemContract, LeftDragOnThePictureMovesTheWindowByThePointersDistance) {
  using T = WindowSystemContract<TypeParam>;
  TForm* form = this->ShowSkinned();
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  this->backend.Input({MoveTo(T::kLeft + 20, T::kTop + 15), kPress, MoveBy(10, 5), MoveBy(25, -3),
                       MoveBy(-5, 14), kRelease});
  EXPECT_EQ(form->Left(), T::kLeft + 30);
  EXPECT_EQ(form->Top(), T::kTop + 16);
  EXPECT_TRUE(this->ShowsPictureAt(T::kLeft + 30, T::kTop + 16));
}

// The move the program asks of the system (the skin surface's way): the window follows the
// pointer, the system has it there too, and a press on a control of it is no move.
TYPED_TEST_P(WindowSystemContract, DraggingTheSurfaceMovesTheWindowAndAButtonPressDoesNot) {
  TForm* beneath = MakeForm(0, 0, 400, 300, clBlue);
  beneath->Show();
  std::vector<std::string> log;
  TForm* form = MakeForm(200, 200, 120, 80, clRed);
  TProbe* area = AddProbe(form, "surface", Bounds(0, 0, 120, 80), &log);
  area->OnMouseDown = [form](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft) {
      ReleaseCapture();
      SendMessage(form, WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    }
  };
  TProbe* button = AddProbe(form, "button", Bounds(40, 40, 30, 30), &log);
  button->Fill = clLime;
  form->Show();
  SetWindowRgn(form, TwoBandRegion(), true);
  const int s = this->scale;
  test_support::Screenshot shot;
  ASSERT_TRUE(this->ScreenShows(
      0, 0, 400 * s, 300 * s,
      [s](const test_support::Screenshot& seen) {
        return seen.At(202 * s, 202 * s) == static_cast<uint32_t>(clRed);
      },
      &shot))
      << "the window did not appear";

  this->backend.Input({MoveTo(210, 210), kPress, MoveBy(30, 20), MoveBy(20, 15), kRelease});
  EXPECT_EQ(form->Left(), 250);
  EXPECT_EQ(form->Top(), 235);
  const TPoint native = this->backend.NativePosition(*form);
  EXPECT_EQ(native.X, 250 * s);
  EXPECT_EQ(native.Y, 235 * s);
  this->ScreenShows(
      0, 0, 400 * s, 300 * s,
      [s](const test_support::Screenshot& seen) {
        return seen.At(252 * s, 237 * s) == static_cast<uint32_t>(clRed) &&
               seen.At(202 * s, 202 * s) == static_cast<uint32_t>(clBlue);
      },
      &shot);
  EXPECT_EQ(shot.At(252 * s, 237 * s), static_cast<uint32_t>(clRed));
  EXPECT_EQ(shot.At(202 * s, 202 * s), static_cast<uint32_t>(clBlue));

  log.clear();
  this->backend.Input({MoveTo(305, 290), kClick});  // the button's middle
  EXPECT_EQ(form->Left(), 250);
  EXPECT_EQ(form->Top(), 235);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "button:downL 15,15");
  EXPECT_EQ(log[log.size() - 2], "button:click");
}

// A press that moves the pointer a little on a button is a click, not a drag.
TYPED_TEST_P(WindowSystemContract, PressOnAButtonClicksItAndLeavesTheWindowInPlace) {
  using T = WindowSystemContract<TypeParam>;
  skin::TCoolButton* button = nullptr;
  TForm* form = this->ShowSkinned([&](TForm* f) { button = T::AddButton(f); });
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  this->backend.Input({MoveTo(T::kLeft + 20, T::kTop + 14), kPress, MoveBy(3, 1), kRelease});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->Left(), T::kLeft);
  EXPECT_EQ(form->Top(), T::kTop);
}

TYPED_TEST_P(WindowSystemContract, PressOnAButtonClicksItAndOnACutCornerReachesTheWindowBeneath) {
  using T = WindowSystemContract<TypeParam>;
  TForm* under = this->ShowChecker();
  int underPresses = 0;
  this->checker->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    ++underPresses;
  };
  skin::TCoolButton* button = nullptr;
  TForm* form = this->ShowSkinned([&](TForm* f) { button = T::AddButton(f); });
  int clicks = 0;
  int surfacePresses = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  this->surface->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    ++surfacePresses;
  };
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  // The button's opaque pixel; then the top-left corner, cut from the shape: the checker
  // beneath gets that press.
  this->backend.Input(
      {MoveTo(T::kLeft + 20, T::kTop + 14), kClick, MoveTo(T::kLeft + 1, T::kTop + 1), kClick});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(surfacePresses, 0);
  EXPECT_EQ(underPresses, 1);
  EXPECT_EQ(form->Left(), T::kLeft);
  EXPECT_EQ(form->Top(), T::kTop);
  EXPECT_EQ(under->Left(), T::kLeft - T::kUnderMargin);
}

// The second press of a quick pair reaches the button as a double click (a press with
// ssDouble).
TYPED_TEST_P(WindowSystemContract, DoubleClickOnAButtonReachesItAsADoubleClick) {
  using T = WindowSystemContract<TypeParam>;
  skin::TCoolButton* button = nullptr;
  this->ShowSkinned([&](TForm* f) { button = T::AddButton(f); });
  std::vector<std::string> presses;
  button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int, int) {
    presses.push_back((shift & ssDouble) != 0 ? "down2" : "down");
  };
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  this->backend.Input({MoveTo(T::kLeft + 20, T::kTop + 14), kDoubleClick});
  EXPECT_EQ(presses, (std::vector<std::string>{"down", "down2"}));
}

REGISTER_TYPED_TEST_SUITE_P(WindowSystemContract,
                            ShapedWindowShowsItsPictureInsideTheShapeAndWhatIsBeneathOutside,
                            ABandedShapeShowsTheWindowInsideAndWhatIsBeneathOutside,
                            LeftDragOnThePictureMovesTheWindowByThePointersDistance,
                            DraggingTheSurfaceMovesTheWindowAndAButtonPressDoesNot,
                            PressOnAButtonClicksItAndLeavesTheWindowInPlace,
                            PressOnAButtonClicksItAndOnACutCornerReachesTheWindowBeneath,
                            DoubleClickOnAButtonReachesItAsADoubleClick);

}  // namespace platform::testing
