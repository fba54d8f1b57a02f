#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/backend/sdl/SdlEnvironment.h"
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

// Real windows on the X server that the test run provides (Xvfb, no window manager).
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

  // Lets the X server map, shape and expose the windows while the loop runs.
  void Settle(std::chrono::milliseconds time = 300ms) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      env->Loop().ProcessPending();
      std::this_thread::sleep_for(5ms);
    }
  }
  // Runs the loop while a shell command runs beside it (xdotool input).
  void RunWhile(const std::string& command) {
    std::atomic<bool> done{false};
    int status = -1;
    std::thread runner([&] {
      status = test_support::RunCommand(command);
      done = true;
    });
    while (!done) {
      env->Loop().ProcessPending();
      std::this_thread::sleep_for(2ms);
    }
    runner.join();
    ASSERT_EQ(status, 0) << command;
    Settle(200ms);
  }

  std::unique_ptr<sdl::SdlEnvironment> env;
};

// Two bands: a 120 x 30 bar and below it a 60 x 50 block, centred.
HRGN TwoBandRegion() {
  TRegion region({Rect(0, 0, 120, 30), Rect(30, 30, 90, 80)});
  std::vector<uint8_t> bytes = region.ToRgnData();
  return ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
}

TEST_F(SdlWindowTest, ShapedBorderlessWindowShowsWhatLiesBeneathOutsideItsShape) {
  TForm* beneath = MakeForm(0, 0, 400, 300, clBlue);
  beneath->Show();
  TForm* shaped = MakeForm(100, 100, 120, 80, clRed);
  TProbe* face = AddProbe(shaped, "face", Bounds(0, 0, 120, 80));
  face->Fill = clYellow;
  face->PaintArea = Bounds(40, 0, 40, 80);  // a yellow stripe down the middle
  shaped->Show();
  ASSERT_EQ(SetWindowRgn(shaped, TwoBandRegion(), true), 1);
  Settle();
  shaped->Canvas()->SetPixel(5, 5, clLime);
  Settle(100ms);
  Screenshot shot = GrabScreen("sdl_shaped_window");
  ASSERT_TRUE(shot.Valid());
  EXPECT_EQ(shot.At(100 + 2, 100 + 2), static_cast<uint32_t>(clRed));       // inside, bar
  EXPECT_EQ(shot.At(100 + 5, 100 + 5), static_cast<uint32_t>(clLime));      // drawn straight on
  EXPECT_EQ(shot.At(100 + 50, 100 + 60), static_cast<uint32_t>(clYellow));  // inside, block
  EXPECT_EQ(shot.At(100 + 35, 100 + 60), static_cast<uint32_t>(clRed));
  EXPECT_EQ(shot.At(100 + 5, 100 + 60), static_cast<uint32_t>(clBlue));  // outside: beneath
  EXPECT_EQ(shot.At(100 + 110, 100 + 75), static_cast<uint32_t>(clBlue));
  EXPECT_EQ(shot.At(100 + 119, 100 + 29), static_cast<uint32_t>(clRed));
  EXPECT_EQ(shot.At(100 + 119, 100 + 30), static_cast<uint32_t>(clBlue));
}

TEST_F(SdlWindowTest, DraggingTheSurfaceMovesTheWindowAndAButtonPressDoesNot) {
  TForm* beneath = MakeForm(0, 0, 600, 500, clBlue);
  beneath->Show();
  std::vector<std::string> log;
  TForm* form = MakeForm(200, 200, 120, 80, clRed);
  TProbe* surface = AddProbe(form, "surface", Bounds(0, 0, 120, 80), &log);
  surface->OnMouseDown = [form](TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbLeft) {
      ReleaseCapture();
      SendMessage(form, WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    }
  };
  TProbe* button = AddProbe(form, "button", Bounds(40, 40, 30, 30), &log);
  button->Fill = clLime;
  form->Show();
  SetWindowRgn(form, TwoBandRegion(), true);
  Settle();

  RunWhile(
      "xdotool mousemove 210 210 sleep 0.1 mousedown 1 sleep 0.2 mousemove_relative -- 30 20 "
      "sleep 0.2 mousemove_relative -- 20 15 sleep 0.2 mouseup 1 sleep 0.1");
  EXPECT_EQ(form->Left(), 250);
  EXPECT_EQ(form->Top(), 235);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(env->Windows().NativeHandle(form->Handle()), &x, &y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, 235);
  Screenshot shot = GrabScreen();
  EXPECT_EQ(shot.At(252, 237), static_cast<uint32_t>(clRed));
  EXPECT_EQ(shot.At(202, 202), static_cast<uint32_t>(clBlue));

  log.clear();
  RunWhile("xdotool mousemove 305 290 sleep 0.1 click 1 sleep 0.1");  // the button's middle
  EXPECT_EQ(form->Left(), 250);
  EXPECT_EQ(form->Top(), 235);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "button:downL 15,15");
  EXPECT_EQ(log[log.size() - 2], "button:click");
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

}  // namespace
}  // namespace platform
