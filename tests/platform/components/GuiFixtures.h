/*
 * Gives GUI tests small scenes to work on: borderless forms at exact places, holding probes that
 * paint one colour and log events as "tag:event" strings. A probe's WndProc shows each message to
 * the test's watcher, then hands it to the base class; the mouse overrides log first and call the
 * base after. Probes may share one log, whose order then shows the order across controls.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/components/Controls.h"
#include "platform/components/Forms.h"

namespace platform::testing {

// A windowless control that fills its rectangle (or a part of it) with one colour and logs
// what reaches it.
class TProbe : public TGraphicControl {
 public:
  // The log stays the caller's and must outlive the probe's last message; with a null log nothing
  // is recorded.
  TProbe(TComponent* owner, std::string tag, std::vector<std::string>* log = nullptr)
      : TGraphicControl(owner), tag_(std::move(tag)), log_(log) {}

  TColor Fill = clRed;
  TRect PaintArea{0, 0, 10000, 10000};  // clipped to the control by its canvas
  int Paints = 0;
  std::function<void(TMessage&)> OnMessage;  // sees every message first

  void WndProc(TMessage& message) override {
    // The watcher gets the message by reference, so a Result it sets is there before the base
    // handling runs.
    if (OnMessage) {
      OnMessage(message);
    }
    if (message.Msg == CM_MOUSELEAVE) {
      Log("leave");
    }
    TGraphicControl::WndProc(message);
  }

 protected:
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(PaintArea);
  }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    // A left double press at (5, 5) of probe A is logged as "A:downL2 5,5".
    Log(std::string("down") + ButtonName(button) + ((shift & ssDouble) != 0 ? "2" : "") + " " +
        Point(x, y));
    TGraphicControl::MouseDown(button, shift, x, y);
  }
  void MouseMove(TShiftState shift, int x, int y) override {
    Log("move " + Point(x, y));
    TGraphicControl::MouseMove(shift, x, y);
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    Log(std::string("up") + ButtonName(button) + " " + Point(x, y));
    TGraphicControl::MouseUp(button, shift, x, y);
  }
  void Click() override {
    Log("click");
    TGraphicControl::Click();
  }

 private:
  static const char* ButtonName(TMouseButton b) {
    return b == mbLeft ? "L" : b == mbRight ? "R" : "M";
  }
  static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void Log(const std::string& what) {
    if (log_ != nullptr) {
      log_->push_back(tag_ + ":" + what);
    }
  }

  std::string tag_;
  std::vector<std::string>* log_;
};

// A shown borderless form at a place, with a plain colour.
inline TForm* MakeForm(int left, int top, int width, int height, TColor color = clBlue) {
  auto* form = new TForm(Application);
  form->SetBorderStyle(bsNone);
  form->SetColor(color);
  form->SetBounds(left, top, width, height);
  // Show() is left to the caller, so probes can be added before the first paint.
  return form;
}

inline TProbe* AddProbe(TForm* form, const std::string& tag, TRect bounds,
                        std::vector<std::string>* log = nullptr) {
  // The form is both owner and parent. A probe added later lies above the earlier ones.
  auto* probe = new TProbe(form, tag, log);
  probe->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  probe->SetParent(form);
  return probe;
}

}  // namespace platform::testing
