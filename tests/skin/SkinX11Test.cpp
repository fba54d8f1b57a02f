/*
 * Checks what an X server shows for skinned windows, and how they answer the pointer. A test
 * builds its window, then polls the screen until a few telling pixels are right, since painting
 * completes some time after Show; only then does it compare the rest or send input. Coordinates
 * serve as program and screen pixels alike, which holds because SetUp sets the scale to 1. For the
 * shape test, PictureAt and CheckerAt supply both the bitmaps and the expected colours, so the two
 * cannot drift apart.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinX11Fixture.h"
#include "tests/support/Screenshot.h"

// Skinned windows on a real X server (the virtual display test.sh starts), through the SDL
// backend.

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using test::Screenshot;

constexpr int kLeft = 300;
constexpr int kTop = 200;
constexpr int kWidth = test::kX11Width;
constexpr int kHeight = test::kX11Height;
constexpr TColor kLeftHalf = platform::RGB(10, 200, 30);
constexpr TColor kRightHalf = platform::RGB(240, 20, 90);

TColor PictureAt(int x, int) {
  return x < kWidth / 2 ? kLeftHalf : kRightHalf;
}

// The window beneath: a checker of two colours in 3-pixel cells, 40 pixels beyond the skinned
// window on each side.
constexpr int kUnderMargin = 40;
// Takes screen coordinates, so the same call describes the bitmap and the screenshot. At (300,
// 200) the cells are 100 and 66, an even sum, hence the light colour.
TColor CheckerAt(int screenX, int screenY) {
  return ((screenX / 3) + (screenY / 3)) % 2 == 0 ? platform::RGB(250, 250, 250)
                                                  : platform::RGB(30, 60, 200);
}

class SkinOnX11 : public test::SkinX11Fixture {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // The shared glyph cache has to be absent before a test and again once TearDown has destroyed
    // the backend, so a cache that outlives its test is reported there.
    ASSERT_EQ(SharedGlyphCache, nullptr);
    setenv("ORLENVO_SCALE", "1", 1);  // checked pixel for pixel, whatever the desktop's scale
    StartBackend();
  }
  void TearDown() override {
    SkinX11Fixture::TearDown();
    EXPECT_EQ(SharedGlyphCache, nullptr);
  }

  TForm* ShowChecker() {
    auto* under = new TForm(platform::Application);
    under->SetBorderStyle(platform::bsNone);
    const int w = kWidth + 2 * kUnderMargin;
    const int h = kHeight + 2 * kUnderMargin;
    under->SetBounds(kLeft - kUnderMargin, kTop - kUnderMargin, w, h);
    auto* image = new platform::TImage(under);
    image->SetParent(under);
    image->SetBounds(0, 0, w, h);
    // The palette takes one sample of each colour: cell sum 0 at (0, 0) and 1 at (3, 0). Bitmap
    // pixel (0, 0) lies at screen (260, 160), whose cells 86 + 53 = 139 are odd, so it gets index
    // 1.
    image->Picture()->LoadFromBytes(
        test::MakeBmp8(w, h, {CheckerAt(0, 0), CheckerAt(3, 0)}, [](int x, int y) {
          const int sx = x + kLeft - kUnderMargin;
          const int sy = y + kTop - kUnderMargin;
          return static_cast<uint8_t>(CheckerAt(sx, sy) == CheckerAt(0, 0) ? 0 : 1);
        }));
    under->Show();
    return under;
  }

  TForm* ShowSkinned() {
    return ShowShaped(kLeft, kTop,
                      test::MakeBmp8(kWidth, kHeight, {kLeftHalf, kRightHalf}, [](int x, int y) {
                        return static_cast<uint8_t>(PictureAt(x, y) == kLeftHalf ? 0 : 1);
                      }));
  }

  // The window shows at (left, top): its picture inside the shape.
  bool ShowsPictureAt(int left, int top) {
    Screenshot shot;
    return ScreenShows(
        left, top, kWidth, kHeight,
        [](const Screenshot& s) {
          // The first two points lie in the middle and top bands. The third is right of the bottom
          // band, which ends at x = 30, so it has to differ from the picture; what lies beneath is
          // not known here, so no colour is expected.
          return s.At(2, 15) == static_cast<uint32_t>(PictureAt(2, 15)) &&
                 s.At(6, 1) == static_cast<uint32_t>(PictureAt(6, 1)) &&
                 s.At(33, 25) != static_cast<uint32_t>(PictureAt(33, 25));
        },
        &shot);
  }
};

TEST_F(SkinOnX11, ShapedWindowShowsItsPictureInsideTheMaskAndWhatIsBeneathOutside) {
  // Shown first, so that the skinned window comes up above it.
  ShowChecker();
  ShowSkinned();
  Screenshot shot;
  const bool settled = ScreenShows(
      kLeft, kTop, kWidth, kHeight,
      [](const Screenshot& s) {
        // One point inside the shape and one in the cut-off corner: both windows have to be on
        // screen before the full comparison starts.
        return s.At(20, 15) == static_cast<uint32_t>(PictureAt(20, 15)) &&
               s.At(0, 0) == static_cast<uint32_t>(CheckerAt(kLeft, kTop));
      },
      &shot);
  ASSERT_TRUE(settled) << "the shaped window did not appear over the checker";
  int inside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const TColor expected =
          test::InX11Shape(x, y) ? PictureAt(x, y) : CheckerAt(kLeft + x, kTop + y);
      inside += test::InX11Shape(x, y) ? 1 : 0;
      // Stops at the first wrong pixel, as a misplaced window could otherwise report up to 1200 of
      // them.
      ASSERT_EQ(shot.At(x, y), static_cast<uint32_t>(expected)) << "at " << x << "," << y;
    }
  }
  // Right and bottom edges are exclusive, so the bands are 30, 40 and 20 pixels wide and 10 high:
  // 900 pixels. This catches a shape test that accepts everything or nothing, which the loop alone
  // would not make plain.
  EXPECT_EQ(inside, 30 * 10 + 40 * 10 + 20 * 10);
}

TEST_F(SkinOnX11, LeftDragOnThePictureMovesTheWindowByTheDrag) {
  TForm* form = ShowSkinned();
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  // Starts in the middle band, on the picture. The moves add up to 10 + 25 - 5 = 30 across and 5 -
  // 3 + 14 = 16 down.
  Drag(test::ScreenPoint(kLeft + 20, kTop + 15), {{10, 5}, {25, -3}, {-5, 14}});
  EXPECT_EQ(form->Left(), kLeft + 30);
  EXPECT_EQ(form->Top(), kTop + 16);
  // The form's own position could be right while the server's window stayed behind, so the screen
  // is checked too.
  EXPECT_TRUE(ShowsPictureAt(kLeft + 30, kTop + 16));
}

TEST_F(SkinOnX11, PressOnAButtonClicksItAndLeavesTheWindowInPlace) {
  TForm* form = ShowSkinned();
  auto* button = new TCoolButton(form);
  button->SetParent(form);
  button->SetBounds(12, 12, 16, 6);
  button->Glyph()->LoadFromBytes(test::MakeStrip(16, 6));
  int clicks = 0;
  button->OnClick = [&](platform::TObject*) { ++clicks; };
  // The points this looks at lie outside the button, so its glyph does not disturb them.
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  // Presses image pixel (8, 2) and releases at (11, 3), both above the key row at y = 5. The small
  // move matters: had the surface taken the press, the window would have shifted by (3, 1).
  Drag(test::ScreenPoint(kLeft + 20, kTop + 14), {{3, 1}});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->Left(), kLeft);
  EXPECT_EQ(form->Top(), kTop);
}

// A window with buttons in each look: the four looks side by side, as a glyph alone, with a
// caption beside the glyph, and with a caption under it. The screenshot is kept when
// ORLENVO_SKIN_SCREENSHOT names a file.
TEST_F(SkinOnX11, ButtonsShowEachLook) {
  constexpr int kImageW = 20;
  constexpr int kImageH = 14;
  constexpr int kColumn = 72;
  // Columns are 8 wider than the widest button, and the extra 8 balances the left margin: the last
  // column starts at 224 and its widest button ends at 288 of 296.
  constexpr int kWindowW = 4 * kColumn + 8;
  constexpr int kWindowH = 130;
  struct Row {
    int Top, Width, Height;
    const char* Caption;
    TButtonLayout Layout;
  };
  const Row rows[] = {{8, kImageW, kImageH, "", blGlyphLeft},
                      {34, 64, 22, "Play", blGlyphLeft},
                      {70, 44, 40, "Rec", blGlyphTop}};
  auto* form = new TForm(platform::Application);
  form->BeginLoading();
  form->SetBounds(kLeft, kTop, kWindowW, kWindowH);
  auto* face = new TCoolForm(form);
  face->SetParent(form);
  face->Picture()->LoadFromBytes(test::MakePlain(kWindowW, kWindowH, test::kSurface));
  std::vector<std::pair<TCoolButton*, TVisualState>> buttons;
  for (const Row& row : rows) {
    for (int look = 0; look < 4; ++look) {
      auto* b = new TCoolButton(form);
      b->SetParent(form);
      b->SetBounds(8 + look * kColumn, row.Top, row.Width, row.Height);
      b->SetCaption(row.Caption);
      b->SetLayout(row.Layout);
      b->Glyph()->LoadFromBytes(test::MakeStrip(kImageW, kImageH));
      // Relies on the enum values following the order of the strip's images, as kLookColor does.
      buttons.emplace_back(b, static_cast<TVisualState>(look));
    }
  }
  form->EndLoading();
  for (auto& [b, look] : buttons) {
    if (look == vsDisabled) {
      b->SetEnabled(false);
    } else {
      // Written directly, so the pressed and hot looks appear without a pointer; the disabled one
      // goes through SetEnabled.
      b->VisualState = look;
    }
  }
  form->Show();
  Screenshot shot;
  // Counts exact matches within the button's bounds. The shot begins at the window's corner, so
  // form coordinates index it unchanged.
  const auto lookPixels = [](const Screenshot& s, const TCoolButton* b, TColor color) {
    int n = 0;
    for (int y = b->Top(); y < b->Top() + b->Height(); ++y) {
      for (int x = b->Left(); x < b->Left() + b->Width(); ++x) {
        n += s.At(x, y) == static_cast<uint32_t>(color) ? 1 : 0;
      }
    }
    return n;
  };
  const bool shown = ScreenShows(
      kLeft, kTop, kWindowW, kWindowH,
      [&](const Screenshot& s) {
        // The last button added has look 3, vsHot, in the bottom row; its colour on screen tells
        // that painting has got that far.
        return lookPixels(s, buttons.back().first, test::kLookColor[vsHot]) > 0;
      },
      &shot);
  ASSERT_TRUE(shown);
  // Saved before the looks are compared, so the picture is there to inspect when a count is wrong.
  if (const char* path = std::getenv("ORLENVO_SKIN_SCREENSHOT")) {
    EXPECT_TRUE(test_support::SaveScreen(kLeft, kTop, kWindowW, kWindowH, path));
  }
  const TColor shadow = platform::GetSysColor(platform::COLOR_BTNSHADOW);
  for (auto& [b, look] : buttons) {
    SCOPED_TRACE(b->Caption() + " look " + std::to_string(look));
    // The whole image of the look, less its key row, which shows the surface.
    EXPECT_EQ(lookPixels(shot, b, test::kLookColor[look]), kImageW * (kImageH - 1));
    // Only a captioned button has text to draw in the shadow colour. The number of text pixels
    // depends on the font, so any count above zero will do.
    if (look == vsDisabled && !b->Caption().empty()) {
      EXPECT_GT(lookPixels(shot, b, shadow), 0);
    }
  }
}

}  // namespace
}  // namespace skin
