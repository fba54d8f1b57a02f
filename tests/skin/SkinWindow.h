#pragma once

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"

namespace skin::test {

// A headless skinned window for button tests: a borderless form at screen (100, 50) whose
// surface shows kSurface, with buttons of 8 x 6 images (see MakeStrip) placed on it. Each
// button's events are logged as "down", "down2" (a double-click press), "up", "click" and
// "dbl"; moves are counted.
class SkinWindow {
 public:
  static constexpr int kLeft = 100;
  static constexpr int kTop = 50;
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 40;
  static constexpr int kImageWidth = 8;
  static constexpr int kImageHeight = 6;

  explicit SkinWindow(platform::headless::HeadlessEnvironment& env);

  TCoolButton* AddButton(int left, int top, int groupIndex = 0);
  platform::TForm* Form() const { return form_; }
  TCoolForm* Surface() const { return surface_; }

  // What the window shows at a client point of `button`.
  platform::TColor Shown(const TCoolButton* button, int x, int y) const;
  // A screen point from a client point of `button`.
  platform::TPoint Screen(const TCoolButton* button, int x, int y) const;

  std::vector<std::string> Events;
  int Moves = 0;

 private:
  platform::headless::HeadlessEnvironment& env_;
  platform::TForm* form_ = nullptr;
  TCoolForm* surface_ = nullptr;
};

}  // namespace skin::test
