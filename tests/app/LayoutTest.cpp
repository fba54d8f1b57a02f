// Both windows as their stored layouts make them: components in stored order, places, sizes,
// settings and bound events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppFixture.h"

namespace app::testing {
namespace {

// Keeps the order in which Components() lists them, so comparing the result with a literal list
// checks the set of components and their stored order at once: a missing, extra or swapped one
// fails.
std::vector<std::string> Names(const platform::TComponent& owner) {
  std::vector<std::string> names;
  for (const platform::TComponent* component : owner.Components()) {
    names.push_back(component->Name());
  }
  return names;
}

// One expected row for a button of the main window. The field is a pointer to member, so a row
// names no particular window; the loop applies it to the live form. stripWidth is the width of the
// whole glyph picture, which holds four images: 420 / 4 = 105, the width of PlayButton.
struct ButtonLayout {
  skin::TCoolButton* TForm1::*field;
  const char* name;
  platform::TRect bounds;
  int groupIndex;
  bool allowAllUp;
  int stripWidth;
};

class LayoutTest : public AppTest {};

TEST_F(LayoutTest, MainWindow) {
  CreateMainWindow();
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Form1");
  EXPECT_EQ(form->BorderStyle(), platform::bsNone);
  EXPECT_EQ(form->Color(), platform::clBlack);
  EXPECT_EQ(form->ClientWidth(), 167);
  EXPECT_EQ(form->ClientHeight(), 170);
  EXPECT_EQ(form->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(form->Font()->Height(), -11);
  // Shows that both events have a handler, not which method it is; the other event checks in this
  // test work the same way.
  EXPECT_TRUE(form->OnCreate && form->OnClose);
  EXPECT_EQ(Names(*form), (std::vector<std::string>{
                              "CoolForm1", "PlayButton", "RecButton", "OffButton", "MinButton",
                              "StopButton", "Timer1", "AudioOut1", "AudioIn1", "AudioOut2"}));
  // Six of the ten components are controls; the timer and the three audio streams are not. ASSERT
  // ends the test here on a wrong count, because Controls(5) below needs a sixth entry.
  ASSERT_EQ(form->ControlCount(), 6);  // stacking order, bottom first
  EXPECT_EQ(form->Controls(0), form->CoolForm1);
  EXPECT_EQ(form->Controls(5), form->StopButton);

  EXPECT_EQ(form->CoolForm1->BoundsRect(), platform::Bounds(0, 0, 167, 170));
  EXPECT_EQ(form->CoolForm1->Cursor(), platform::crDrag);
  EXPECT_EQ(form->CoolForm1->Align(), platform::alClient);
  EXPECT_TRUE(form->CoolForm1->AutoSize());
  EXPECT_EQ(form->CoolForm1->Picture()->Width(), 167);

  const ButtonLayout buttons[] = {
      {&TForm1::PlayButton, "PlayButton", platform::Bounds(8, 59, 105, 52), 2, true, 420},
      {&TForm1::RecButton, "RecButton", platform::Bounds(8, 112, 103, 50), 1, true, 412},
      {&TForm1::OffButton, "OffButton", platform::Bounds(100, 25, 57, 58), 0, false, 228},
      {&TForm1::MinButton, "MinButton", platform::Bounds(52, 10, 43, 43), 0, true, 172},
      {&TForm1::StopButton, "StopButton", platform::Bounds(112, 116, 50, 50), 0, false, 200},
  };
  for (const ButtonLayout& b : buttons) {
    skin::TCoolButton* button = form->*b.field;
    // Adds the button's name to a failure message, since the five buttons share the checks below.
    SCOPED_TRACE(b.name);
    EXPECT_EQ(button->Name(), b.name);
    EXPECT_EQ(button->BoundsRect(), b.bounds);
    EXPECT_EQ(button->GroupIndex(), b.groupIndex);
    EXPECT_EQ(button->AllowAllUp(), b.allowAllUp);
    EXPECT_EQ(button->Cursor(), platform::crHandPoint);
    EXPECT_EQ(button->Glyph()->Width(), b.stripWidth);
    EXPECT_EQ(button->NumGlyphs(), 4);
    EXPECT_TRUE(button->Enabled());
    EXPECT_FALSE(button->Down());
  }
  EXPECT_TRUE(form->PlayButton->OnMouseDown && form->PlayButton->OnMouseUp);
  EXPECT_TRUE(form->RecButton->OnMouseDown && form->RecButton->OnMouseUp);
  EXPECT_TRUE(form->OffButton->OnClick && form->MinButton->OnClick && form->StopButton->OnClick);

  EXPECT_EQ(form->Timer1->Interval(), 10u);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_TRUE(form->Timer1->OnTimer);
  for (audio::TAudioIO* stream :
       std::vector<audio::TAudioIO*>{form->AudioOut1, form->AudioIn1, form->AudioOut2}) {
    EXPECT_EQ(stream->FrameRate(), 22050);
    EXPECT_EQ(stream->BufferSize(), 8192);
    EXPECT_EQ(stream->NumBuffers(), 4);
    EXPECT_FALSE(stream->Stereo());
    EXPECT_EQ(stream->Quantization(), 16);
    EXPECT_EQ(stream->WaveDevice(), -1);
  }
  EXPECT_TRUE(form->AudioOut1->OnFillBuffer && form->AudioOut2->OnFillBuffer);
  EXPECT_TRUE(form->AudioIn1->OnBufferFilled);
}

TEST_F(LayoutTest, SplashWindowIsCentredAndItsButtonEndsItsModalDisplay) {
  // Owned by Application but deleted at the end of the test, so that this splash does not stay
  // behind with its owner.
  auto* splash = new TForm2(platform::Application);
  EXPECT_EQ(splash->Name(), "Form2");
  EXPECT_EQ(splash->BorderStyle(), platform::bsNone);
  EXPECT_EQ(splash->ClientWidth(), 568);
  EXPECT_EQ(splash->ClientHeight(), 372);
  EXPECT_EQ(splash->Cursor(), platform::crDrag);
  EXPECT_EQ(Names(*splash), (std::vector<std::string>{"CoolForm1", "CoolButton1"}));
  EXPECT_EQ(splash->CoolButton1->BoundsRect(), platform::Bounds(209, 224, 150, 89));
  EXPECT_EQ(splash->CoolButton1->Cursor(), platform::crHandPoint);
  EXPECT_EQ(splash->CoolButton1->GroupIndex(), 0);
  EXPECT_EQ(splash->CoolButton1->Glyph()->Width(), 600);
  EXPECT_EQ(splash->CoolForm1->Cursor(), platform::crDrag);

  platform::TModalResult result = platform::mrNone;
  // Queued before ShowModal, which does not return until the display ends; the steps run while it
  // waits. The clicks are in separate steps so that the second can see what the first led to: the
  // splash is still visible.
  RunSteps({[&] {
              // On the 1024 by 768 screen this gives 228 and 198.
              EXPECT_EQ(splash->Left(), (1024 - 568) / 2);
              EXPECT_EQ(splash->Top(), (768 - 372) / 2);
              EXPECT_FALSE(env.Window(*splash)->Shape.empty());
              // A press on the picture only drags; the button ends the display.
              Click(splash->CoolForm1);
            },
            [&] {
              EXPECT_TRUE(splash->Visible());
              Click(splash->CoolButton1);
            }});
  result = splash->ShowModal();
  EXPECT_EQ(result, platform::mrOk);
  EXPECT_FALSE(splash->Visible());
  delete splash;
}

TEST_F(LayoutTest, AHiddenSplashIsNeitherPaintedNorPresentedUntilShown) {
  auto* splash = new TForm2(platform::Application);
  // Gives a pending paint the chance to run, so that the zero count below means none was made for
  // the hidden window.
  Dispatch();
  const auto* window = env.Window(*splash);
  ASSERT_NE(window, nullptr);  // made when its mask was read
  EXPECT_EQ(window->Presents, 0);

  RunSteps({[&] {
    // Shown: painted whole at once, the picture under its mask.
    EXPECT_GT(env.Window(*splash)->Presents, 0);
    // Decoded afresh from the asset as a reference for the window's pixels. The point (100, 100)
    // lies outside the button, which starts at (209, 224), so the picture itself shows there.
    platform::TBitmap picture;
    ASSERT_TRUE(picture.LoadFromBytes(assets::SplashPicture()));
    EXPECT_EQ(env.Window(*splash)->Shown.At(100, 100),
              static_cast<uint32_t>(platform::ColorToRGB(picture.Pixel(100, 100))));
    Click(splash->CoolButton1);
  }});
  EXPECT_EQ(splash->ShowModal(), platform::mrOk);
  delete splash;
}

}  // namespace
}  // namespace app::testing
