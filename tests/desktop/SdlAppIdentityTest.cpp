#include "platform/backend/sdl/SdlAppIdentity.h"

#include <gtest/gtest.h>

#include <SDL_syswm.h>

#include <cstdint>
#include <string>

#include "tests/support/Command.h"

namespace platform::sdl {
namespace {

constexpr const char* kAppId = "org.orlenvo.Orlenvo";

// What xprop reports for one property of the window, as its own connection sees it.
std::string Xprop(unsigned long windowId, const std::string& args) {
  return test_support::CommandOutput("xprop -id " + std::to_string(windowId) + " " + args +
                                     " 2>&1");
}

class SdlAppIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyAppIdentity(kAppId, "Orlenvo");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11") << "these checks read X11 properties";
    window_ = SDL_CreateWindow("Orlenvo", 10, 10, 40, 30, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window_, &info), SDL_TRUE) << SDL_GetError();
    windowId_ = info.info.x11.window;
    SDL_PumpEvents();  // flushes SDL's requests to the server before xprop asks
  }
  void TearDown() override {
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
    }
    SDL_Quit();
  }

  SDL_Window* window_ = nullptr;
  unsigned long windowId_ = 0;
};

TEST_F(SdlAppIdentityTest, WindowCarriesTheAppIdAsItsClass) {
  EXPECT_EQ(Xprop(windowId_, "WM_CLASS"),
            "WM_CLASS(STRING) = \"org.orlenvo.Orlenvo\", \"org.orlenvo.Orlenvo\"\n");
}

TEST_F(SdlAppIdentityTest, IconPixelsReachTheWindowInTheirOwnColours) {
  EXPECT_EQ(Xprop(windowId_, "_NET_WM_ICON"), "_NET_WM_ICON:  not found.\n");
  // Four distinct pixels, one with partial alpha, so a swapped channel or row shows.
  const std::uint8_t rgba[] = {
      0xFF, 0x00, 0x00, 0xFF,  // red
      0x00, 0xFF, 0x00, 0xFF,  // green
      0x00, 0x00, 0xFF, 0xFF,  // blue
      0x10, 0x20, 0x30, 0x80,  // dark, half transparent
  };
  ASSERT_TRUE(SetWindowIconRgba(window_, rgba, 2, 2)) << SDL_GetError();
  SDL_PumpEvents();
  // The property is width, height, then one ARGB value per pixel.
  EXPECT_EQ(Xprop(windowId_, "-notype 32x _NET_WM_ICON"),
            "_NET_WM_ICON = 0x2, 0x2, 0xffff0000, 0xff00ff00, 0xff0000ff, 0x80102030\n");
}

TEST_F(SdlAppIdentityTest, RefusesMissingOrMisshapenIcons) {
  const std::uint8_t pixel[4] = {1, 2, 3, 255};
  struct Case {
    SDL_Window* window;
    const std::uint8_t* rgba;
    int w;
    int h;
  };
  const Case cases[] = {
      {nullptr, pixel, 1, 1},    {window_, nullptr, 1, 1},           {window_, pixel, 0, 1},
      {window_, pixel, 1, 0},    {window_, pixel, -1, -1},           {window_, pixel, 1025, 1},
      {window_, pixel, 1, 1025}, {window_, pixel, 1 << 30, 1 << 30},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SetWindowIconRgba(c.window, c.rgba, c.w, c.h)) << c.w << " x " << c.h;
  }
  SDL_PumpEvents();
  EXPECT_EQ(Xprop(windowId_, "_NET_WM_ICON"), "_NET_WM_ICON:  not found.\n");
}

}  // namespace
}  // namespace platform::sdl
