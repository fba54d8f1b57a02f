/*
 * Turns a button click, or a key held and released in its place, into the splash's modal result,
 * and hands dropped files to the main window.
 */
#include "app/Unit2.h"

#include "app/Unit1.h"
#include "platform/services/Messages.h"

namespace app {

TForm2* Form2 = nullptr;

TForm2::TForm2(platform::TComponent* owner) : platform::TForm(owner) {
  LoadLayout();
}

void TForm2::CoolButton1Click(platform::TObject* /*Sender*/) {
  SetModalResult(platform::mrOk);
}

void TForm2::FormKeyDown(platform::TObject* /*Sender*/, uint16_t& Key,
                         platform::TShiftState Shift) {
  bool clickKey =
      Key == platform::kKeySpace || Key == platform::kKeyReturn || Key == platform::kKeyEscape;
  if (!clickKey || (Shift & (platform::ssCtrl | platform::ssAlt)) != 0) {
    return;
  }
  // keyHeld_ can outlast a press that ended without its key-up; the capture check keeps such a
  // leftover from blocking the next press.
  if (keyHeld_ && CoolButton1->MouseCapture()) {
    return;  // one key at a time
  }
  keyHeld_ = platform::PressLikeClick(CoolButton1);
  keyCode_ = Key;
}

void TForm2::FormKeyUp(platform::TObject* /*Sender*/, uint16_t& Key,
                       platform::TShiftState /*Shift*/) {
  // With Space held, tapping Return changes nothing: its key-down returned early, so keyCode_ is
  // still Space.
  if (!keyHeld_ || Key != keyCode_) {
    return;
  }
  keyHeld_ = false;
  platform::ReleaseLikeClick(CoolButton1);
}

void TForm2::FormDropFiles(platform::TObject* /*Sender*/, const std::vector<std::string>& Paths) {
  // Without a TForm1 as owner the cast gives null and the drop is ignored.
  if (auto* main = dynamic_cast<TForm1*>(Owner())) {
    main->SplashDropFiles(Paths);
  }
}

}  // namespace app
