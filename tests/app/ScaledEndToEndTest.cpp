// The program on a dense screen as a user runs it: an X server of the test's own at the
// screen's size and the desktop's resources, SDL's disk audio driver standing in for the sound
// card, clicks made by xdotool at the buttons' places on the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "platform/components/Graphics.h"
#include "tests/app/EndToEndSupport.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/Screenshot.h"

namespace {

using namespace e2e;

// The program on a dense screen: its own X server, DISPLAY pointing there for the program and
// for the tools that click and look. Each test starts it with the size and desktop resources
// it needs; Start skips or fails the test when that cannot be had, and the test returns then.
class ScaledEndToEndTest : public EndToEndTest {
 protected:
  void Start(int width, int height, const std::string& resources, int expectedScale) {
    if (!Succeeds("command -v Xvfb >/dev/null && command -v xprop >/dev/null")) {
      GTEST_SKIP() << "needs Xvfb and xprop";
    }
    display = std::make_unique<test_support::OwnDisplay>(width, height, resources);
    ASSERT_FALSE(display->Name().empty()) << "no X server of " << width << " x " << height;
    scale = expectedScale;
    environment = {{"ORLENVO_SCALE", ""}};  // empty: the desktop decides
    EndToEndTest::SetUp();
    ASSERT_EQ(screenWidth, width);
  }
  void SetUp() override {}
  void TearDown() override {
    EndToEndTest::TearDown();
    display.reset();
  }

  // The screen pixels of the main window's rectangle outside its scaled mask that do not show
  // the white behind it: 0 when the shape is exact.
  int ShapeLeaks(const Screenshot& shot) {
    Mask mask = ReadMask(assets::MainMask2());
    int leaks = 0;
    for (int sy = mainTop * scale; sy < (mainTop + 170) * scale; ++sy) {
      for (int sx = mainLeft * scale; sx < std::min((mainLeft + 167) * scale, shot.Width); ++sx) {
        bool inside = mask.Contains(sx / scale - mainLeft, sy / scale - mainTop);
        if (!inside && shot.At(sx, sy) != 0xFFFFFF) {
          ++leaks;
        }
      }
    }
    return leaks;
  }

  std::unique_ptr<test_support::OwnDisplay> display;
};

TEST_F(ScaledEndToEndTest, AtXftDpi192EverythingIsTwiceAsLargeAndATakeRecordsAndPlays) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  std::vector<int16_t> speech = Speech("Practice makes perfect. Say it again, slowly.");
  Launch({"Rirav"}, speech);
  // At the bottom right of the screen of 1024 x 768 that the program sees, each of its
  // pixels an exact 2 x 2 block, cut to its doubled mask.
  EXPECT_EQ(mainLeft, 858);
  EXPECT_EQ(mainTop, 572);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  Screenshot shown = Shot();
  SaveShot("scale2-main.png");
  EXPECT_EQ(ShapeLeaks(shown), 0);

  // A drag from a corner that the shape cuts away does not reach the window: it stays.
  Mask mask = ReadMask(assets::MainMask2());
  ASSERT_FALSE(mask.Contains(0, 0));
  auto drag = [&](int x, int y) {
    std::string press =
        std::to_string(OnScreen(mainLeft + x)) + " " + std::to_string(OnScreen(mainTop + y));
    return Succeeds("xdotool mousemove " + press + " sleep 0.1 mousedown 1 sleep 0.1 " +
                    "mousemove_relative -- -60 -40 sleep 0.1 mousemove_relative -- -60 -40 " +
                    "sleep 0.1 mouseup 1");
  };
  ASSERT_TRUE(drag(0, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(MainWindowShown()) << "moved by a drag outside its shape";

  // A drag on the face moves the window by the pointer's distance (a whole number of blocks).
  std::optional<platform::TPoint> face;
  for (int y = 5; y < 165 && !face; ++y) {
    for (int x = 5; x < 160 && !face; ++x) {
      bool onButton = std::any_of(std::begin(kMainButtons), std::end(kMainButtons),
                                  [&](const platform::TRect& b) { return b.Contains(x, y); });
      if (mask.Contains(x, y) && mask.Contains(x + 3, y + 3) && !onButton) {
        face = platform::TPoint{x + 1, y + 1};
      }
    }
  }
  ASSERT_TRUE(face.has_value());
  ASSERT_TRUE(drag(face->X, face->Y));
  mainLeft -= 60;
  mainTop -= 40;
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 5s)) << "not moved by 120, 80";
  EXPECT_EQ(ShapeLeaks(Shot()), 0);

  // The take: a press on the record button's face records; Stop, Play, and what is played is
  // the levelled take, sample by sample.
  double recordSeconds = RecordByClicks("scale2-recording.png");
  ASSERT_TRUE(WaitFor([&] { return MainMismatches(Shot(), kRecButton) == 0; }, 5s));
  ClickPlay();
  ASSERT_TRUE(WaitUntilSettled(OutFile(), 8192, 1500ms, 20s));
  std::optional<std::vector<int16_t>> played = Aligned(ReadSamples(OutFile()), speech);
  ASSERT_TRUE(played.has_value());
  int buffers = MatchLevelledTake(*played, speech);
  std::printf("at scale 2 the take: %d buffers recorded, levelled and played\n", buffers);
  ExpectAFewSecondsOfTake(buffers, recordSeconds);

  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, TheUsersScaleOverridesTheDesktopsOnALargerScreen) {
  Start(3072, 2304, "Xft.dpi:\t192\n", 3);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  environment = {{"ORLENVO_SCALE", "3"}};
  Launch({"Rirav"}, {});
  EXPECT_EQ(mainLeft, 1024 - 166);
  EXPECT_EQ(mainTop, 768 - 196);
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  SaveShot("scale3-main.png");
  EXPECT_EQ(ShapeLeaks(Shot()), 0);
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

TEST_F(ScaledEndToEndTest, AMessageBoxIsTwiceAsLargeInTheMiddleOfTheScreen) {
  Start(2048, 1536, "Xft.dpi:\t192\n", 2);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  Launch({"Rirav"}, {}, "/dev/full");
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickPlay();
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) != 0xFFFFFF; }, 10s));
  std::this_thread::sleep_for(300ms);
  Screenshot box = Shot();
  SaveShot("scale2-message-box.png");
  // The box's face around the middle of the screen: at least as large as twice the smallest
  // box (160 pixels wide), centred on the screen.
  auto face = box.At(1024, 768);
  int left = 1024;
  int right = 1024;
  while (left > 0 && box.At(left - 1, 768) == face) {
    --left;
  }
  while (right < 2047 && box.At(right + 1, 768) == face) {
    ++right;
  }
  EXPECT_GE(right - left + 1, 2 * 160 - 8);
  EXPECT_LE(std::abs((left + right) / 2 - 1024), 4);
  // Its text is drawn at twice its size, not enlarged: some 2 x 2 blocks of the window (which
  // starts at an even place) are not of one colour. Everything else of it is.
  int finer = 0;
  for (int y = 768 - 120; y < 768 + 120; y += 2) {
    for (int x = left - left % 2; x < right; x += 2) {
      uint32_t c = box.At(x, y);
      finer += box.At(x + 1, y) != c || box.At(x, y + 1) != c || box.At(x + 1, y + 1) != c;
    }
  }
  EXPECT_GT(finer, 100);
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor([&] { return Shot().At(1024, 768) == 0xFFFFFF; }, 5s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

// A refusal naming a long path, on a laptop's 1280 x 800 screen at either scale: the box's
// text wraps, so the box lies inside the screen, white all round it, some lines high.
class LongMessageEndToEndTest : public ScaledEndToEndTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(LongMessageEndToEndTest, ARefusalNamingALongPathWrapsWithinTheScreen) {
  int boxScale = GetParam();
  Start(1280, 800, "", boxScale);
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  environment = {{"ORLENVO_SCALE", std::to_string(boxScale)}};
  // Unwrapped, the name alone would be wider than the screen at scale 1.
  fs::path path = dir;
  for (int i = 0; i < 6; ++i) {
    path /= "a-folder-with-a-rather-long-name-" + std::to_string(i);
  }
  fs::create_directories(path);
  path /= "these are words, not sound.txt";
  std::ofstream(path) << "These are words, not sound.\n";
  ASSERT_GT(path.string().size(), 250u);
  Launch({"Rirav", path.string()}, {});
  const auto face = static_cast<uint32_t>(platform::ColorToRGB(platform::clBtnFace));
  const int middle = screenHeight / 2;
  // The box's face in the middle row: from its left margin to its right one.
  auto faceSpan = [&](const Screenshot& shot) {
    int left = 0;
    while (left < screenWidth && shot.At(left, middle) != face) {
      ++left;
    }
    int right = screenWidth - 1;
    while (right > left && shot.At(right, middle) != face) {
      --right;
    }
    return std::pair{left, right};
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        auto [left, right] = faceSpan(Shot());
        return right - left > screenWidth / 2;
      },
      10s))
      << "no wide box";
  std::this_thread::sleep_for(300ms);
  Screenshot shot = Shot();
  SaveShot("long-message-scale" + std::to_string(boxScale) + ".png");
  auto [left, right] = faceSpan(shot);
  EXPECT_GT(left, 0);
  EXPECT_LT(right, screenWidth - 1);
  EXPECT_EQ(shot.At(0, middle), 0xFFFFFFu);
  EXPECT_EQ(shot.At(screenWidth - 1, middle), 0xFFFFFFu);
  // It fills most of the width the screen offers, and is some lines high, all on the screen.
  EXPECT_GT(right - left + 1, screenWidth * 8 / 10);
  int column = left + 4 * boxScale;  // inside the box's left margin
  int top = middle;
  while (top > 0 && shot.At(column, top - 1) == face) {
    --top;
  }
  int bottom = middle;
  while (bottom < screenHeight - 1 && shot.At(column, bottom + 1) == face) {
    ++bottom;
  }
  EXPECT_GT(top, 0);
  EXPECT_LT(bottom, screenHeight - 1);
  EXPECT_GT(bottom - top + 1, 3 * 14 * boxScale) << "three lines or more";
  ASSERT_TRUE(Succeeds("xdotool key Return"));
  ASSERT_TRUE(WaitFor(
      [&] {
        auto [l, r] = faceSpan(Shot());
        return r - l <= screenWidth / 2;
      },
      5s));
  ASSERT_TRUE(WaitFor([&] { return MainWindowShown(); }, 10s));
  ClickOff();
  EXPECT_EQ(WaitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, LongMessageEndToEndTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Scale" + std::to_string(param.param);
                         });

}  // namespace
