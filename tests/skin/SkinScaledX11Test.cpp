#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinX11Fixture.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/Screenshot.h"

// A skinned window on a dense screen: an X server of 2048 x 1536 whose desktop says 192 dots
// per inch, so the SDL backend shows everything at scale 2 while the window works in its own
// pixels. The pointer is moved by xdotool (in screen pixels) and the screen read back.

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using platform::TRect;
using test::ScreenPoint;
using test::Screenshot;

constexpr int kScale = 2;
constexpr int kLeft = 300;  // in the program's pixels
constexpr int kTop = 200;
constexpr int kWidth = test::kX11Width;
constexpr int kHeight = test::kX11Height;
const TRect kButton = platform::Bounds(12, 11, 16, 6);

// A picture in which neighbouring pixels differ, so a block that is off by one shows.
uint8_t IndexAt(int x, int y) {
  return static_cast<uint8_t>((x + kWidth * y) % 251);
}
TColor PaletteColor(int i) {
  return platform::RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>((i * 37) % 256));
}
TColor PictureAt(int x, int y) {
  return PaletteColor(IndexAt(x, y));
}

// The middle of the block of the program's pixel (x, y) on the screen.
std::string OnScreen(int x, int y) {
  return ScreenPoint(x * kScale + kScale / 2, y * kScale + kScale / 2);
}

class SkinScaledOnX11 : public test::SkinX11Fixture {
 protected:
  void SetUp() override {
    if (!test_support::Succeeds("command -v Xvfb >/dev/null && command -v xprop >/dev/null")) {
      GTEST_SKIP() << "needs Xvfb and xprop";
    }
    unsetenv("ORLENVO_SCALE");
    unsetenv("GDK_SCALE");
    display = std::make_unique<test_support::OwnDisplay>(2048, 1536, "Xft.dpi:\t192");
    ASSERT_FALSE(display->Name().empty());
    StartBackend();
  }
  void TearDown() override {
    SkinX11Fixture::TearDown();
    display.reset();
  }

  // The window's screen rectangle once the picture shows at (left, top) in the program's
  // pixels; an empty shot after 5 s.
  Screenshot ShotOfWindowAt(int left, int top) {
    Screenshot shot;
    const bool shown = ScreenShows(
        left * kScale, top * kScale, kWidth * kScale, kHeight * kScale,
        [](const Screenshot& s) {
          return s.At(2 * kScale, 15 * kScale) == static_cast<uint32_t>(PictureAt(2, 15)) &&
                 s.At(0, 0) == 0xFFFFFF;
        },
        &shot);
    return shown ? shot : Screenshot{};
  }

  // Screen pixels of the window's rectangle that differ from the picture in 2 x 2 blocks
  // inside the shape and from the white beneath outside it.
  static int Mismatches(const Screenshot& shot) {
    int wrong = 0;
    for (int y = 0; y < kHeight * kScale; ++y) {
      for (int x = 0; x < kWidth * kScale; ++x) {
        const int px = x / kScale;
        const int py = y / kScale;
        const uint32_t expected =
            test::InX11Shape(px, py) ? static_cast<uint32_t>(PictureAt(px, py)) : 0xFFFFFFu;
        wrong += shot.At(x, y) != expected ? 1 : 0;
      }
    }
    return wrong;
  }

  TForm* ShowSkinned() {
    std::vector<TColor> palette;
    for (int i = 0; i < 256; ++i) {
      palette.push_back(PaletteColor(i));
    }
    return ShowShaped(kLeft, kTop, test::MakeBmp8(kWidth, kHeight, palette, IndexAt));
  }

  std::unique_ptr<test_support::OwnDisplay> display;
};

TEST_F(SkinScaledOnX11, TheProgramSeesAScreenHalfAsLargeAndItsWindowShowsInExactBlocks) {
  EXPECT_EQ(env->Windows().Scale(), 2);
  EXPECT_EQ(platform::Screen->Width(), 1024);
  EXPECT_EQ(platform::Screen->Height(), 768);
  ShowSkinned();
  Screenshot shot = ShotOfWindowAt(kLeft, kTop);
  ASSERT_GT(shot.Width, 0) << "the window did not show at twice its place";
  EXPECT_EQ(Mismatches(shot), 0);
  // The pointer's position comes in the program's pixels.
  PointerTo(ScreenPoint(2 * kLeft + 7, 2 * kTop + 9));
  EXPECT_EQ(platform::GetCursorPos(), (platform::TPoint{kLeft + 3, kTop + 4}));
}

TEST_F(SkinScaledOnX11, TheButtonsPointerTestAndPressWorkInTheProgramsPixels) {
  TForm* form = ShowSkinned();
  auto* button = new TCoolButton(form);
  button->SetParent(form);
  button->SetBounds(kButton.Left, kButton.Top, kButton.Width(), kButton.Height());
  button->Glyph()->LoadFromBytes(test::MakeStrip(16, 6));  // its bottom row is the key colour
  int clicks = 0;
  button->OnClick = [&](platform::TObject*) { ++clicks; };
  ASSERT_GT(ShotOfWindowAt(kLeft, kTop).Width, 0);
  bool overKey = true;
  bool overImage = false;
  // The lower block row of the image's last row: still the key colour, so off the image.
  PointerTo(ScreenPoint((kLeft + kButton.Left + 5) * kScale + 1,
                        (kTop + kButton.Bottom - 1) * kScale + 1));
  overKey = button->MouseOnImage();
  // The upper block row of the row above it: on the image.
  PointerTo(ScreenPoint((kLeft + kButton.Left + 5) * kScale, (kTop + kButton.Bottom - 2) * kScale));
  overImage = button->MouseOnImage();
  EXPECT_FALSE(overKey);
  EXPECT_TRUE(overImage);
  WhileLooping([] {
    test_support::Xdotool("mousedown 1");
    Pause();
    test_support::Xdotool("mouseup 1");
    Pause();
  });
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->Left(), kLeft);
}

TEST_F(SkinScaledOnX11, ADragMovesTheWindowAsFarAsThePointerWent) {
  TForm* form = ShowSkinned();
  ASSERT_GT(ShotOfWindowAt(kLeft, kTop).Width, 0);
  Drag(OnScreen(kLeft + 20, kTop + 15), {{20, 10}, {50, -6}, {-10, 28}});
  // 60 by 32 screen pixels: 30 by 16 of the program's.
  EXPECT_EQ(form->Left(), kLeft + 30);
  EXPECT_EQ(form->Top(), kTop + 16);
  Screenshot moved = ShotOfWindowAt(kLeft + 30, kTop + 16);
  ASSERT_GT(moved.Width, 0) << "not shown 60, 32 screen pixels further";
  EXPECT_EQ(Mismatches(moved), 0);
  if (const char* path = std::getenv("ORLENVO_SKIN_SCREENSHOT")) {
    EXPECT_TRUE(test_support::SaveScreen((kLeft + 30) * kScale - 20, (kTop + 16) * kScale - 20,
                                         kWidth * kScale + 40, kHeight * kScale + 40, path));
  }
}

}  // namespace
}  // namespace skin
