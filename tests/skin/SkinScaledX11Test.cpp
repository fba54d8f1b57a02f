#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/platform/OwnDisplay.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/X11Screen.h"

// A skinned window on a dense screen: an X server of 2048 x 1536 whose desktop says 192 dots
// per inch, so the SDL backend shows everything at scale 2 while the window works in its own
// pixels. The pointer is moved by xdotool (in screen pixels) and the screen read back.

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using platform::TRect;
using test::GrabScreen;
using test::ScreenShot;
using test::Xdotool;

constexpr int kScale = 2;
constexpr int kLeft = 300;  // in the program's pixels
constexpr int kTop = 200;
constexpr int kWidth = 40;
constexpr int kHeight = 30;
const std::vector<TRect> kShape{{5, 0, 35, 10}, {0, 10, 40, 20}, {10, 20, 30, 30}};
const TRect kButton = platform::Bounds(12, 11, 16, 6);

bool InShape(int x, int y) {
  for (const TRect& r : kShape) {
    if (r.Contains(x, y)) {
      return true;
    }
  }
  return false;
}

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

std::string At(int screenX, int screenY) {
  return std::to_string(screenX) + " " + std::to_string(screenY);
}

// The middle of the block of the program's pixel (x, y) on the screen.
std::string OnScreen(int x, int y) {
  return At(x * kScale + kScale / 2, y * kScale + kScale / 2);
}

class SkinScaledOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb >/dev/null && command -v xprop >/dev/null") != 0) {
      GTEST_SKIP() << "needs Xvfb and xprop";
    }
    unsetenv("ORLENVO_SCALE");
    unsetenv("GDK_SCALE");
    display = std::make_unique<platform::testing::OwnDisplay>(2048, 1536, "Xft.dpi:\t192");
    ASSERT_FALSE(display->Name().empty());
    env = std::make_unique<platform::sdl::SdlEnvironment>();
    Xdotool("mousemove 5 5");
  }
  void TearDown() override {
    env.reset();
    display.reset();
  }

  void WhileLooping(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    platform::EventLoop& loop = env->Loop();
    const platform::TimerId tick = loop.AddTimer(10, [] {});
    std::thread helper([&] {
      work();
      done = true;
      env->Driver().Wake();
    });
    loop.RunUntil([&] { return done.load(); });
    helper.join();
    loop.RemoveTimer(tick);
  }

  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

  // The window's screen rectangle and a margin around it, once the picture shows at (left,
  // top) in the program's pixels; an empty shot after 5 s.
  ScreenShot ShotOfWindowAt(int left, int top) {
    ScreenShot shot;
    WhileLooping([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      do {
        shot = GrabScreen(left * kScale, top * kScale, kWidth * kScale, kHeight * kScale);
        if (shot.At(2 * kScale, 15 * kScale) == static_cast<uint32_t>(PictureAt(2, 15)) &&
            shot.At(0, 0) == 0xFFFFFF) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      } while (std::chrono::steady_clock::now() < deadline);
      shot = {};
    });
    return shot;
  }

  // Screen pixels of the window's rectangle that differ from the picture in 2 x 2 blocks
  // inside the shape and from the white beneath outside it.
  static int Mismatches(const ScreenShot& shot) {
    int wrong = 0;
    for (int y = 0; y < kHeight * kScale; ++y) {
      for (int x = 0; x < kWidth * kScale; ++x) {
        const int px = x / kScale;
        const int py = y / kScale;
        const uint32_t expected =
            InShape(px, py) ? static_cast<uint32_t>(PictureAt(px, py)) : 0xFFFFFFu;
        wrong += shot.At(x, y) != expected ? 1 : 0;
      }
    }
    return wrong;
  }

  TForm* ShowSkinned() {
    auto* form = new TForm(platform::Application);
    form->BeginLoading();
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    auto* surface = new TCoolForm(form);
    surface->SetParent(form);
    std::vector<TColor> palette;
    for (int i = 0; i < 256; ++i) {
      palette.push_back(PaletteColor(i));
    }
    surface->Picture()->LoadFromBytes(test::MakeBmp8(kWidth, kHeight, palette, IndexAt));
    EXPECT_TRUE(platform::ReadBinaryProperty(*surface, "Mask2",
                                             test::MakeMaskValue(test::MakeRgnData(kShape))));
    form->EndLoading();
    form->Show();
    return form;
  }

  std::unique_ptr<platform::testing::OwnDisplay> display;
  std::unique_ptr<platform::sdl::SdlEnvironment> env;
};

TEST_F(SkinScaledOnX11, TheProgramSeesAScreenHalfAsLargeAndItsWindowShowsInExactBlocks) {
  EXPECT_EQ(env->Windows().Scale(), 2);
  EXPECT_EQ(platform::Screen->Width(), 1024);
  EXPECT_EQ(platform::Screen->Height(), 768);
  ShowSkinned();
  ScreenShot shot = ShotOfWindowAt(kLeft, kTop);
  ASSERT_GT(shot.Width, 0) << "the window did not show at twice its place";
  EXPECT_EQ(Mismatches(shot), 0);
  // The pointer's position comes in the program's pixels.
  WhileLooping([] {
    Xdotool("mousemove " + At(2 * kLeft + 7, 2 * kTop + 9));
    Pause();
  });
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
  WhileLooping([&] {
    // The lower block row of the image's last row: still the key colour, so off the image.
    Xdotool("mousemove " +
            At((kLeft + kButton.Left + 5) * kScale + 1, (kTop + kButton.Bottom - 1) * kScale + 1));
    Pause();
  });
  overKey = button->MouseOnImage();
  WhileLooping([&] {
    // The upper block row of the row above it: on the image.
    Xdotool("mousemove " +
            At((kLeft + kButton.Left + 5) * kScale, (kTop + kButton.Bottom - 2) * kScale));
    Pause();
  });
  overImage = button->MouseOnImage();
  EXPECT_FALSE(overKey);
  EXPECT_TRUE(overImage);
  WhileLooping([] {
    Xdotool("mousedown 1");
    Pause();
    Xdotool("mouseup 1");
    Pause();
  });
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->Left(), kLeft);
}

TEST_F(SkinScaledOnX11, ADragMovesTheWindowAsFarAsThePointerWent) {
  TForm* form = ShowSkinned();
  ASSERT_GT(ShotOfWindowAt(kLeft, kTop).Width, 0);
  WhileLooping([] {
    Xdotool("mousemove " + OnScreen(kLeft + 20, kTop + 15));
    Pause();
    Xdotool("mousedown 1");
    Pause();
    Xdotool("mousemove_relative -- 20 10");
    Pause();
    Xdotool("mousemove_relative -- 50 -6");
    Pause();
    Xdotool("mousemove_relative -- -10 28");
    Pause();
    Xdotool("mouseup 1");
    Pause();
  });
  // 60 by 32 screen pixels: 30 by 16 of the program's.
  EXPECT_EQ(form->Left(), kLeft + 30);
  EXPECT_EQ(form->Top(), kTop + 16);
  ScreenShot moved = ShotOfWindowAt(kLeft + 30, kTop + 16);
  ASSERT_GT(moved.Width, 0) << "not shown 60, 32 screen pixels further";
  EXPECT_EQ(Mismatches(moved), 0);
  if (const char* path = std::getenv("ORLENVO_SKIN_SCREENSHOT")) {
    EXPECT_TRUE(test::SaveScreen((kLeft + 30) * kScale - 20, (kTop + 16) * kScale - 20,
                                 kWidth * kScale + 40, kHeight * kScale + 40, path));
  }
}

}  // namespace
}  // namespace skin
