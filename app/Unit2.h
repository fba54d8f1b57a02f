#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/components/Forms.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"

namespace app {

// The splash window: a picture with one button that ends its modal display.
class TForm2 : public platform::TForm {
 public:
  explicit TForm2(platform::TComponent* owner);

  // Published components, created by the stored layout (Form2Layout.cpp).
  skin::TCoolForm* CoolForm1 = nullptr;
  skin::TCoolButton* CoolButton1 = nullptr;

  void CoolButton1Click(platform::TObject* Sender);
  // Space, Return and Escape stand for a click on the button; a dropped sound file becomes
  // the model phrase that plays under the splash (the main window, its owner, takes it).
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void FormKeyUp(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void FormDropFiles(platform::TObject* Sender, const std::vector<std::string>& Paths);

 private:
  void LoadLayout();

  bool keyHeld_ = false;
  uint16_t keyCode_ = 0;
};

// The hidden splash instance the program block creates; nothing refers to it.
extern TForm2* Form2;

}  // namespace app
