// Which control has the mouse captured, and where the pointer is.
#include "platform/components/Controls.h"

namespace platform {

namespace {
TControl* captureControl = nullptr;
}

bool TControl::MouseCapture() const {
  return captureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
  if (capture) {
    captureControl = this;
  } else if (captureControl == this) {
    captureControl = nullptr;
  }
}

TControl* GetCaptureControl() {
  return captureControl;
}

void ReleaseCapture() {
  captureControl = nullptr;
}

TPoint GetCursorPos() {
  return WindowSystem::HasCurrent() ? WindowSystem::Current().PointerPosition() : TPoint{};
}

}  // namespace platform
