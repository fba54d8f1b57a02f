#include <gtest/gtest.h>

#include <string>

#include "tests/platform/backend/win32/Win32WindowBackend.h"

// What only the Windows windows are checked for, under Wine at display scale 1 and 2, on the
// window-system contract's skinned window: the system's cursors, the icon as the X side sees it,
// and a change of scale while the windows show.

namespace platform::testing {
namespace {

template <class Backend>
class Win32Windows : public WindowSystemContract<Backend> {};

using Scales = ::testing::Types<Win32WindowBackend<1>, Win32WindowBackend<2>>;
TYPED_TEST_SUITE(Win32Windows, Scales);

// The cursor the system shows: the drag cursor over the surface, the hand over a button, the
// hourglass while the program is busy.
TYPED_TEST(Win32Windows, CursorsFollowThePointerAndTheBusyState) {
  using T = WindowSystemContract<TypeParam>;
  skin::TCoolButton* button = nullptr;
  this->ShowSkinned([&](TForm* f) {
    button = T::AddButton(f);
    button->SetCursor(crHandPoint);
  });
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  this->backend.Input({MoveTo(T::kLeft + 3, T::kTop + 15)});
  HCURSOR overSurface = GetCursor();
  this->backend.Input({MoveTo(T::kLeft + 20, T::kTop + 14)});
  HCURSOR overButton = GetCursor();
  Screen->SetCursor(crHourGlass);
  this->backend.WhileLooping([&] {
    win32test::Xdotool("mousemove_relative -- 1 0");
    TypeParam::Pause();
  });
  HCURSOR busy = GetCursor();
  Screen->SetCursor(crDefault);
  EXPECT_EQ(overSurface, LoadCursorW(nullptr, IDC_SIZEALL));
  EXPECT_EQ(overButton, LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(busy, LoadCursorW(nullptr, IDC_WAIT));
}

// The application's icon on the window, at the system's large and small sizes, as the X
// side sees it (Wine hands it on as the window's _NET_WM_ICON).
TYPED_TEST(Win32Windows, WindowShowsTheApplicationsIcon) {
  using T = WindowSystemContract<TypeParam>;
  IconSet icons;
  for (int size : {16, 32, 48}) {
    IconImage image{size, size, {}};
    for (int i = 0; i < size * size; ++i) {
      image.Rgba.insert(image.Rgba.end(), {200, 30, 40, 255});
    }
    icons.push_back(image);
  }
  Application->SetIcon(icons);
  TForm* form = this->ShowSkinned();
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  auto hwnd = static_cast<HWND>(this->backend.env->Windows().NativeHandle(form->Handle()));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  auto xWindow = reinterpret_cast<uintptr_t>(GetPropW(hwnd, L"__wine_x11_whole_window"));
  ASSERT_NE(xWindow, 0u) << "no X window behind the window";
  std::string property;
  this->backend.WhileLooping([&] {
    property = win32test::RunShell("xprop -id " + std::to_string(xWindow) + " _NET_WM_ICON");
  });
  // xprop draws each image of the property, headed by its size.
  EXPECT_NE(property.find("Icon (32 x 32)"), std::string::npos) << property.substr(0, 200);
  EXPECT_NE(property.find("Icon (16 x 16)"), std::string::npos) << property.substr(0, 200);
}

int WindowsOfTheProgram() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM counted) {
        wchar_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (std::wstring(name) == L"OrlenvoWindow") {
          ++*reinterpret_cast<int*>(counted);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// A form costs no system window until it first shows (a splash that a run skips never makes
// one); placed, sized and shaped before that, it shows where and as it was made.
TYPED_TEST(Win32Windows, AFormMakesItsSystemWindowAtItsFirstShow) {
  using T = WindowSystemContract<TypeParam>;
  int whileLoading = -1;
  this->ShowSkinned([&](TForm*) { whileLoading = WindowsOfTheProgram(); });
  EXPECT_EQ(whileLoading, 0);
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  auto* hidden = new TForm(Application);
  hidden->SetBorderStyle(bsNone);  // a caption's least width would hide the size
  hidden->SetBounds(10, 20, 60, 40);
  hidden->SetCaption("never shown");
  hidden->HandleNeeded();
  EXPECT_EQ(WindowsOfTheProgram(), 1);
  auto hwnd = static_cast<HWND>(this->backend.env->Windows().NativeHandle(hidden->Handle()));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  wchar_t title[32] = {};
  GetWindowTextW(hwnd, title, 32);
  EXPECT_EQ(std::wstring(title), L"never shown");
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const int s = this->scale;
  EXPECT_EQ(rect.left, 10 * s);
  EXPECT_EQ(rect.top, 20 * s);
  EXPECT_EQ(rect.right, 70 * s);
  EXPECT_EQ(rect.bottom, 60 * s);
}

// A window moved to a denser screen is shown at the new scale: twice as large at twice the
// position, its picture in 2 x 2 blocks, its shape with it.
TYPED_TEST(Win32Windows, ANewScaleShowsTheWindowsAgainAtIt) {
  using T = WindowSystemContract<TypeParam>;
  if (this->scale != 1) {
    GTEST_SKIP() << "starts at scale 1";
  }
  this->ShowChecker();
  this->ShowSkinned();
  ASSERT_TRUE(this->ShowsPictureAt(T::kLeft, T::kTop));
  this->backend.env->Windows().SetScale(2);
  this->scale = 2;
  test_support::Screenshot shot;
  const bool shown = this->ScreenShows(
      2 * T::kLeft, 2 * T::kTop, 2 * T::kWidth, 2 * T::kHeight,
      [](const test_support::Screenshot& seen) {
        return seen.At(40, 30) == static_cast<uint32_t>(T::PictureAt(20, 15)) &&
               seen.At(1, 1) == static_cast<uint32_t>(T::CheckerAt(T::kLeft, T::kTop));
      },
      &shot);
  ASSERT_TRUE(shown) << "the window was not shown again at scale 2";
  for (int y = 0; y < 2 * T::kHeight; ++y) {
    for (int x = 0; x < 2 * T::kWidth; ++x) {
      const TColor expected = T::InShape(x / 2, y / 2)
                                  ? T::PictureAt(x / 2, y / 2)
                                  : T::CheckerAt(T::kLeft + x / 2, T::kTop + y / 2);
      ASSERT_EQ(shot.At(x, y), static_cast<uint32_t>(expected)) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(this->backend.env->Windows().ScreenSize().cx, GetSystemMetrics(SM_CXSCREEN) / 2);
}

}  // namespace
}  // namespace platform::testing
