// A form's native window: making it, its shape, title and cursor, the move loop, and the
// messages that come from it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Forms.h"
#include "platform/components/InstalledWindowSystem.h"
#include "platform/services/DroppedFiles.h"

namespace platform {

namespace {

bool IsInputMessage(uint32_t msg) {
  return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_KEYDOWN || msg == WM_KEYUP ||
         msg == WM_CHAR || msg == WM_SYSCHAR || msg == WM_CLOSE || msg == WM_DROPFILES;
}

TShiftState ShiftFromKeyFlags(intptr_t flags) {
  TShiftState shift = 0;
  if ((flags & kKeyShift) != 0) {
    shift |= ssShift;
  }
  if ((flags & kKeyControl) != 0) {
    shift |= ssCtrl;
  }
  if ((flags & kKeyAlt) != 0) {
    shift |= ssAlt;
  }
  return shift;
}

}  // namespace

// Does nothing once a window exists or while no window system is installed. If creation fails,
// window_ stays 0, which the other methods here test before using it.
void TForm::HandleNeeded() {
  WindowSystem* ws = InstalledWindowSystem();
  if (window_ != 0 || ws == nullptr) {
    return;
  }
  WindowParams params;
  params.Left = Left();
  params.Top = Top();
  // A form may be 0 wide or high, but its window is asked for with at least one pixel.
  params.Width = std::max(Width(), 1);
  params.Height = std::max(Height(), 1);
  params.Borderless = borderStyle_ == bsNone;
  params.Dialog = borderStyle_ == bsDialog;
  if (popupParent_ != nullptr && popupParent_ != this) {
    params.Owner = popupParent_->Handle();
  }
  popupParent_ = nullptr;  // read once: the form it names may go before this one
  params.Title = NativeTitle();
  // Where the form shows the drag cursor, a press moves it (the skinned surface's drag).
  params.MovesWindowAt = [this, alive = alive_](TPoint client) {
    // The flag is tested first because CursorAt reads the form, which may be gone by then.
    return *alive && CursorAt(client) == crDrag;
  };
  params.Target = target_;
  window_ = ws->CreateWindow(params);
  if (window_ == 0) {
    return;
  }
  ApplyShape();
  if (Application != nullptr && !Application->Icon().empty()) {
    ws->SetIcon(window_, Application->SharedIcon());
  }
  // ApplyCursor skips a cursor equal to this one, so it has to start from the new window's
  // default.
  nativeCursor_ = crDefault;
  ApplyCursor();
  PresentArea(ClientRect());
}

void TForm::ShapeChanged() {
  ApplyShape();
}

void TForm::PaintRequested() {
  if (EventLoop::HasMain()) {
    EventLoop::Main().InvalidateTarget(target_);
  }
}

void TForm::ApplyShape() {
  WindowSystem* ws = InstalledWindowSystem();
  if (window_ == 0 || ws == nullptr) {
    return;
  }
  HRGN region = WindowRegion();
  ws->SetShape(window_, region != nullptr ? region->Rects() : std::vector<TRect>{});
}

// A captured control on this form decides the cursor wherever the pointer is. Otherwise the search
// goes down to the deepest child, turning the point into each child's coordinates: 50, 40 over a
// panel at 30, 20 becomes 20, 20. The first cursor other than crDefault, from there up through the
// parents, wins.
TCursor TForm::CursorAt(TPoint client) {
  TControl* target = GetCaptureControl();
  if (target == nullptr || GetParentForm(target) != this) {
    target = this;
    TWinControl* w = this;
    TPoint local = client;
    while (TControl* c = w->ControlAtPos(local, false, true)) {
      target = c;
      local = {local.X - c->Left(), local.Y - c->Top()};
      auto* child = dynamic_cast<TWinControl*>(c);
      if (child == nullptr) {
        break;
      }
      w = child;
    }
  }
  for (TControl* c = target; c != nullptr; c = c->Parent()) {
    if (c->Cursor() != crDefault) {
      return c->Cursor();
    }
  }
  return crDefault;
}

std::string TForm::NativeTitle() const {
  if (borderStyle_ == bsNone && Application != nullptr && !Application->Title().empty()) {
    return Application->Title();
  }
  return Caption();
}

void TForm::ApplyTitle() {
  if (window_ != 0 && InstalledWindowSystem() != nullptr) {
    InstalledWindowSystem()->SetTitle(window_, NativeTitle());
  }
}

void TForm::ApplyCursor() {
  WindowSystem* ws = InstalledWindowSystem();
  if (window_ == 0 || ws == nullptr) {
    return;
  }
  TCursor cursor = Screen != nullptr ? Screen->Cursor() : crDefault;
  if (cursor == crDefault) {
    cursor = CursorAt(ScreenToClient(ws->PointerPosition()));
  }
  if (cursor != nativeCursor_) {
    nativeCursor_ = cursor;
    ws->SetCursor(window_, cursor);
  }
}

// Follows the pointer in a nested loop until the left button is up. Each position is worked out
// from the starting point, not the last one, so no error builds up: start.X 100 and startLeft 300
// with the pointer at 130 give 330.
void TForm::DragMove() {
  WindowSystem* ws = InstalledWindowSystem();
  if (window_ == 0 || ws == nullptr || dragging_ || (ws->PointerButtons() & kButtonLeft) == 0) {
    return;  // nothing to follow
  }
  ReleaseCapture();
  TPoint start = ws->PointerPosition();
  int startLeft = Left();
  int startTop = Top();
  dragging_ = true;
  dragSawRelease_ = false;
  std::shared_ptr<bool> alive = alive_;
  EventLoop& loop = EventLoop::Main();
  // Wakes the loop now and then, so the pointer is followed even when no event arrives.
  TimerId poll = loop.AddTimer(15, [] {});
  // Runs on each way out, an exception included. If the loop saw the button up before WM_LBUTTONUP
  // was delivered, swallowRelease_ makes HandleNative drop that late release.
  struct Finish {
    EventLoop& loop;
    TimerId poll;
    TForm* form;
    std::shared_ptr<bool> alive;
    ~Finish() {
      loop.RemoveTimer(poll);
      if (*alive) {
        form->dragging_ = false;
        form->swallowRelease_ = !form->dragSawRelease_;
      }
    }
  } finish{loop, poll, this, alive};
  loop.RunUntil([&] {
    // The flag comes first: once the form is deleted, Visible() must not be reached.
    if (!*alive || !Visible() || (Application != nullptr && Application->Terminated())) {
      return true;
    }
    TPoint p = ws->PointerPosition();
    int left = startLeft + p.X - start.X;
    int top = startTop + p.Y - start.Y;
    if (left != Left() || top != Top()) {
      SetBounds(left, top, Width(), Height());
    }
    // Tested after the move, so the place where the button was let go still counts.
    return (ws->PointerButtons() & kButtonLeft) == 0;
  });
}

void TForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SYSCOMMAND:
      switch (message.WParam & 0xFFF0) {
        case SC_MOVE:
          DragMove();
          break;
        case SC_CLOSE:
          Close();
          break;
        case SC_MINIMIZE:
          if (Application != nullptr && Application->MainForm() == this) {
            Application->Minimize();
          } else if (window_ != 0 && InstalledWindowSystem() != nullptr) {
            InstalledWindowSystem()->Minimize(window_);
            minimized_ = true;
          }
          break;
        default:
          break;
      }
      message.Result = 0;
      return;
    case WM_CLOSE:
      Close();
      return;
    case WM_CHAR:
    case WM_SYSCHAR: {
      TMessage dialogChar{CM_DIALOGCHAR, message.WParam, 0, 0};
      Broadcast(dialogChar);
      message.Result = dialogChar.Result;
      return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const TKeyEvent& handler = message.Msg == WM_KEYDOWN ? OnKeyDown : OnKeyUp;
      bool repeat = message.Msg == WM_KEYDOWN && (message.LParam & kKeyRepeat) != 0;
      if (handler && !repeat) {
        auto key = static_cast<uint16_t>(message.WParam);
        handler(this, key, ShiftFromKeyFlags(message.LParam));
      }
      message.Result = 0;
      return;
    }
    case WM_DROPFILES: {
      // Taken even when nobody listens, so the paths are not kept for nothing.
      std::vector<std::string> paths = TakeDroppedFiles(message.WParam);
      if (OnDropFiles && !paths.empty()) {
        OnDropFiles(this, paths);
      }
      message.Result = 0;
      return;
    }
    case CM_TEXTCHANGED:
      ApplyTitle();
      return;
    case CM_CURSORCHANGED:
      ApplyCursor();
      return;
    default:
      break;
  }
  TWinControl::WndProc(message);
}

void TForm::HandleNative(const Message& native) {
  switch (native.Msg) {
    case CM_RELEASE:
      delete this;
      return;
    case WM_PAINT:
      // A hidden form keeps what it owes: showing it paints it whole.
      if (Visible()) {
        PaintInvalid();
      }
      return;
    case WM_SIZE:
      if (native.WParam == SIZE_MINIMIZED) {
        minimized_ = true;
      } else {
        minimized_ = false;
        if (Application != nullptr && Application->IsMinimized()) {
          Application->Restore();
        }
        Invalidate();
      }
      return;
    case WM_MOUSELEAVE:
      if (Screen != nullptr && Screen->MouseControl() != nullptr &&
          GetParentForm(Screen->MouseControl()) == this) {
        Screen->SetMouseControl(nullptr);
      }
      return;
    default:
      break;
  }
  if (IsInputMessage(native.Msg) && Application != nullptr && Application->InputBlocked(this)) {
    if (native.Msg == WM_DROPFILES) {
      TakeDroppedFiles(native.WParam);  // not kept for a drop nobody takes
    }
    return;  // a modal window above takes the input
  }
  bool mouse = native.Msg >= WM_MOUSEMOVE && native.Msg <= WM_MBUTTONDBLCLK;
  if (mouse && dragging_) {
    dragSawRelease_ = dragSawRelease_ || native.Msg == WM_LBUTTONUP;
    return;  // the move loop follows the pointer itself and takes its release
  }
  if (mouse && swallowRelease_) {
    bool press = native.Msg == WM_LBUTTONDOWN || native.Msg == WM_RBUTTONDOWN ||
                 native.Msg == WM_MBUTTONDOWN || native.Msg == WM_LBUTTONDBLCLK ||
                 native.Msg == WM_RBUTTONDBLCLK || native.Msg == WM_MBUTTONDBLCLK;
    swallowRelease_ = false;
    if (!press) {
      if (native.Msg != WM_LBUTTONUP) {
        swallowRelease_ = true;  // moves still belong to the move
      }
      return;
    }
  }
  std::shared_ptr<bool> alive = alive_;
  TMessage message{native.Msg, native.WParam, native.LParam, 0};
  WndProc(message);
  if (!*alive || !mouse) {
    return;
  }
  if (Screen != nullptr) {
    TPoint screen = ClientToScreen(PointFromParam(native.LParam));
    Screen->SetMouseControl(FindDragTarget(screen, true));
  }
  if (*alive) {
    ApplyCursor();
  }
}

}  // namespace platform
