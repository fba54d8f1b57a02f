// The application object: the main form, the run, minimising the app, its title and icon.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/Forms.h"
#include "platform/components/InstalledWindowSystem.h"

namespace platform {

// Set by ApplicationScope and put back to null by its destructor, so code that can run outside
// that scope has to check it.
TApplication* Application = nullptr;

// Only a window system that exists by now is told of the target; this constructor does nothing for
// one installed later.
TApplication::TApplication() : TComponent(nullptr) {
  target_ = EventLoop::Main().AddTarget([this](const Message& m) { HandleNative(m); });
  if (WindowSystem::HasCurrent()) {
    WindowSystem::Current().SetApplicationTarget(target_);
  }
}

TApplication::~TApplication() {
  // Runs while this object's own members still exist; ~TComponent would free the components only
  // after those are gone.
  DestroyComponents();
  if (EventLoop::HasMain()) {
    EventLoop::Main().RemoveTarget(target_);
  }
  // A target that has replaced this one in the meantime is left in place.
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
  // Told to quit already (a signal to end, or the display gone while a start-up box was up):
  // the main window is not shown only to be taken down, and on a display that has gone the
  // system could not show it anyway.
  if (mainForm_ == nullptr || terminated_) {
    return;
  }
  mainForm_->Show();
  EventLoop::Main().RunUntil([this] { return terminated_ || mainForm_ == nullptr; });
}

void TApplication::Minimize() {
  WindowSystem* ws = InstalledWindowSystem();
  // Recorded before the early return, so the state holds even with no windows to act on.
  minimized_ = true;
  if (ws == nullptr || Screen == nullptr) {
    return;
  }
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    if (form->Visible() && form->Handle() != 0) {
      ws->Minimize(form->Handle());
      // Marks the forms minimised here; Restore passes over those without the mark.
      form->minimized_ = true;
    }
  }
}

void TApplication::Restore() {
  WindowSystem* ws = InstalledWindowSystem();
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
  WindowSystem* ws = InstalledWindowSystem();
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

// With modalForms_ holding A then B, only B gets input; once FormGone removes B, A does. An empty
// list blocks nothing.
bool TApplication::InputBlocked(const TForm* form) const {
  return !modalForms_.empty() && modalForms_.back() != form;
}

ApplicationScope::ApplicationScope() {
  Screen = new TScreen();
  Application = new TApplication();
}

ApplicationScope::~ApplicationScope() {
  // Application goes first, so the components it owns can still reach Screen while they are
  // destroyed.
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

}  // namespace platform
