// The screen object: the display's size, the cursor over every window, the app's forms and the
// control under the pointer.
#include <vector>

#include "platform/components/Forms.h"

namespace platform {

TScreen* Screen = nullptr;

TScreen::TScreen() : TComponent(nullptr) {
  SetControlObserver(this);
}

TScreen::~TScreen() {
  // The observer pointer must not outlive this object.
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
  // Loops over a copy, so a change to forms_ during ApplyCursor cannot invalidate the iteration.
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
  // The end of forms_ is the front: FindDragTarget searches from there. A form not yet listed is
  // added.
  std::erase(forms_, form);
  forms_.push_back(form);
}

void TScreen::ControlGone(TControl* control) {
  // No leave message is sent to the control; forgetting it keeps SetMouseControl from messaging it
  // later.
  if (mouseControl_ == control) {
    mouseControl_ = nullptr;
  }
}

void TScreen::SetMouseControl(TControl* control) {
  if (control == mouseControl_) {
    return;
  }
  TControl* previous = mouseControl_;
  // Stored before the leave message, whose handler may call back in here or lead to ControlGone.
  // The enter message is sent only if `control` is still current afterwards.
  mouseControl_ = control;
  if (previous != nullptr) {
    previous->Perform(CM_MOUSELEAVE, 0, 0);
  }
  if (control != nullptr && mouseControl_ == control) {
    control->Perform(CM_MOUSEENTER, 0, 0);
  }
}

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
    // A point outside the window region falls through to the forms behind.
    if (!form->ClientRect().Contains(local) ||
        (form->WindowRegion() != nullptr && !form->WindowRegion()->Contains(local.X, local.Y))) {
      continue;
    }
    TWinControl* w = form;
    // Descends one level at a time until no child lies under the point; then the container itself
    // is the target.
    while (true) {
      TControl* c = w->ControlAtPos(local, allowDisabled, true);
      if (c == nullptr) {
        return w;
      }
      auto* child = dynamic_cast<TWinControl*>(c);
      if (child == nullptr) {
        return c;
      }
      // Into the child's coordinates: (50, 40) over a child at (30, 10) becomes (20, 30).
      local = {local.X - c->Left(), local.Y - c->Top()};
      w = child;
    }
  }
  return nullptr;
}

}  // namespace platform
