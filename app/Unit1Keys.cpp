// The main window's keys, each a click on its button, and Ctrl+S that keeps the take.
#include "app/Unit1.h"

#include <algorithm>
#include <ctime>

#include "app/KeptTake.h"
#include "platform/components/Dialogs.h"
#include "platform/services/Messages.h"

namespace app {

using platform::TObject;

// ---- Keys ----

void TForm1::FormKeyDown(TObject* /*Sender*/, uint16_t& Key, platform::TShiftState Shift) {
  if (keyButton_ != nullptr) {
    if (keyButton_->MouseCapture()) {
      return;  // one key at a time: the held one still presses its button
    }
    keyButton_ = nullptr;  // its press ended without the key (a message box took it)
  }
  if ((Shift & platform::ssAlt) != 0) {
    return;
  }
  if ((Shift & platform::ssCtrl) != 0) {
    if (Key == 's') {
      KeepTheTake();
    }
    return;
  }
  skin::TCoolButton* button = nullptr;
  bool model = false;
  switch (Key) {
    case platform::kKeySpace:
      button = Recording || Playing ? StopButton : PlayButton;
      break;
    case 'r':
      button = RecButton;
      break;
    case 's':
    case platform::kKeyEscape:
      button = StopButton;
      break;
    case 'm':
      button = PlayButton;
      model = true;
      break;
    default:
      return;
  }
  modelRequested_ = model;
  if (platform::PressLikeClick(button)) {
    keyButton_ = button;
    keyCode_ = Key;
  }
  modelRequested_ = false;
}

void TForm1::FormKeyUp(TObject* /*Sender*/, uint16_t& Key, platform::TShiftState /*Shift*/) {
  if (keyButton_ == nullptr || Key != keyCode_) {
    return;
  }
  skin::TCoolButton* button = keyButton_;
  keyButton_ = nullptr;
  platform::ReleaseLikeClick(button);
}

void TForm1::KeepTheTake() {
  if (Recording || TakeBuffer == nullptr) {
    return;  // no take to keep until the recording has stopped
  }
  int64_t count = static_cast<int64_t>(AudioOut1->BufferSize() / 2) * RecordedBuffers;
  count = std::clamp<int64_t>(count, 0, TakeSize / 2);
  platform::ShowMessage(KeepTake(std::span<const int16_t>(TakeBuffer, static_cast<size_t>(count)),
                                 std::time(nullptr)));
}

}  // namespace app
