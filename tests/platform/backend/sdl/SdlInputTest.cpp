#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/services/DroppedFiles.h"
#include "platform/services/Messages.h"
#include "tests/support/Command.h"
#include "tests/support/OwnDisplay.h"

// Keys and dropped files as a user gives them to a borderless shaped window on an X server of
// the test's own: xdotool's key presses, and a real XDND drop from another X client.
namespace platform {
namespace {

using namespace std::chrono_literals;
using test_support::Quoted;

struct Seen {
  uint32_t Msg;
  uintptr_t WParam;
  intptr_t LParam;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{0x" << std::hex << s.Msg << ", " << std::dec << s.WParam << ", " << s.LParam
             << "}";
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::Succeeds("command -v Xvfb >/dev/null && command -v xdotool >/dev/null")) {
      GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    display = std::make_unique<test_support::OwnDisplay>(640, 480);
    ASSERT_FALSE(display->Name().empty());
    setenv("ORLENVO_SCALE", "1", 1);
    env = std::make_unique<sdl::SdlEnvironment>();
    target = env->Loop().AddTarget([this](const Message& m) {
      if (m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP || m.Msg == WM_DROPFILES) {
        seen.push_back({m.Msg, m.WParam, m.LParam});
      }
    });
    WindowParams params;
    params.Left = 100;
    params.Top = 100;
    params.Width = 120;
    params.Height = 80;
    params.Borderless = true;
    params.Title = "input";
    params.Target = target;
    window = env->Windows().CreateWindow(params);
    env->Windows().SetShape(window, {{0, 0, 120, 30}, {30, 30, 90, 80}});
    env->Windows().Show(window);
    Settle(300ms);
  }
  void TearDown() override {
    if (env != nullptr) {
      env->Windows().DestroyWindow(window);
      env->Loop().RemoveTarget(target);
    }
    env.reset();
    display.reset();
  }

  void Settle(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      env->Loop().ProcessPending();
      std::this_thread::sleep_for(5ms);
    }
  }
  // Runs the loop while a command runs beside it; the command's exit status.
  int RunWhile(const std::string& command, std::string* output = nullptr) {
    std::atomic<bool> done{false};
    int status = -1;
    std::thread runner([&] {
      status = test_support::RunCommand(command, output);
      done = true;
    });
    while (!done) {
      env->Loop().ProcessPending();
      std::this_thread::sleep_for(2ms);
    }
    runner.join();
    Settle(200ms);
    return status;
  }
  void Focus() {
    SDL_SetWindowInputFocus(env->Windows().NativeHandle(window));
    Settle(200ms);
  }
  // The key messages of keys other than the modifiers themselves.
  std::vector<Seen> Keys() const {
    std::vector<Seen> keys;
    for (const Seen& s : seen) {
      bool modifier = s.WParam >= SDLK_LCTRL && s.WParam <= SDLK_RGUI;
      if (s.Msg != WM_DROPFILES && !modifier) {
        keys.push_back(s);
      }
    }
    return keys;
  }

  std::unique_ptr<test_support::OwnDisplay> display;
  std::unique_ptr<sdl::SdlEnvironment> env;
  TargetId target = 0;
  NativeWindowId window = 0;
  std::vector<Seen> seen;
};

TEST_F(SdlInputTest, KeysArriveWithTheirCharacterAndModifiers) {
  Focus();
  // Each modifier held around its key, so the key's release carries it too.
  ASSERT_EQ(RunWhile("xdotool keydown ctrl key s keyup ctrl key space keydown shift key a keyup "
                     "shift keydown alt key x keyup alt key Return KP_Enter Escape 5"),
            0);
  const std::vector<Seen> expected = {
      {WM_KEYDOWN, 's', kKeyControl}, {WM_KEYUP, 's', kKeyControl},
      {WM_KEYDOWN, ' ', 0},           {WM_KEYUP, ' ', 0},
      {WM_KEYDOWN, 'a', kKeyShift},   {WM_KEYUP, 'a', kKeyShift},
      {WM_KEYDOWN, 'x', kKeyAlt},     {WM_KEYUP, 'x', kKeyAlt},
      {WM_KEYDOWN, kKeyReturn, 0},    {WM_KEYUP, kKeyReturn, 0},
      {WM_KEYDOWN, kKeyReturn, 0},    {WM_KEYUP, kKeyReturn, 0},
      {WM_KEYDOWN, kKeyEscape, 0},    {WM_KEYUP, kKeyEscape, 0},
      {WM_KEYDOWN, '5', 0},           {WM_KEYUP, '5', 0},
  };
  EXPECT_EQ(Keys(), expected);
}

// Modifiers count as they are at each event: `key ctrl+s` lets go of Ctrl before of S.
TEST_F(SdlInputTest, AKeyReleasedAfterItsModifierIsReleasedWithout) {
  Focus();
  ASSERT_EQ(RunWhile("xdotool key ctrl+s"), 0);
  EXPECT_EQ(Keys(), (std::vector<Seen>{{WM_KEYDOWN, 's', kKeyControl}, {WM_KEYUP, 's', 0}}));
}

TEST_F(SdlInputTest, AHeldKeyRepeatsAndIsReleasedOnce) {
  Focus();
  ASSERT_EQ(RunWhile("xdotool keydown space sleep 1.2 keyup space"), 0);
  std::vector<Seen> keys = Keys();
  ASSERT_GE(keys.size(), 3u) << "no repeats: does the server repeat keys?";
  EXPECT_EQ(keys.front(), (Seen{WM_KEYDOWN, ' ', 0}));
  for (size_t i = 1; i + 1 < keys.size(); ++i) {
    EXPECT_EQ(keys[i], (Seen{WM_KEYDOWN, ' ', kKeyRepeat})) << i;
  }
  EXPECT_EQ(keys.back(), (Seen{WM_KEYUP, ' ', 0}));
}

// A message box takes the focus while it shows; once it is hidden the keys go to the window it
// belongs to again, also where no window manager hands the focus on.
TEST_F(SdlInputTest, AWindowThatBelongsToAnotherGivesItTheFocusBackWhenHidden) {
  Focus();
  WindowParams params;
  params.Left = 300;
  params.Top = 300;
  params.Width = 60;
  params.Height = 40;
  params.Dialog = true;
  params.Owner = window;
  params.Title = "box";
  std::vector<Seen> boxKeys;
  params.Target = env->Loop().AddTarget([&](const Message& m) {
    if (m.Msg == WM_KEYDOWN) {
      boxKeys.push_back({m.Msg, m.WParam, m.LParam});
    }
  });
  NativeWindowId box = env->Windows().CreateWindow(params);
  env->Windows().Show(box);
  Settle(200ms);
  ASSERT_EQ(RunWhile("xdotool key x"), 0);
  EXPECT_EQ(boxKeys, (std::vector<Seen>{{WM_KEYDOWN, 'x', 0}}));  // the box has the focus
  env->Windows().Hide(box);
  Settle(200ms);
  seen.clear();
  ASSERT_EQ(RunWhile("xdotool key space"), 0);
  EXPECT_EQ(Keys(), (std::vector<Seen>{{WM_KEYDOWN, ' ', 0}, {WM_KEYUP, ' ', 0}}));
  env->Windows().DestroyWindow(box);
  env->Loop().RemoveTarget(params.Target);
}

TEST_F(SdlInputTest, FilesDroppedOnTheWindowComeAsOneDropWithTheirPaths) {
  std::string folder = ::testing::TempDir() + "orlenvo_drop_" + std::to_string(getpid());
  std::string first = folder + "/Müzik dosyası/söz 1 (ä%20b).wav";
  std::string second = folder + "/plain.ogg";
  std::filesystem::create_directories(folder + "/Müzik dosyası");
  std::ofstream(first) << "RIFF";
  std::ofstream(second) << "OggS";
  const std::string tool = ORLENVO_XDND_DROP;
  // A point inside the shape's lower band: the drop lands on our window there.
  int status = RunWhile(tool + " 160 160 " + Quoted(first) + " " + Quoted(second));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Msg, WM_DROPFILES);
  EXPECT_EQ(TakeDroppedFiles(seen[0].WParam), (std::vector<std::string>{first, second}));
  EXPECT_TRUE(TakeDroppedFiles(seen[0].WParam).empty());  // taken once
}

TEST_F(SdlInputTest, NothingIsDroppedOutsideTheWindowsShape) {
  // Beside the lower band, inside the window's rectangle: the root window is there.
  std::string said;
  EXPECT_NE(RunWhile(std::string(ORLENVO_XDND_DROP) + " 110 160 /tmp/x.wav 2>&1", &said), 0);
  EXPECT_NE(said.find("no window takes drops at 110,160"), std::string::npos) << said;
  EXPECT_TRUE(seen.empty());
}

// SDL's drop events as the X11 and Wayland drivers send them, for windows of ours and not.
void SendDrop(sdl::SdlWindowSystem& windows, EventLoop& loop, Uint32 sdlWindow,
              const std::vector<std::string>& paths) {
  const int allocations = SDL_GetNumAllocations();
  SDL_Event event{};
  event.drop.windowID = sdlWindow;
  event.type = SDL_DROPBEGIN;
  EXPECT_TRUE(windows.Route(loop, event));
  for (const std::string& path : paths) {
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    EXPECT_TRUE(windows.Route(loop, event));
  }
  event.type = SDL_DROPTEXT;
  event.drop.file = SDL_strdup("some text");
  EXPECT_TRUE(windows.Route(loop, event));
  event.type = SDL_DROPCOMPLETE;
  event.drop.file = nullptr;
  EXPECT_TRUE(windows.Route(loop, event));
  EXPECT_EQ(SDL_GetNumAllocations(), allocations) << "the router let go of every string";
}

TEST_F(SdlInputTest, ADropForNoWindowOfOursIsLetGoAndWindowZeroMeansTheFocusedOne) {
  sdl::SdlWindowSystem& windows = env->Windows();
  const Uint32 ours = SDL_GetWindowID(windows.NativeHandle(window));
  SendDrop(windows, env->Loop(), ours + 1000, {"/a.wav"});
  if (SDL_GetKeyboardFocus() == nullptr) {
    SendDrop(windows, env->Loop(), 0, {"/b.wav"});
  }
  SendDrop(windows, env->Loop(), ours, {});  // a drop of text alone is no drop of files
  Settle(50ms);
  EXPECT_TRUE(seen.empty());

  Focus();
  ASSERT_EQ(SDL_GetKeyboardFocus(), windows.NativeHandle(window));
  SendDrop(windows, env->Loop(), 0, {"/c.wav", "/d e.wav"});
  SendDrop(windows, env->Loop(), ours, {"/f.wav"});
  Settle(50ms);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(TakeDroppedFiles(seen[0].WParam), (std::vector<std::string>{"/c.wav", "/d e.wav"}));
  EXPECT_EQ(TakeDroppedFiles(seen[1].WParam), (std::vector<std::string>{"/f.wav"}));
}

}  // namespace
}  // namespace platform
