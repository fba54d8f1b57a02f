#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinX11Fixture.h"
#include "tests/support/Screenshot.h"

// Skinned windows on a real X server (the virtual display test.sh starts), through the SDL
// backend: how the skin's buttons look (shapes, drags and presses are the window-system
// contract's, run on every backend).

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using test::Screenshot;

constexpr int kLeft = 300;
constexpr int kTop = 200;

class SkinOnX11 : public test::SkinX11Fixture {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // The shared glyph cache has to be absent before a test and again once TearDown has destroyed
    // the backend, so a cache that outlives its test is reported there.
    ASSERT_EQ(SharedGlyphCache, nullptr);
    setenv("ORLENVO_SCALE", "1", 1);  // checked pixel for pixel, whatever the desktop's scale
    StartBackend();
  }
  void TearDown() override {
    SkinX11Fixture::TearDown();
    EXPECT_EQ(SharedGlyphCache, nullptr);
  }
};

// A window with buttons in each look: the four looks side by side, as a glyph alone, with a
// caption beside the glyph, and with a caption under it. The screenshot is kept when
// ORLENVO_SKIN_SCREENSHOT names a file.
// The strips read from a file's bytes, or built-in bytes as the program's are (whose images
// are decoded each time they are drawn).
class SkinLooksOnX11 : public SkinOnX11, public ::testing::WithParamInterface<bool> {};

TEST_P(SkinLooksOnX11, ButtonsShowEachLook) {
  constexpr int kImageW = 20;
  constexpr int kImageH = 14;
  constexpr int kColumn = 72;
  constexpr int kWindowW = 4 * kColumn + 8;
  constexpr int kWindowH = 130;
  struct Row {
    int Top, Width, Height;
    const char* Caption;
    TButtonLayout Layout;
  };
  const Row rows[] = {{8, kImageW, kImageH, "", blGlyphLeft},
                      {34, 64, 22, "Play", blGlyphLeft},
                      {70, 44, 40, "Rec", blGlyphTop}};
  auto* form = new TForm(platform::Application);
  form->BeginLoading();
  form->SetBounds(kLeft, kTop, kWindowW, kWindowH);
  auto* face = new TCoolForm(form);
  face->SetParent(form);
  face->Picture()->LoadFromBytes(test::MakePlain(kWindowW, kWindowH, test::kSurface));
  static const std::vector<uint8_t> strip = test::MakeStrip(kImageW, kImageH);
  std::vector<std::pair<TCoolButton*, TVisualState>> buttons;
  for (const Row& row : rows) {
    for (int look = 0; look < 4; ++look) {
      auto* b = new TCoolButton(form);
      b->SetParent(form);
      b->SetBounds(8 + look * kColumn, row.Top, row.Width, row.Height);
      b->SetCaption(row.Caption);
      b->SetLayout(row.Layout);
      if (GetParam()) {
        ASSERT_TRUE(b->Glyph()->LoadFromBuiltIn(strip));
      } else {
        b->Glyph()->LoadFromBytes(strip);
      }
      buttons.emplace_back(b, static_cast<TVisualState>(look));
    }
  }
  form->EndLoading();
  for (auto& [b, look] : buttons) {
    if (look == vsDisabled) {
      b->SetEnabled(false);
    } else {
      b->VisualState = look;
    }
  }
  form->Show();
  Screenshot shot;
  const auto lookPixels = [](const Screenshot& s, const TCoolButton* b, TColor color) {
    int n = 0;
    for (int y = b->Top(); y < b->Top() + b->Height(); ++y) {
      for (int x = b->Left(); x < b->Left() + b->Width(); ++x) {
        n += s.At(x, y) == static_cast<uint32_t>(color) ? 1 : 0;
      }
    }
    return n;
  };
  const bool shown = ScreenShows(
      kLeft, kTop, kWindowW, kWindowH,
      [&](const Screenshot& s) {
        return lookPixels(s, buttons.back().first, test::kLookColor[vsHot]) > 0;
      },
      &shot);
  ASSERT_TRUE(shown);
  if (const char* path = std::getenv("ORLENVO_SKIN_SCREENSHOT")) {
    EXPECT_TRUE(test_support::SaveScreen(kLeft, kTop, kWindowW, kWindowH, path));
  }
  const TColor shadow = platform::GetSysColor(platform::COLOR_BTNSHADOW);
  for (auto& [b, look] : buttons) {
    SCOPED_TRACE(b->Caption() + " look " + std::to_string(look));
    // The whole image of the look, less its key row, which shows the surface.
    EXPECT_EQ(lookPixels(shot, b, test::kLookColor[look]), kImageW * (kImageH - 1));
    if (look == vsDisabled && !b->Caption().empty()) {
      EXPECT_GT(lookPixels(shot, b, shadow), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Strips, SkinLooksOnX11, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "BuiltIn" : "Read"; });

}  // namespace
}  // namespace skin
