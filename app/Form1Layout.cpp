// The main window's stored layout: its settings, then its components in stored order (which is
// their stacking order, bottom first), each with its settings and events, then OnCreate.
#include "app/Unit1.h"
#include "assets/BuiltInAssets.h"

namespace app {

namespace {

// The form is the button's owner as well as its parent, so the caller gets a pointer to use, not
// to delete: ~TForm1 takes the components down through DestroyComponents.
skin::TCoolButton* NewButton(TForm1* form, const char* name, int left, int top, int width,
                             int height) {
  auto* button = new skin::TCoolButton(form);
  button->SetName(name);
  button->SetParent(form);
  button->SetBounds(left, top, width, height);
  button->SetCursor(platform::crHandPoint);
  return button;
}

}  // namespace

void TForm1::LoadLayout() {
  using platform::Bind;
  BeginLoading();
  SetName("Form1");
  // Holds only until FormCreate moves the window to the lower right: a 1920 by 1080 screen gives
  // left 1754 and top 884, so the window, 170 high, ends 26 above the bottom.
  SetLeft(213);
  SetTop(112);
  SetBorderStyle(platform::bsNone);
  SetCaption("Form1");
  SetClientHeight(170);
  SetClientWidth(167);
  SetColor(platform::clBlack);
  Font()->SetCharset(1);
  Font()->SetColor(platform::clWindowText);
  Font()->SetHeight(-11);
  Font()->SetName("MS Sans Serif");
  OnClose = Bind(this, &TForm1::FormClose);
  OnDropFiles = Bind(this, &TForm1::FormDropFiles);
  OnKeyDown = Bind(this, &TForm1::FormKeyDown);
  OnKeyUp = Bind(this, &TForm1::FormKeyUp);
  // FormCreate takes sizes from AudioOut2 and may start the intro on it, so it must not run before
  // the components below exist; binding it here only stores the handler.
  OnCreate = Bind(this, &TForm1::FormCreate);

  CoolForm1 = new skin::TCoolForm(this);
  CoolForm1->SetName("CoolForm1");
  CoolForm1->SetParent(this);
  CoolForm1->Setleft(0);
  CoolForm1->Settop(0);
  CoolForm1->Setwidth(167);
  CoolForm1->Setheight(170);
  CoolForm1->SetCursor(platform::crDrag);
  CoolForm1->SetAlign(platform::alClient);
  CoolForm1->SetAutoSize(true);
  CoolForm1->Picture()->LoadFromBuiltIn(assets::MainPicture());
  platform::ReadBinaryProperty(*CoolForm1, "Mask2", assets::MainMask2());

  PlayButton = NewButton(this, "PlayButton", 8, 59, 105, 52);
  PlayButton->SetAllowAllUp(true);
  PlayButton->SetGroupIndex(2);
  PlayButton->Glyph()->LoadFromBuiltIn(assets::PlayStrip());
  PlayButton->OnMouseDown = Bind(this, &TForm1::PlayButtonMouseDown);
  PlayButton->OnMouseUp = Bind(this, &TForm1::PlayButtonMouseUp);

  RecButton = NewButton(this, "RecButton", 8, 112, 103, 50);
  RecButton->SetAllowAllUp(true);
  RecButton->SetGroupIndex(1);
  RecButton->Glyph()->LoadFromBuiltIn(assets::RecStrip());
  RecButton->OnMouseDown = Bind(this, &TForm1::RecButtonMouseDown);
  RecButton->OnMouseUp = Bind(this, &TForm1::RecButtonMouseUp);

  // Overlaps a corner of PlayButton, which reaches x 113 and starts at y 59, while this one starts
  // at x 100 and ends at y 83. Being made later it lies on top there, so it must stay after
  // PlayButton in this order.
  OffButton = NewButton(this, "OffButton", 100, 25, 57, 58);
  OffButton->Glyph()->LoadFromBuiltIn(assets::OffStrip());
  OffButton->OnClick = Bind(this, &TForm1::OffButtonClick);

  MinButton = NewButton(this, "MinButton", 52, 10, 43, 43);
  MinButton->SetAllowAllUp(true);
  MinButton->Glyph()->LoadFromBuiltIn(assets::MinStrip());
  MinButton->OnClick = Bind(this, &TForm1::MinButtonClick);

  StopButton = NewButton(this, "StopButton", 112, 116, 50, 50);
  StopButton->Glyph()->LoadFromBuiltIn(assets::StopStrip());
  StopButton->OnClick = Bind(this, &TForm1::StopButtonClick);

  Timer1 = new platform::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(10);
  Timer1->OnTimer = Bind(this, &TForm1::Timer1Timer);

  AudioOut1 = new audio::TAudioOut(this);
  AudioOut1->SetName("AudioOut1");
  // All three streams run at one rate, the one the model's limit is counted in: 10 seconds x 22050
  // = 220500 samples. A change here alone would make kModelLimitSamples stand for another length
  // of time.
  AudioOut1->SetFrameRate(22050);
  AudioOut1->OnFillBuffer = Bind(this, &TForm1::AudioOut1FillBuffer);

  AudioIn1 = new audio::TAudioIn(this);
  AudioIn1->SetName("AudioIn1");
  AudioIn1->SetFrameRate(22050);
  AudioIn1->OnBufferFilled = Bind(this, &TForm1::AudioIn1BufferFilled);

  AudioOut2 = new audio::TAudioOut(this);
  AudioOut2->SetName("AudioOut2");
  AudioOut2->SetFrameRate(22050);
  // The handler copies samples one for one from the take and returns false once IntroSamples of
  // them have gone out, which ends the intro.
  AudioOut2->OnFillBuffer = Bind(this, &TForm1::AudioOut2FillBuffer);

  EndLoading();
}

}  // namespace app
