// A form's life and state: loading, bounds, showing and hiding, the modal loop and closing.
#include "platform/components/Forms.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/components/InstalledWindowSystem.h"

namespace platform {

// The main loop must be installed before a form is made; it calls HandleNative through a target
// that holds a raw pointer, which the destructor removes.
TForm::TForm(TComponent* owner) : TWinControl(owner) {
  StoreVisible(false);
  UpdateBounds(0, 0, 320, 240);
  // The back buffer, like a native window, is made when the form first needs one: a form
  // that is never shown costs no pixels.
  target_ = EventLoop::Main().AddTarget([this](const Message& m) { HandleNative(m); });
  if (Screen != nullptr) {
    Screen->AddForm(this);
  }
}

// OnDestroy runs while the components still exist. The capture, the loop target, the application
// and the screen are then cleared of this form, as they would otherwise keep a dangling pointer.
TForm::~TForm() {
  if (OnDestroy) {
    OnDestroy(this);
  }
  DestroyComponents();
  *alive_ = false;
  if (GetCaptureControl() == this) {
    ReleaseCapture();
  }
  if (window_ != 0 && InstalledWindowSystem() != nullptr) {
    InstalledWindowSystem()->DestroyWindow(window_);
  }
  window_ = 0;
  if (EventLoop::HasMain()) {
    EventLoop::Main().RemoveTarget(target_);
  }
  if (Application != nullptr) {
    Application->FormGone(this);
  }
  if (Screen != nullptr) {
    Screen->RemoveForm(this);
  }
}

void TForm::BeginLoading() {
  SetState(TComponentStateFlag::csLoading, true);
}

void TForm::EndLoading() {
  // A copy, so a Loaded() that creates components does not upset the loop; the new ones get no
  // Loaded() from here.
  std::vector<TComponent*> loaded = Components();
  for (TComponent* component : loaded) {
    component->Loaded();
  }
  Loaded();
  if (OnCreate) {
    OnCreate(this);
  }
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) {
    return;
  }
  borderStyle_ = style;
  if (window_ != 0 && InstalledWindowSystem() != nullptr) {
    InstalledWindowSystem()->SetBorderless(window_, style == bsNone);
    ApplyShape();
    // A borderless window shows the application's title, so the title can change with the style.
    ApplyTitle();
  }
}

void TForm::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool moved = left != Left() || top != Top();
  bool sized = width != Width() || height != Height();
  if (!moved && !sized) {
    return;
  }
  UpdateBounds(left, top, width, height);
  WindowSystem* ws = InstalledWindowSystem();
  // A plain move skips the buffer, shape, layout and repaint.
  if (sized) {
    FitBackBuffer();
    if (window_ != 0 && ws != nullptr) {
      ws->Resize(window_, width, height);
      ApplyShape();
    }
    Realign();
    Invalidate();
  }
  if (moved && window_ != 0 && ws != nullptr) {
    ws->Move(window_, left, top);
  }
}

void TForm::SetVisible(bool visible) {
  WindowSystem* ws = InstalledWindowSystem();
  if (visible) {
    if (Visible()) {
      if (window_ != 0 && ws != nullptr) {
        ws->Show(window_);  // raises it
      }
      if (Screen != nullptr) {
        Screen->BringToFront(this);
      }
      return;
    }
    // Done once, before the window is made, so a later show keeps the place the form was moved to.
    // On a 1920 by 1080 display a 320 by 240 form goes to 800, 420.
    if (!positioned_) {
      positioned_ = true;
      if (position_ == poScreenCenter && Screen != nullptr) {
        SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(),
                  Height());
      }
    }
    HandleNeeded();
    StoreVisible(true);
    if (Screen != nullptr) {
      Screen->BringToFront(this);
    }
    // Paint before the window appears, so it never shows stale pixels.
    Invalidate();
    PaintInvalid();
    if (window_ != 0 && ws != nullptr) {
      ws->Show(window_);
    }
    if (OnShow) {
      OnShow(this);
    }
    return;
  }
  if (!Visible()) {
    return;
  }
  StoreVisible(false);
  // A control on a hidden form would otherwise go on holding the mouse.
  if (TControl* capture = GetCaptureControl();
      capture != nullptr && GetParentForm(capture) == this) {
    ReleaseCapture();
  }
  if (window_ != 0 && ws != nullptr) {
    ws->Hide(window_);
  }
  if (OnHide) {
    OnHide(this);
  }
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) {
    throw std::logic_error("cannot make a visible window modal");
  }
  modal_ = true;
  modalResult_ = mrNone;
  if (Application != nullptr) {
    Application->modalForms_.push_back(this);
  }
  std::shared_ptr<bool> alive = alive_;
  // Undoes the modal state on each way out, an exception included, and leaves a freed form alone.
  // modal_ is cleared before Hide(), so OnHide sees an ordinary form.
  struct Restore {
    TForm* form;
    std::shared_ptr<bool> alive;
    ~Restore() {
      if (!*alive) {
        return;
      }
      form->modal_ = false;
      if (Application != nullptr) {
        std::erase(Application->modalForms_, form);
      }
      form->Hide();
    }
  } restore{this, alive};
  // The modal window takes the mouse: a press in progress on another window ends here, since
  // its release can no longer reach the control that has the capture.
  ReleaseCapture();
  Show();
  // The order matters: the flag guards the member reads, and termination is tested before OnClose,
  // which therefore cannot hold it up.
  EventLoop::Main().RunUntil([this, &alive] {
    if (!*alive) {
      return true;
    }
    if (Application != nullptr && Application->Terminated()) {
      modalResult_ = mrCancel;
      return true;
    }
    if (modalResult_ == mrNone) {
      return false;
    }
    // OnClose is asked about any non-zero result. caNone clears the result and the loop goes on;
    // every other action ends it in the same way, so caFree does not free a modal form here.
    TCloseAction action = caHide;
    if (OnClose) {
      OnClose(this, action);
    }
    if (action == caNone) {
      modalResult_ = mrNone;
      return false;
    }
    return true;
  });
  if (!*alive) {
    return mrCancel;
  }
  // Copied out before Restore hides the form, so OnHide cannot change what the caller gets.
  return modalResult_;
}

void TForm::Close() {
  // The modal loop picks this up and calls OnClose itself, so it is not called here as well.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  TCloseAction action = caHide;
  if (OnClose) {
    OnClose(this, action);
  }
  if (action == caNone) {
    return;
  }
  // For the main form, every action but caNone terminates the application, even caHide or
  // caMinimize.
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      if (window_ != 0 && InstalledWindowSystem() != nullptr) {
        InstalledWindowSystem()->Minimize(window_);
        minimized_ = true;
      }
      break;
    case caFree:
      Release();
      break;
    default:
      break;
  }
}

void TForm::Release() {
  // A second CM_RELEASE could delete the form twice.
  if (releasing_) {
    return;
  }
  releasing_ = true;
  EventLoop::Main().Post(target_, Message{CM_RELEASE, 0, 0});
}

void TForm::PaintBackground(TCanvas& canvas, const TRect& area) {
  TWinControl::PaintBackground(canvas, area);
  if (OnPaint) {
    OnPaint(this);
  }
}

// Climbs to the topmost parent. A form yields itself; null, or a root that is not a form, yields
// null.
TForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c != nullptr && c->Parent() != nullptr) {
    c = c->Parent();
  }
  return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

intptr_t SendMessage(TControl* control, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return control != nullptr ? control->Perform(msg, wparam, lparam) : 0;
}

}  // namespace platform
