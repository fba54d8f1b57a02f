/*
 * Paints image and container controls in a headless environment and reads the result from the
 * pixels of the form's window. Each test creates the environment first, then a form with children
 * that get bounds and a parent, and shows it. Clicks and changed pictures take effect when
 * ProcessPending runs the loop, while Refresh paints at once.
 */
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "tests/platform/components/GuiFixtures.h"

namespace platform {
namespace {

using platform::testing::AddProbe;
using platform::testing::MakeForm;

void Checker(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red where x + y is even, so (0,0) is red and (1,0) lime; a shift by one pixel would show.
      b.Canvas()->SetPixel(x, y, (x + y) % 2 == 0 ? clRed : clLime);
    }
  }
}

TEST(ImageTest, AutoSizeTakesThePictureSizeAndPaintsItUnscaledAtTheTopLeft) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 40, 30, clBlue);
  auto* image = new TImage(form);
  image->SetBounds(5, 5, 20, 20);
  image->SetParent(form);
  image->SetAutoSize(true);
  TBitmap picture;
  Checker(picture, 4, 3);
  image->Picture()->SetBitmap(&picture);
  // The position stays and the 20 x 20 size gives way to the picture's 4 x 3.
  EXPECT_EQ(image->BoundsRect(), Bounds(5, 5, 4, 3));
  form->Show();
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Shown.At(5, 5), static_cast<uint32_t>(clRed));
  EXPECT_EQ(window->Shown.At(6, 5), static_cast<uint32_t>(clLime));
  // The picture covers columns 5 to 8, so column 9 already shows the form.
  EXPECT_EQ(window->Shown.At(9, 5), static_cast<uint32_t>(ColorToRGB(clBlue)));
  // A change of the picture's own pixels repaints at the next paint.
  image->Picture()->Bitmap()->Canvas()->SetPixel(0, 0, clYellow);
  EXPECT_EQ(window->Shown.At(5, 5), static_cast<uint32_t>(clRed));
  env.Loop().ProcessPending();
  EXPECT_EQ(window->Shown.At(5, 5), static_cast<uint32_t>(clYellow));
}

// A subclass that takes over the picture's change notification.
class TQuietImage : public TImage {
 public:
  explicit TQuietImage(TComponent* owner) : TImage(owner) {
    // This runs after TImage's constructor, so it replaces a handler set there. Sizing and
    // repainting on a change then no longer happen.
    Picture()->OnChange = [this](TObject*) { ++Changes; };
  }
  int Changes = 0;
};

TEST(ImageTest, ASubclassCanReplaceThePictureChangeHandling) {
  headless::HeadlessEnvironment env;
  TForm* form = MakeForm(0, 0, 40, 30, clBlue);
  auto* image = new TQuietImage(form);
  image->SetBounds(0, 0, 10, 10);
  image->SetParent(form);
  image->SetAutoSize(true);
  form->Show();
  TBitmap picture;
  Checker(picture, 4, 3);
  image->Picture()->SetBitmap(&picture);
  EXPECT_EQ(image->Changes, 1);
  EXPECT_EQ(image->Width(), 10);  // not resized
  env.Loop().ProcessPending();
  EXPECT_EQ(env.Window(*form)->Shown.At(0, 0), static_cast<uint32_t>(ColorToRGB(clBlue)));
}

TEST(ContainerTest, AWindowedChildPassesInputOnAndPaintsItsBackgroundAndChildren) {
  headless::HeadlessEnvironment env;
  std::vector<std::string> log;
  TForm* form = MakeForm(100, 100, 60, 40, clBlue);
  auto* panel = new TWinControl(form);
  panel->SetBounds(10, 10, 30, 20);
  panel->SetColor(clGray);
  panel->SetParent(form);
  auto* probe = new platform::testing::TProbe(form, "inner", &log);
  // Inside the panel at (10,10) this puts the probe at (15,15) on the form and, with the form at
  // (100,100), at (115,115) on the screen. The click at (117,118) is therefore (2,3) to the probe.
  probe->SetBounds(5, 5, 5, 5);
  probe->SetParent(panel);
  form->Show();
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Shown.At(12, 12), static_cast<uint32_t>(clGray));
  EXPECT_EQ(window->Shown.At(16, 16), static_cast<uint32_t>(clRed));
  EXPECT_EQ(window->Shown.At(5, 5), static_cast<uint32_t>(ColorToRGB(clBlue)));
  env.Windows().Click(117, 118);
  env.Loop().ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"inner:downL 2,3", "inner:click", "inner:upL 2,3"}));
  EXPECT_EQ(FindDragTarget({117, 118}, true), probe);
  // (112,112) is on the panel but left of and above the probe.
  EXPECT_EQ(FindDragTarget({112, 112}, true), panel);
  EXPECT_EQ(probe->ClientToScreen({0, 0}), (TPoint{115, 115}));
  probe->Fill = clYellow;
  probe->Refresh();
  EXPECT_EQ(window->Shown.At(16, 16), static_cast<uint32_t>(clYellow));
  // The form owns both controls and the panel is only the probe's parent, so both counts must fall
  // to 0.
  delete panel;  // its child goes with it
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(form->ComponentCount(), 0);
}

}  // namespace
}  // namespace platform
