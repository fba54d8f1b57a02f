#pragma once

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

 private:
  void LoadLayout();
};

// The hidden splash instance the program block creates; nothing refers to it.
extern TForm2* Form2;

}  // namespace app
