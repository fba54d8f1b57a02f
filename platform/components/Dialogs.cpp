/*
 * Shows a modal message box built from a form and a button that paints itself. ShowMessage posts a
 * private message to the new box and then enters its modal loop, so the message is handled inside
 * that loop, where the watcher, if one is set, gets a callback that can dismiss the box. The
 * button, the closing keys and that callback all end the same way, by setting mrOk, which the loop
 * notices. The box is freed once the loop has returned.
 */
#include "platform/components/Dialogs.h"

#include <algorithm>
#include <memory>

#include "platform/components/Forms.h"

namespace platform {

namespace {

MessageBoxWatcher watcher;

constexpr uint32_t kBoxShown = CM_BASE + 0x100;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// The box's OK button: a plain raised button that sinks while pressed.
class TMessageButton final : public TGraphicControl {
 public:
  explicit TMessageButton(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(csCaptureMouse | csClickEvents | csOpaque);
    SetCaption("OK");
  }

 protected:
  void Paint() override {
    TCanvas* canvas = Canvas();
    int w = Width();
    int h = Height();
    // Dragging off the button while it is held raises it but keeps pressed_, so coming back sinks
    // it again.
    bool sunk = pressed_ && inside_;
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(ClientRect());
    auto line = [canvas](TRect r, TColor color) {
      canvas->Brush()->SetColor(color);
      canvas->FillRect(r);
    };
    TColor light = sunk ? clBlack : clBtnHighlight;
    TColor dark = sunk ? clBtnHighlight : clBlack;
    // Right and bottom edges are exclusive: at 75 by 23 the dark lines fill row 22 and column 74.
    // Drawn after the light ones, they win the two corners they share.
    line({0, 0, w, 1}, light);
    line({0, 0, 1, h}, light);
    line({0, h - 1, w, h}, dark);
    line({w - 1, 0, w, h}, dark);
    line({1, h - 2, w - 1, h - 1}, clBtnShadow);
    line({w - 2, 1, w - 1, h - 1}, clBtnShadow);
    canvas->Font()->Assign(*Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect r = ClientRect().Offset(sunk ? 1 : 0, sunk ? 1 : 0);
    canvas->DrawText(Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == mbLeft) {
      pressed_ = inside_ = true;
      Repaint();
    }
  }
  void MouseMove(TShiftState shift, int x, int y) override {
    TGraphicControl::MouseMove(shift, x, y);
    bool inside = ClientRect().Contains(x, y);
    if (pressed_ && inside != inside_) {
      inside_ = inside;
      Repaint();
    }
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    // The base goes first and may run OnClick; the box's handler only stores a modal result, so
    // the button still exists for the repaint below.
    TGraphicControl::MouseUp(button, shift, x, y);
    if (pressed_) {
      pressed_ = false;
      Repaint();
    }
  }

 private:
  bool pressed_ = false;
  bool inside_ = false;
};

class TMessageForm final : public TForm {
 public:
  explicit TMessageForm(const std::string& text) : TForm(nullptr), text_(text) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(Application != nullptr ? Application->Title() : std::string());
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*Font());
    TSize extent = canvas->TextExtent(text_);
    // Text of 200 by 15 gives a width of max(232, 107, 160) = 232 and a height of 16 + 15 + 16 +
    // 23 + 8 + 4 = 82; the button then sits at 78, 47, which is 16 below the text.
    int width = std::max({extent.cx + 2 * kMargin, kButtonWidth + 2 * kMargin, 160});
    int height = kMargin + extent.cy + kMargin + kButtonHeight + kMargin / 2 + 4;
    SetBounds(0, 0, width, height);
    textRect_ = Bounds(kMargin, kMargin, extent.cx, extent.cy);
    auto* ok = new TMessageButton(this);
    ok->SetBounds((width - kButtonWidth) / 2, height - kButtonHeight - kMargin / 2 - 4,
                  kButtonWidth, kButtonHeight);
    ok->SetParent(this);
    ok->OnClick = [this](TObject*) { SetModalResult(mrOk); };
    OnPaint = [this](TObject*) {
      TCanvas* c = Canvas();
      c->Font()->Assign(*Font());
      c->Brush()->SetStyle(bsClear);
      TRect r = textRect_;
      c->DrawText(text_, r, DT_LEFT | DT_TOP);
    };
  }

  std::shared_ptr<bool> Alive() const { return alive_; }

  void WndProc(TMessage& message) override {
    switch (message.Msg) {
      case kBoxShown:
        if (watcher) {
          // The callback may be kept past the box's life, so it holds its own share of the flag
          // and tests it before touching the form.
          std::shared_ptr<bool> alive = alive_;
          watcher(MessageBoxInfo{Caption(), text_}, [this, alive] {
            if (*alive) {
              SetModalResult(mrOk);
            }
          });
        }
        return;
      case WM_CHAR:
        if (message.WParam == '\r' || message.WParam == 27 || message.WParam == ' ') {
          SetModalResult(mrOk);
          return;
        }
        break;
      default:
        break;
    }
    TForm::WndProc(message);
  }

 private:
  std::string text_;
  TRect textRect_;
  // Separate from the base form's private flag of the same name; the destructor below clears it
  // before the base is torn down.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~TMessageForm() override { *alive_ = false; }
};

}  // namespace

namespace {

// The shown window in front, which the box belongs to; null before any window shows.
TForm* FrontWindow() {
  if (Screen == nullptr) {
    return nullptr;
  }
  // Screen keeps the form shown last at the end, so the search runs backwards. A native window is
  // required because the box takes its handle as owner.
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TForm* form = Screen->Forms(i);
    if (form->Visible() && form->HandleAllocated()) {
      return form;
    }
  }
  return nullptr;
}

}  // namespace

void ShowMessage(const std::string& text) {
  TForm* over = FrontWindow();
  auto box = std::make_unique<TMessageForm>(text);
  box->SetPopupParent(over);
  EventLoop::Main().Post(box->Target(), Message{kBoxShown, 0, 0});
  box->ShowModal();
}

void SetMessageBoxWatcher(MessageBoxWatcher newWatcher) {
  watcher = std::move(newWatcher);
}

}  // namespace platform
