#pragma once

#include "platform/services/WaveDevice.h"

namespace platform {

// The header rules every wave device keeps, whatever moves its sound.

// Prepare and Unprepare: NoError when the header may change. `closed`: the device is closed.
WaveResult CheckPreparable(const WAVEHDR* header, bool closed);
// Write and AddBuffer: NoError when the header may be queued; `usable` is the device's own
// state (NoError, InvalidHandle once closed, DeviceLost once lost), answered first.
WaveResult CheckQueueable(const WAVEHDR* header, WaveResult usable);

// The headers a device holds, oldest first, linked through their Next field so that queueing
// allocates nothing. Whoever owns it keeps it under its own lock.
class WaveHeaderQueue {
 public:
  // Queues `header` behind the others: WHDR_INQUEUE set, WHDR_DONE cleared.
  void Push(WAVEHDR* header);
  // Takes the oldest off the queue; nullptr when empty.
  WAVEHDR* Pop();
  WAVEHDR* Head() const { return head_; }
  bool Empty() const { return head_ == nullptr; }

 private:
  WAVEHDR* head_ = nullptr;
  WAVEHDR* tail_ = nullptr;
};

// Gives `header` back: WHDR_DONE set, WHDR_INQUEUE cleared, and the done (playback) or data
// (capture) notification posted, with DeviceLost as its WParam when `lost`.
void GiveBackHeader(WAVEHDR* header, bool capture, bool lost, WaveNotify notify);

}  // namespace platform
