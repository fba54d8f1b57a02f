// Keys that stand for clicks: the press and the release of a left click at a control's middle.
#include "platform/components/Controls.h"
#include "platform/components/Forms.h"

namespace platform {

namespace {

bool Shown(const TControl* control) {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (!c->Visible()) {
      return false;
    }
  }
  return true;
}

intptr_t Middle(const TControl* control) {
  return MakePointParam(control->Width() / 2, control->Height() / 2);
}

}  // namespace

bool PressLikeClick(TControl* control) {
  if (control == nullptr || !control->Enabled() || !Shown(control) ||
      GetParentForm(control) == nullptr || GetCaptureControl() != nullptr) {
    return false;
  }
  control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, Middle(control));
  return true;
}

void ReleaseLikeClick(TControl* control) {
  if (control == nullptr || !control->MouseCapture()) {
    return;
  }
  control->Perform(WM_LBUTTONUP, 0, Middle(control));
}

}  // namespace platform
