/*
 * The constructor loads the stored layout; the button's click sets mrOk, ending ShowModal.
 */
#include "app/Unit2.h"

namespace app {

TForm2* Form2 = nullptr;

TForm2::TForm2(platform::TComponent* owner) : platform::TForm(owner) {
  LoadLayout();
}

void TForm2::CoolButton1Click(platform::TObject* /*Sender*/) {
  SetModalResult(platform::mrOk);
}

}  // namespace app
