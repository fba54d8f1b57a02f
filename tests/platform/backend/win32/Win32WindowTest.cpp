#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Environment.h"
#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/platform/backend/win32/UnixTools.h"
#include "tests/skin/SkinFixtures.h"

// Skinned windows of the Windows backend under Wine on the X display test.sh started: the
// pointer is moved by xdotool and the screen read back by a screenshot tool, as a user would
// see it. Each case runs at display scale 1 and 2 (ORLENVO_SCALE): at 2 every window is twice
// as large, each pixel a 2 x 2 block, while the program's positions stay its own.

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using platform::TRect;
using win32test::GrabScreen;
using win32test::ScreenShot;
using win32test::Xdotool;

constexpr int kLeft = 150;
constexpr int kTop = 100;
constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr TColor kLeftHalf = platform::RGB(10, 200, 30);
constexpr TColor kRightHalf = platform::RGB(240, 20, 90);
const std::vector<TRect> kShape{{5, 0, 35, 10}, {0, 10, 40, 20}, {10, 20, 30, 30}};

bool InShape(int x, int y) {
  for (const TRect& r : kShape) {
    if (r.Contains(x, y)) {
      return true;
    }
  }
  return false;
}

TColor PictureAt(int x, int) {
  return x < kWidth / 2 ? kLeftHalf : kRightHalf;
}

// The window beneath: a checker of two colours in 3-pixel cells (the program's pixels), 40
// pixels beyond the skinned window on each side.
constexpr int kUnderMargin = 40;
TColor CheckerAt(int x, int y) {
  return ((x / 3) + (y / 3)) % 2 == 0 ? platform::RGB(250, 250, 250) : platform::RGB(30, 60, 200);
}

std::string Move(int x, int y) {
  return "mousemove " + std::to_string(x) + " " + std::to_string(y);
}
std::string MoveBy(int dx, int dy) {
  return "mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy);
}

class Win32Windows : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SharedGlyphCache, nullptr);
    scale = GetParam();
    _putenv_s("ORLENVO_SCALE", std::to_string(scale).c_str());
    env = std::make_unique<platform::win32::Win32Environment>();
    ASSERT_EQ(env->Windows().Scale(), scale);
    Xdotool("mousemove 5 5");
  }
  void TearDown() override {
    env.reset();
    _putenv_s("ORLENVO_SCALE", "");
    EXPECT_EQ(SharedGlyphCache, nullptr);
  }

  // A point of the program's screen on the display.
  int Shown(int programCoordinate) const { return programCoordinate * scale; }

  // Runs `work` on a helper thread (it may only run tools and sleep) while the loop
  // dispatches here; returns once it has finished.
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

  // Polls screenshots of a display rectangle until `check` accepts one or 10 s have passed.
  bool ScreenShows(int left, int top, int width, int height,
                   const std::function<bool(const ScreenShot&)>& check, ScreenShot* last) {
    bool ok = false;
    WhileLooping([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      do {
        *last = GrabScreen(left, top, width, height);
        ok = last->Width == width && check(*last);
        if (!ok) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      } while (!ok && std::chrono::steady_clock::now() < deadline);
    });
    return ok;
  }

  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

  TForm* ShowChecker() {
    auto* under = new TForm(platform::Application);
    under->SetBorderStyle(platform::bsNone);
    const int w = kWidth + 2 * kUnderMargin;
    const int h = kHeight + 2 * kUnderMargin;
    under->SetBounds(kLeft - kUnderMargin, kTop - kUnderMargin, w, h);
    checker = new platform::TImage(under);
    checker->SetParent(under);
    checker->SetBounds(0, 0, w, h);
    checker->Picture()->LoadFromBytes(
        test::MakeBmp8(w, h, {CheckerAt(0, 0), CheckerAt(3, 0)}, [](int x, int y) {
          const int sx = x + kLeft - kUnderMargin;
          const int sy = y + kTop - kUnderMargin;
          return static_cast<uint8_t>(CheckerAt(sx, sy) == CheckerAt(0, 0) ? 0 : 1);
        }));
    under->Show();
    return under;
  }

  TForm* ShowSkinned(const std::function<void(TForm*)>& before = nullptr) {
    auto* form = new TForm(platform::Application);
    form->BeginLoading();
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    surface = new TCoolForm(form);
    surface->SetParent(form);
    surface->SetCursor(platform::crDrag);
    surface->Picture()->LoadFromBytes(test::MakeBmp8(
        kWidth, kHeight, {kLeftHalf, kRightHalf},
        [](int x, int y) { return static_cast<uint8_t>(PictureAt(x, y) == kLeftHalf ? 0 : 1); }));
    EXPECT_TRUE(platform::ReadBinaryProperty(*surface, "Mask2",
                                             test::MakeMaskValue(test::MakeRgnData(kShape))));
    if (before) {
      before(form);
    }
    form->EndLoading();
    form->Show();
    return form;
  }

  // The window shows at the program's (left, top): its picture inside the shape.
  bool ShowsPictureAt(int left, int top) {
    ScreenShot shot;
    const int s = scale;
    return ScreenShows(
        Shown(left), Shown(top), Shown(kWidth), Shown(kHeight),
        [s](const ScreenShot& seen) {
          return seen.At(2 * s, 15 * s) == static_cast<uint32_t>(PictureAt(2, 15)) &&
                 seen.At(6 * s, 1 * s) == static_cast<uint32_t>(PictureAt(6, 1)) &&
                 seen.At(33 * s, 25 * s) != static_cast<uint32_t>(PictureAt(33, 25));
        },
        &shot);
  }

  TCoolButton* AddButton(TForm* form) {
    auto* button = new TCoolButton(form);
    button->SetParent(form);
    button->SetBounds(12, 12, 16, 6);
    button->Glyph()->LoadFromBytes(test::MakeStrip(16, 6));
    return button;
  }

  int scale = 1;
  std::unique_ptr<platform::win32::Win32Environment> env;
  TCoolForm* surface = nullptr;
  platform::TImage* checker = nullptr;
};

TEST_P(Win32Windows, ShapedWindowShowsItsPictureInsideTheShapeAndWhatIsBeneathOutside) {
  ShowChecker();
  ShowSkinned();
  ScreenShot shot;
  const int s = scale;
  const bool settled = ScreenShows(
      Shown(kLeft), Shown(kTop), Shown(kWidth), Shown(kHeight),
      [s](const ScreenShot& seen) {
        return seen.At(20 * s, 15 * s) == static_cast<uint32_t>(PictureAt(20, 15)) &&
               seen.At(0, 0) == static_cast<uint32_t>(CheckerAt(kLeft, kTop));
      },
      &shot);
  ASSERT_TRUE(settled) << "the shaped window did not appear over the checker";
  // Every pixel of the display: each of the program's pixels an exact s x s block, the cut
  // corners showing the window beneath.
  int inside = 0;
  for (int y = 0; y < kHeight * s; ++y) {
    for (int x = 0; x < kWidth * s; ++x) {
      const int px = x / s;
      const int py = y / s;
      const TColor expected =
          InShape(px, py) ? PictureAt(px, py) : CheckerAt(kLeft + px, kTop + py);
      inside += InShape(px, py) ? 1 : 0;
      ASSERT_EQ(shot.At(x, y), static_cast<uint32_t>(expected)) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(inside, (30 * 10 + 40 * 10 + 20 * 10) * s * s);
}

TEST_P(Win32Windows, LeftDragOnThePictureMovesTheWindowByThePointersDistance) {
  TForm* form = ShowSkinned();
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  const int s = scale;
  WhileLooping([this, s] {
    Xdotool(Move(Shown(kLeft + 20), Shown(kTop + 15)));
    Pause();
    Xdotool("mousedown 1");
    Pause();
    Xdotool(MoveBy(10 * s, 5 * s));
    Pause();
    Xdotool(MoveBy(25 * s, -3 * s));
    Pause();
    Xdotool(MoveBy(-5 * s, 14 * s));
    Pause();
    Xdotool("mouseup 1");
    Pause();
  });
  EXPECT_EQ(form->Left(), kLeft + 30);
  EXPECT_EQ(form->Top(), kTop + 16);
  EXPECT_TRUE(ShowsPictureAt(kLeft + 30, kTop + 16));
}

TEST_P(Win32Windows, PressOnAButtonClicksItAndOnACutCornerReachesTheWindowBeneath) {
  TForm* under = ShowChecker();
  int underPresses = 0;
  checker->OnMouseDown = [&](platform::TObject*, platform::TMouseButton, platform::TShiftState, int,
                             int) { ++underPresses; };
  TCoolButton* button = nullptr;
  TForm* form = ShowSkinned([&](TForm* f) { button = AddButton(f); });
  int clicks = 0;
  int surfacePresses = 0;
  button->OnClick = [&](platform::TObject*) { ++clicks; };
  surface->OnMouseDown = [&](platform::TObject*, platform::TMouseButton, platform::TShiftState, int,
                             int) { ++surfacePresses; };
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  WhileLooping([this] {
    // The button's opaque pixel.
    Xdotool(Move(Shown(kLeft + 20), Shown(kTop + 14)));
    Pause();
    Xdotool("click 1");
    Pause();
    // The top-left corner, cut from the shape: the checker beneath gets the press.
    Xdotool(Move(Shown(kLeft + 1), Shown(kTop + 1)));
    Pause();
    Xdotool("click 1");
    Pause();
  });
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(surfacePresses, 0);
  EXPECT_EQ(underPresses, 1);
  EXPECT_EQ(form->Left(), kLeft);
  EXPECT_EQ(form->Top(), kTop);
  EXPECT_EQ(under->Left(), kLeft - kUnderMargin);
}

// The second press of a quick pair reaches the button as a double click (a press with
// ssDouble).
TEST_P(Win32Windows, DoubleClickOnAButtonReachesItAsADoubleClick) {
  TCoolButton* button = nullptr;
  ShowSkinned([&](TForm* f) { button = AddButton(f); });
  std::vector<std::string> presses;
  button->OnMouseDown = [&](platform::TObject*, platform::TMouseButton, platform::TShiftState shift,
                            int, int) {
    presses.push_back((shift & platform::ssDouble) != 0 ? "down2" : "down");
  };
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  WhileLooping([this] {
    Xdotool(Move(Shown(kLeft + 20), Shown(kTop + 14)));
    Pause();
    Xdotool("click --repeat 2 --delay 60 1");
    Pause();
  });
  EXPECT_EQ(presses, (std::vector<std::string>{"down", "down2"}));
}

// The cursor the system shows: the drag cursor over the surface, the hand over a button, the
// hourglass while the program is busy.
TEST_P(Win32Windows, CursorsFollowThePointerAndTheBusyState) {
  TCoolButton* button = nullptr;
  ShowSkinned([&](TForm* f) {
    button = AddButton(f);
    button->SetCursor(platform::crHandPoint);
  });
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  HCURSOR overSurface = nullptr;
  HCURSOR overButton = nullptr;
  WhileLooping([&] {
    Xdotool(Move(Shown(kLeft + 3), Shown(kTop + 15)));
    Pause();
  });
  overSurface = GetCursor();
  WhileLooping([&] {
    Xdotool(Move(Shown(kLeft + 20), Shown(kTop + 14)));
    Pause();
  });
  overButton = GetCursor();
  platform::Screen->SetCursor(platform::crHourGlass);
  WhileLooping([&] {
    Xdotool(MoveBy(1, 0));
    Pause();
  });
  HCURSOR busy = GetCursor();
  platform::Screen->SetCursor(platform::crDefault);
  EXPECT_EQ(overSurface, LoadCursorW(nullptr, IDC_SIZEALL));
  EXPECT_EQ(overButton, LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(busy, LoadCursorW(nullptr, IDC_WAIT));
}

// The application's icon on the window, at the system's large and small sizes, as the X
// side sees it (Wine hands it on as the window's _NET_WM_ICON); made when the window first
// shows, so a window that never shows makes none.
TEST_P(Win32Windows, WindowShowsTheApplicationsIcon) {
  platform::IconSet icons;
  for (int size : {16, 32, 48}) {
    platform::IconImage image{size, size, {}};
    for (int i = 0; i < size * size; ++i) {
      image.Rgba.insert(image.Rgba.end(), {200, 30, 40, 255});
    }
    icons.push_back(image);
  }
  platform::Application->SetIcon(icons);
  bool madeBeforeShow = true;
  TForm* form = ShowSkinned([&](TForm* hidden) {
    auto handle = static_cast<HWND>(env->Windows().NativeHandle(hidden->Handle()));
    ASSERT_NE(handle, nullptr);
    madeBeforeShow = SendMessageW(handle, WM_GETICON, ICON_BIG, 0) != 0 ||
                     SendMessageW(handle, WM_GETICON, ICON_SMALL, 0) != 0;
  });
  EXPECT_FALSE(madeBeforeShow);
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  auto hwnd = static_cast<HWND>(env->Windows().NativeHandle(form->Handle()));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  auto xWindow = reinterpret_cast<uintptr_t>(GetPropW(hwnd, L"__wine_x11_whole_window"));
  ASSERT_NE(xWindow, 0u) << "no X window behind the window";
  std::string property;
  WhileLooping([&] {
    property = win32test::RunShell("xprop -id " + std::to_string(xWindow) + " _NET_WM_ICON");
  });
  // xprop draws each image of the property, headed by its size.
  EXPECT_NE(property.find("Icon (32 x 32)"), std::string::npos) << property.substr(0, 200);
  EXPECT_NE(property.find("Icon (16 x 16)"), std::string::npos) << property.substr(0, 200);
}

// A window moved to a denser screen is shown at the new scale: twice as large at twice the
// position, its picture in 2 x 2 blocks, its shape with it.
TEST_P(Win32Windows, ANewScaleShowsTheWindowsAgainAtIt) {
  if (scale != 1) {
    GTEST_SKIP() << "starts at scale 1";
  }
  ShowChecker();
  ShowSkinned();
  ASSERT_TRUE(ShowsPictureAt(kLeft, kTop));
  env->Windows().SetScale(2);
  scale = 2;
  ScreenShot shot;
  const bool shown = ScreenShows(
      2 * kLeft, 2 * kTop, 2 * kWidth, 2 * kHeight,
      [](const ScreenShot& seen) {
        return seen.At(40, 30) == static_cast<uint32_t>(PictureAt(20, 15)) &&
               seen.At(1, 1) == static_cast<uint32_t>(CheckerAt(kLeft, kTop));
      },
      &shot);
  ASSERT_TRUE(shown) << "the window was not shown again at scale 2";
  for (int y = 0; y < 2 * kHeight; ++y) {
    for (int x = 0; x < 2 * kWidth; ++x) {
      const TColor expected =
          InShape(x / 2, y / 2) ? PictureAt(x / 2, y / 2) : CheckerAt(kLeft + x / 2, kTop + y / 2);
      ASSERT_EQ(shot.At(x, y), static_cast<uint32_t>(expected)) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(env->Windows().ScreenSize().cx, GetSystemMetrics(SM_CXSCREEN) / 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, Win32Windows, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& scaleInfo) {
                           return "Scale" + std::to_string(scaleInfo.param);
                         });

}  // namespace
}  // namespace skin
