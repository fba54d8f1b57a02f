// Mouse messages: routed to the child under the pointer or with the capture, and turned into
// the control's mouse events.
#include "platform/components/Controls.h"

namespace platform {

namespace {

bool IsMouseMessage(uint32_t msg) {
  // Relies on the move and button messages being numbered without gaps; the wheel message comes
  // after this range.
  return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
}

TShiftState ShiftFromFlags(uintptr_t flags) {
  TShiftState shift = 0;
  if ((flags & MK_SHIFT) != 0) {
    shift |= ssShift;
  }
  if ((flags & MK_CONTROL) != 0) {
    shift |= ssCtrl;
  }
  if ((flags & MK_LBUTTON) != 0) {
    shift |= ssLeft;
  }
  if ((flags & MK_RBUTTON) != 0) {
    shift |= ssRight;
  }
  if ((flags & MK_MBUTTON) != 0) {
    shift |= ssMiddle;
  }
  return shift;
}

}  // namespace

// Turns a mouse message into this control's events and returns true; other messages are left alone
// with false. A double click arrives as press, release, double-click message, release: the first
// release calls Click, the third message calls DblClick, and the last release only MouseUp.
bool TControl::HandleMouse(TMessage& message) {
  if (!IsMouseMessage(message.Msg)) {
    return false;
  }
  uint32_t msg = message.Msg;
  if ((controlStyle_ & csDoubleClicks) == 0 &&
      (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)) {
    // The three buttons share the same spacing, so one offset serves them all: a right double
    // click, 0x206, becomes 0x206 - 2 = 0x204, the right press. Only the local copy changes.
    msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;  // taken as a plain press
  }
  TPoint p = PointFromParam(message.LParam);
  TShiftState shift = ShiftFromFlags(message.WParam);
  TMouseButton button = mbLeft;
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      button = mbRight;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      button = mbMiddle;
      break;
    default:
      break;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, p.X, p.Y);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        // Captured before MouseDown runs, so a handler can still release it. With the capture, a
        // release outside the control also reaches it.
        SetMouseCapture(true);
      }
      if (button == mbLeft && (controlStyle_ & csClickEvents) != 0) {
        // Remembers that the press began here; a release without it makes no click.
        clicked_ = true;
      }
      MouseDown(button, shift, p.X, p.Y);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        SetMouseCapture(true);
      }
      if (button == mbLeft && (controlStyle_ & csClickEvents) != 0) {
        // clicked_ is not set here, which keeps the second release from adding another Click.
        DblClick();
      }
      MouseDown(button, shift | ssDouble, p.X, p.Y);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if ((controlStyle_ & csCaptureMouse) != 0) {
        SetMouseCapture(false);
      }
      if (button == mbLeft && clicked_) {
        // Cleared before Click, so a mouse message handled during the click cannot click again. A
        // release outside the client area clears it too, but cancels the click.
        clicked_ = false;
        if (ClientRect().Contains(p)) {
          Click();
        }
      }
      MouseUp(button, shift, p.X, p.Y);
      break;
    default:
      break;
  }
  return true;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) {
    OnMouseDown(this, button, shift, x, y);
  }
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) {
    OnMouseMove(this, shift, x, y);
  }
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) {
    OnMouseUp(this, button, shift, x, y);
  }
}

void TControl::Click() {
  if (OnClick) {
    OnClick(this);
  }
}

void TControl::DblClick() {
  if (OnDblClick) {
    OnDblClick(this);
  }
}

// Passes a mouse message to a child and returns true, or returns false when no child is to get it:
// the pointer is over none, this control has the capture itself, or the capture belongs to a
// control outside it.
bool TWinControl::RouteMouse(TMessage& message) {
  if (!IsMouseMessage(message.Msg)) {
    return false;
  }
  TControl* capture = GetCaptureControl();
  TControl* target = nullptr;
  if (capture != nullptr && capture != this) {
    // The capture holds only for this control's own descendants.
    for (TWinControl* w = capture->parent_; w != nullptr; w = w->parent_) {
      if (w == this) {
        target = capture;
        break;
      }
    }
  } else if (capture == nullptr) {
    target = ControlAtPos(PointFromParam(message.LParam), false, true);
  }
  if (target == nullptr) {
    return false;
  }
  // The captured control may sit several levels down, so the point goes through screen coordinates
  // instead of subtracting one child's offset.
  TPoint local = target->ScreenToClient(ClientToScreen(PointFromParam(message.LParam)));
  TMessage forwarded{message.Msg, message.WParam, MakePointParam(local.X, local.Y), 0};
  target->WndProc(forwarded);
  // The child got its own message with its own coordinates, so its result has to be copied back.
  message.Result = forwarded.Result;
  return true;
}

}  // namespace platform
