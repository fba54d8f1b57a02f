#include "platform/components/Forms.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

bool IsInputMessage(uint32_t msg) {
  return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_KEYDOWN || msg == WM_CHAR ||
         msg == WM_SYSCHAR || msg == WM_CLOSE;
}

WindowSystem* Windows() {
  return WindowSystem::HasCurrent() ? &WindowSystem::Current() : nullptr;
}

}  // namespace

// ---- TForm ----------------------------------------------------------------------------------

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

TForm::~TForm() {
  if (OnDestroy) {
    OnDestroy(this);
  }
  DestroyComponents();
  *alive_ = false;
  if (GetCaptureControl() == this) {
    ReleaseCapture();
  }
  if (window_ != 0 && Windows() != nullptr) {
    Windows()->DestroyWindow(window_);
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
  if (window_ != 0 && Windows() != nullptr) {
    Windows()->SetBorderless(window_, style == bsNone);
    ApplyShape();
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
  WindowSystem* ws = Windows();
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

void TForm::HandleNeeded() {
  WindowSystem* ws = Windows();
  if (window_ != 0 || ws == nullptr) {
    return;
  }
  WindowParams params;
  params.Left = Left();
  params.Top = Top();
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
  WindowSystem* ws = Windows();
  if (window_ == 0 || ws == nullptr) {
    return;
  }
  HRGN region = WindowRegion();
  ws->SetShape(window_, region != nullptr ? region->Rects() : std::vector<TRect>{});
}

void TForm::SetVisible(bool visible) {
  WindowSystem* ws = Windows();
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
  return modalResult_;
}

void TForm::Close() {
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
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      if (window_ != 0 && Windows() != nullptr) {
        Windows()->Minimize(window_);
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
  if (window_ != 0 && Windows() != nullptr) {
    Windows()->SetTitle(window_, NativeTitle());
  }
}

void TForm::ApplyCursor() {
  WindowSystem* ws = Windows();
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

void TForm::DragMove() {
  WindowSystem* ws = Windows();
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
    if (!*alive || !Visible() || (Application != nullptr && Application->Terminated())) {
      return true;
    }
    TPoint p = ws->PointerPosition();
    int left = startLeft + p.X - start.X;
    int top = startTop + p.Y - start.Y;
    if (left != Left() || top != Top()) {
      SetBounds(left, top, Width(), Height());
    }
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
          } else if (window_ != 0 && Windows() != nullptr) {
            Windows()->Minimize(window_);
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

// ---- TApplication ---------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
  target_ = EventLoop::Main().AddTarget([this](const Message& m) { HandleNative(m); });
  if (WindowSystem::HasCurrent()) {
    WindowSystem::Current().SetApplicationTarget(target_);
  }
}

TApplication::~TApplication() {
  DestroyComponents();
  if (EventLoop::HasMain()) {
    EventLoop::Main().RemoveTarget(target_);
  }
  if (WindowSystem::HasCurrent() && WindowSystem::Current().ApplicationTarget() == target_) {
    WindowSystem::Current().SetApplicationTarget(0);
  }
}

void TApplication::HandleNative(const Message& message) {
  if (message.Msg == WM_QUIT) {
    Terminate();
  }
}

void TApplication::Run() {
  if (mainForm_ == nullptr) {
    return;
  }
  mainForm_->Show();
  EventLoop::Main().RunUntil([this] { return terminated_ || mainForm_ == nullptr; });
}

void TApplication::Minimize() {
  WindowSystem* ws = Windows();
  minimized_ = true;
  if (ws == nullptr || Screen == nullptr) {
    return;
  }
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (form->Visible() && form->Handle() != 0) {
      ws->Minimize(form->Handle());
      form->minimized_ = true;
    }
  }
}

void TApplication::Restore() {
  WindowSystem* ws = Windows();
  minimized_ = false;
  if (ws == nullptr || Screen == nullptr) {
    return;
  }
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (form->Visible() && form->Handle() != 0 && form->minimized_) {
      form->minimized_ = false;
      ws->Restore(form->Handle());
      form->Invalidate();
    }
  }
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (Screen != nullptr) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      Screen->Forms(i)->ApplyTitle();
    }
  }
}

const IconSet& TApplication::Icon() const {
  static const IconSet none;
  return icon_ ? *icon_ : none;
}

void TApplication::SetIcon(IconSet icons) {
  icon_ = std::make_shared<const IconSet>(std::move(icons));
  WindowSystem* ws = Windows();
  if (ws == nullptr || Screen == nullptr) {
    return;
  }
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (NativeWindowId window = Screen->Forms(i)->Handle(); window != 0) {
      ws->SetIcon(window, icon_);
    }
  }
}

void TApplication::FormGone(TForm* form) {
  if (mainForm_ == form) {
    mainForm_ = nullptr;
  }
  std::erase(modalForms_, form);
}

bool TApplication::InputBlocked(const TForm* form) const {
  return !modalForms_.empty() && modalForms_.back() != form;
}

// ---- TScreen --------------------------------------------------------------------------------

TScreen::TScreen() : TComponent(nullptr) {
  SetControlObserver(this);
}

TScreen::~TScreen() {
  SetControlObserver(nullptr);
}

int TScreen::Width() const {
  return WindowSystem::HasCurrent() ? WindowSystem::Current().ScreenSize().cx : 0;
}

int TScreen::Height() const {
  return WindowSystem::HasCurrent() ? WindowSystem::Current().ScreenSize().cy : 0;
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  for (TForm* form : std::vector<TForm*>(forms_)) {
    form->ApplyCursor();
  }
}

void TScreen::AddForm(TForm* form) {
  forms_.push_back(form);
}

void TScreen::RemoveForm(TForm* form) {
  std::erase(forms_, form);
  if (mouseControl_ != nullptr && GetParentForm(mouseControl_) == nullptr) {
    mouseControl_ = nullptr;
  }
}

void TScreen::BringToFront(TForm* form) {
  std::erase(forms_, form);
  forms_.push_back(form);
}

void TScreen::ControlGone(TControl* control) {
  if (mouseControl_ == control) {
    mouseControl_ = nullptr;
  }
}

void TScreen::SetMouseControl(TControl* control) {
  if (control == mouseControl_) {
    return;
  }
  TControl* previous = mouseControl_;
  mouseControl_ = control;
  if (previous != nullptr) {
    previous->Perform(CM_MOUSELEAVE, 0, 0);
  }
  if (control != nullptr && mouseControl_ == control) {
    control->Perform(CM_MOUSEENTER, 0, 0);
  }
}

// ---- Helpers --------------------------------------------------------------------------------

TControl* FindDragTarget(TPoint screenPoint, bool allowDisabled) {
  if (Screen == nullptr) {
    return nullptr;
  }
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TForm* form = Screen->Forms(i);
    if (!form->Visible() || form->Handle() == 0 || form->minimized_) {
      continue;
    }
    TPoint local = form->ScreenToClient(screenPoint);
    if (!form->ClientRect().Contains(local) ||
        (form->WindowRegion() != nullptr && !form->WindowRegion()->Contains(local.X, local.Y))) {
      continue;
    }
    TWinControl* w = form;
    while (true) {
      TControl* c = w->ControlAtPos(local, allowDisabled, true);
      if (c == nullptr) {
        return w;
      }
      auto* child = dynamic_cast<TWinControl*>(c);
      if (child == nullptr) {
        return c;
      }
      local = {local.X - c->Left(), local.Y - c->Top()};
      w = child;
    }
  }
  return nullptr;
}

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

ApplicationScope::ApplicationScope() {
  Screen = new TScreen();
  Application = new TApplication();
}

ApplicationScope::~ApplicationScope() {
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

}  // namespace platform
