#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/backend/sdl/SdlWindowSystem.h"
#include "platform/components/Dialogs.h"
#include "platform/components/Forms.h"
#include "platform/services/Regions.h"
#include "tests/platform/components/GuiFixtures.h"
#include "tests/support/Command.h"
#include "tests/support/Screenshot.h"

namespace platform {
namespace {

using platform::testing::AddProbe;
using platform::testing::MakeForm;
using platform::testing::TProbe;
using test_support::GrabScreen;
using test_support::Screenshot;
using namespace std::chrono_literals;

// Real windows on the X server that the test run provides (Xvfb, no window manager). Shapes,
// drags and presses are the window-system contract's; what is left is SDL's own.
class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no display";
    }
    setenv("ORLENVO_SCALE", "1",
           1);  // these windows are checked pixel for pixel, whatever the desktop
    env = std::make_unique<sdl::SdlEnvironment>();
  }
  void TearDown() override { env.reset(); }

  std::unique_ptr<sdl::SdlEnvironment> env;
};

// Two bands: a 120 x 30 bar and below it a 60 x 50 block, centred.
HRGN TwoBandRegion() {
  TRegion region({Rect(0, 0, 120, 30), Rect(30, 30, 90, 80)});
  std::vector<uint8_t> bytes = region.ToRgnData();
  return ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
}

TEST_F(SdlWindowTest, MessageBoxShowsItsTextWhileTheLoopGoesOn) {
  Application->SetTitle("Orlenvo");
  TForm* form = MakeForm(40, 40, 120, 80, clRed);
  TProbe* face = AddProbe(form, "face", Bounds(0, 0, 120, 80));
  face->Fill = clTeal;
  form->Show();
  SetWindowRgn(form, TwoBandRegion(), true);
  int ticks = 0;
  TimerId timer = env->Loop().AddTimer(10, [&] { ++ticks; });
  Screenshot shot;
  MessageBoxInfo seen;
  std::thread looker;
  SetMessageBoxWatcher([&](const MessageBoxInfo& info, const std::function<void()>&) {
    seen = info;
    looker = std::thread([&] {
      // Look while the box is up, from beside the loop; then close it from the keyboard (with
      // no window manager the keys go to the window under the pointer).
      std::this_thread::sleep_for(400ms);
      shot = GrabScreen("sdl_message_box");
      EXPECT_TRUE(test_support::Succeeds("xdotool mousemove 512 370 sleep 0.1 key Return"));
    });
  });
  ShowMessage("Audio Out failed because: \r\nNo sound device is available.");
  looker.join();
  SetMessageBoxWatcher(nullptr);
  env->Loop().RemoveTimer(timer);
  EXPECT_EQ(seen.Title, "Orlenvo");
  EXPECT_GT(ticks, 10);
  ASSERT_TRUE(shot.Valid());
  // The box is centred: dark text on the face colour near its top-left.
  int dark = 0;
  for (int y = shot.Height / 2 - 60; y < shot.Height / 2; ++y) {
    for (int x = shot.Width / 2 - 150; x < shot.Width / 2 + 150; ++x) {
      uint32_t c = shot.At(x, y);
      if ((c & 0xFF) < 64 && ((c >> 8) & 0xFF) < 64 && ((c >> 16) & 0xFF) < 64) {
        ++dark;
      }
    }
  }
  EXPECT_GT(dark, 50);
}

// An image with every channel's bits in play, so that a byte out of place shows.
PixelBuffer Pattern(int width, int height, uint32_t seed) {
  PixelBuffer image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.Set(x, y,
                (seed * 2654435761u + static_cast<uint32_t>(x * 7919 + y * 104729)) & 0xFFFFFF);
    }
  }
  return image;
}

TEST_F(SdlWindowTest, AtScaleOneTheWindowGivesBackExactlyWhatWasPresentedAlsoOnceMadeAgain) {
  sdl::SdlWindowSystem& windows = env->Windows();
  WindowParams params;
  params.Left = 30;
  params.Top = 30;
  params.Width = 61;
  params.Height = 37;
  params.Borderless = true;
  NativeWindowId window = windows.CreateWindow(params);
  PixelBuffer picture = Pattern(61, 37, 1);
  windows.Present(window, picture, picture.BoundsRect());
  // No system window yet: the picture waits in the backend.
  PixelBuffer read;
  ASSERT_TRUE(windows.KeepsPresented(window));
  ASSERT_TRUE(windows.ReadPresented(window, read));
  EXPECT_EQ(read, picture);

  windows.Show(window);
  ASSERT_TRUE(windows.KeepsPresented(window));
  ASSERT_TRUE(windows.ReadPresented(window, read));
  EXPECT_EQ(read, picture);

  // A part presented over it, then the window made again as the other kind.
  PixelBuffer second = Pattern(61, 37, 2);
  const TRect part{5, 3, 40, 20};
  windows.Present(window, second, part);
  picture.CopyFrom(second, part, part.Left, part.Top, picture.BoundsRect());
  ASSERT_TRUE(windows.ReadPresented(window, read));
  EXPECT_EQ(read, picture);
  windows.SetBorderless(window, false);
  ASSERT_TRUE(windows.ReadPresented(window, read));
  EXPECT_EQ(read, picture);
  windows.DestroyWindow(window);
  EXPECT_FALSE(windows.ReadPresented(window, read));
}

TEST_F(SdlWindowTest, AboveScaleOneTheWindowKeepsNoCopyOfTheProgramsPixels) {
  env.reset();
  setenv("ORLENVO_SCALE", "2", 1);
  env = std::make_unique<sdl::SdlEnvironment>();
  ASSERT_EQ(env->Windows().Scale(), 2);
  WindowParams params;
  params.Width = 20;
  params.Height = 10;
  NativeWindowId window = env->Windows().CreateWindow(params);
  PixelBuffer picture = Pattern(20, 10, 3);
  env->Windows().Present(window, picture, picture.BoundsRect());
  env->Windows().Show(window);
  PixelBuffer read;
  EXPECT_FALSE(env->Windows().KeepsPresented(window));
  EXPECT_FALSE(env->Windows().ReadPresented(window, read));
  EXPECT_TRUE(read.IsEmpty());
  env->Windows().DestroyWindow(window);
}

// A form left undrawn a while lets its back buffer go (its window keeps the picture), and
// drawing on it again starts from that picture: what the form reads and what the screen shows
// are the whole picture, not a blank with the new part on it; also when the window was made
// again while the form held no buffer.
TEST_F(SdlWindowTest, AFormLeftUndrawnHoldsNoBackBufferAndDrawsOnItsWholePictureAgain) {
  for (bool madeAgain : {false, true}) {
    SCOPED_TRACE(madeAgain ? "window made again meanwhile" : "window kept");
    const int left = 50;
    const int top = 60;
    TForm* form = MakeForm(left, top, 90, 70, clBlue);
    TProbe* a = AddProbe(form, "a", Bounds(10, 10, 30, 20));
    a->Fill = clTeal;
    TProbe* b = AddProbe(form, "b", Bounds(50, 30, 30, 30));
    b->Fill = clYellow;
    form->Show();
    TimerId awake = env->Loop().AddTimer(10, [] {});  // the loop checks the time often
    auto runFor = [&](std::chrono::milliseconds span) {
      const auto until = std::chrono::steady_clock::now() + span;
      env->Loop().RunUntil([&] { return std::chrono::steady_clock::now() >= until; });
    };
    auto expected = [&](int x, int y) {
      TPoint p{x, y};
      if (a->BoundsRect().Contains(p)) {
        return ColorToRGB(a->Fill);
      }
      if (b->BoundsRect().Contains(p)) {
        return ColorToRGB(b->Fill);
      }
      return ColorToRGB(clBlue);
    };
    auto canvasIsWhole = [&] {
      for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 90; ++x) {
          if (ColorToRGB(form->Canvas()->Pixel(x, y)) != expected(x, y)) {
            return false;
          }
        }
      }
      return true;
    };
    auto screenIsWhole = [&] {
      for (int i = 0; i < 100; ++i) {
        runFor(50ms);
        Screenshot shot = test_support::GrabScreen(left, top, 90, 70);
        bool whole = shot.Width == 90;
        for (int y = 0; whole && y < 70; ++y) {
          for (int x = 0; whole && x < 90; ++x) {
            whole = shot.At(x, y) == static_cast<uint32_t>(expected(x, y));
          }
        }
        if (whole) {
          return true;
        }
      }
      return false;
    };
    ASSERT_TRUE(screenIsWhole());
    for (int i = 0; i < 40 && form->HoldsBackBuffer(); ++i) {
      runFor(50ms);
    }
    ASSERT_FALSE(form->HoldsBackBuffer());
    if (madeAgain) {
      form->SetBorderStyle(bsSingle);
      ASSERT_FALSE(form->HoldsBackBuffer());
    }
    EXPECT_TRUE(canvasIsWhole());
    EXPECT_TRUE(form->HoldsBackBuffer());
    // Let go again, then one control drawn anew.
    for (int i = 0; i < 40 && form->HoldsBackBuffer(); ++i) {
      runFor(50ms);
    }
    ASSERT_FALSE(form->HoldsBackBuffer());
    a->Fill = clMaroon;
    a->Invalidate();
    const int paints = a->Paints;
    for (int i = 0; i < 40 && a->Paints == paints; ++i) {
      runFor(10ms);
    }
    ASSERT_GT(a->Paints, paints);
    EXPECT_TRUE(canvasIsWhole());
    EXPECT_TRUE(screenIsWhole());
    env->Loop().RemoveTimer(awake);
    delete form;
  }
}

}  // namespace
}  // namespace platform
