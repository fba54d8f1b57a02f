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

}  // namespace
}  // namespace platform
