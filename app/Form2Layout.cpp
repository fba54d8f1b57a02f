// The splash window's stored layout: its settings, its surface and its one button, then
// OnCreate (it has none).
#include "app/Unit2.h"
#include "assets/BuiltInAssets.h"

namespace app {

// Runs for each TForm2: the hidden Form2 that RunProgram creates and, unless the first argument is
// "Rirav", the SplashForm that FormCreate shows modally and then deletes.
void TForm2::LoadLayout() {
  using platform::Bind;
  BeginLoading();
  SetName("Form2");
  SetLeft(200);
  SetTop(108);
  SetBorderStyle(platform::bsNone);
  SetCaption("Form2");
  SetClientHeight(372);
  SetClientWidth(568);
  SetCursor(platform::crDrag);
  Font()->SetCharset(1);
  Font()->SetColor(platform::clWindowText);
  Font()->SetHeight(-11);
  Font()->SetName("MS Sans Serif");
  // Asks for the middle of the screen instead of the stored 200, 108: on a 1920 by 1080 screen a
  // window of 568 by 372 centres at 676, 354.
  SetPosition(platform::poScreenCenter);
  OnDropFiles = Bind(this, &TForm2::FormDropFiles);
  OnKeyDown = Bind(this, &TForm2::FormKeyDown);
  OnKeyUp = Bind(this, &TForm2::FormKeyUp);

  CoolForm1 = new skin::TCoolForm(this);
  CoolForm1->SetName("CoolForm1");
  CoolForm1->SetParent(this);
  CoolForm1->Setleft(0);
  CoolForm1->Settop(0);
  CoolForm1->Setwidth(568);
  CoolForm1->Setheight(372);
  CoolForm1->SetCursor(platform::crDrag);
  CoolForm1->SetAlign(platform::alClient);
  CoolForm1->Picture()->LoadFromBuiltIn(assets::SplashPicture());
  platform::ReadBinaryProperty(*CoolForm1, "Mask2", assets::SplashMask2());

  // RunProgram reaches through this pointer on the hidden Form2 to release the button's images, so
  // it must be set here.
  CoolButton1 = new skin::TCoolButton(this);
  CoolButton1->SetName("CoolButton1");
  CoolButton1->SetParent(this);
  CoolButton1->SetBounds(209, 224, 150, 89);
  CoolButton1->SetCursor(platform::crHandPoint);
  CoolButton1->Glyph()->LoadFromBuiltIn(assets::SplashButtonStrip());
  CoolButton1->OnClick = Bind(this, &TForm2::CoolButton1Click);

  EndLoading();
}

}  // namespace app
