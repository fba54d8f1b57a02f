/*
 * Shows a form with a one-colour surface, then adds buttons whose handlers append to one shared
 * log, so a test can send input and compare the order of events. Construction and AddButton both
 * end by running the loop's pending work, so a test need not do so before it looks at the window.
 */
#include "tests/skin/SkinWindow.h"

#include "tests/skin/SkinFixtures.h"

namespace skin::test {

using platform::TObject;

SkinWindow::SkinWindow(platform::headless::HeadlessEnvironment& env) : env_(env) {
  form_ = new platform::TForm(platform::Application);
  form_->BeginLoading();
  form_->SetBounds(kLeft, kTop, kWidth, kHeight);
  surface_ = new TCoolForm(form_);
  surface_->SetParent(form_);
  surface_->Picture()->LoadFromBytes(MakePlain(kWidth, kHeight, kSurface));
  form_->EndLoading();
  form_->Show();
  env_.Loop().ProcessPending();
}

TCoolButton* SkinWindow::AddButton(int left, int top, int groupIndex) {
  auto* button = new TCoolButton(form_);
  button->SetParent(form_);
  button->SetBounds(left, top, kImageWidth, kImageHeight);
  button->SetGroupIndex(groupIndex);
  button->Glyph()->LoadFromBytes(MakeStrip(kImageWidth, kImageHeight));
  // The handlers capture this, so the SkinWindow has to outlive the input its buttons receive.
  button->OnMouseDown = [this](TObject*, platform::TMouseButton, platform::TShiftState shift, int,
                               int) {
    Events.push_back((shift & platform::ssDouble) != 0 ? "down2" : "down");
  };
  button->OnMouseUp = [this](TObject*, platform::TMouseButton, platform::TShiftState, int, int) {
    Events.push_back("up");
  };
  button->OnClick = [this](TObject*) { Events.push_back("click"); };
  button->OnDblClick = [this](TObject*) { Events.push_back("dbl"); };
  button->OnMouseMove = [this](TObject*, platform::TShiftState, int, int) { ++Moves; };
  env_.Loop().ProcessPending();
  return button;
}

platform::TColor SkinWindow::Shown(const TCoolButton* button, int x, int y) const {
  const auto* window = env_.Window(*form_);
  // Button bounds are relative to the form: for a button at (10, 5), its point (2, 3) is window
  // pixel (12, 8).
  return static_cast<platform::TColor>(window->Shown.At(button->Left() + x, button->Top() + y));
}

platform::TPoint SkinWindow::Screen(const TCoolButton* button, int x, int y) const {
  return button->ClientToScreen({x, y});
}

}  // namespace skin::test
