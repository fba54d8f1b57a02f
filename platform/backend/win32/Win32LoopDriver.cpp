#include "platform/backend/win32/Win32LoopDriver.h"

#include <stdexcept>

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

Win32LoopDriver::Win32LoopDriver()
    : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      frequency_(0),
      timerPeriodSet_(timeBeginPeriod(1) == TIMERR_NOERROR),
      guiThread_(GetCurrentThreadId()) {
  if (wakeEvent_ == nullptr) {
    throw std::runtime_error("cannot create the loop's wake-up event");
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart;
  // The queue exists from the first call that touches it; make it now, so that messages other
  // threads post before the first pump are kept.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

Win32LoopDriver::~Win32LoopDriver() {
  if (timerPeriodSet_) {
    timeEndPeriod(1);
  }
  CloseHandle(static_cast<HANDLE>(wakeEvent_));
}

Micros Win32LoopDriver::Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  int64_t ticks = counter.QuadPart;
  return Micros(ticks / frequency_ * 1000000 + ticks % frequency_ * 1000000 / frequency_);
}

void Win32LoopDriver::PumpNative(EventLoop& loop) {
  if (pumpHeld_) {
    return;
  }
  if (queueSeenEmpty_) {
    queueSeenEmpty_ = false;
    return;
  }
  MSG message;
  // PM_NOYIELD: an empty queue does not give the time slice away (under Wine a yield at every
  // look); the loop's own wait is where it goes idle.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD) != 0) {
    if (message.hwnd == nullptr) {
      if (router_) {
        router_(loop, message.message, static_cast<uintptr_t>(message.wParam),
                static_cast<intptr_t>(message.lParam));
      }
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    ++dispatched_;
  }
}

void Win32LoopDriver::Wait(std::optional<Micros> timeout) {
  queueSeenEmpty_ = false;
  if (wokenByOwnThread_) {
    wokenByOwnThread_ = false;
    return;
  }
  DWORD ms = INFINITE;
  if (timeout) {
    if (timeout->count() <= 0) {
      return;
    }
    // Round up: waking early would only make the loop spin until the timer is due.
    int64_t rounded = (timeout->count() + 999) / 1000;
    ms = rounded >= static_cast<int64_t>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(rounded);
  }
  HANDLE wake = static_cast<HANDLE>(wakeEvent_);
  // MWMO_INPUTAVAILABLE: input already in the queue ends the wait too, not only new input.
  // A timeout says no input was waiting as the wait ended (the loop's tick, every 10 ms).
  waiting_ = true;
  queueSeenEmpty_ =
      MsgWaitForMultipleObjectsEx(1, &wake, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT;
  waiting_ = false;
}

void Win32LoopDriver::Wake() {
  // On the GUI thread outside the wait (not a window procedure called from within it), a flag
  // does what the event would, without a request to the system and a wait that ends at once.
  if (GetCurrentThreadId() == guiThread_ && !waiting_) {
    wokenByOwnThread_ = true;
    return;
  }
  SetEvent(static_cast<HANDLE>(wakeEvent_));
}

}  // namespace platform::win32
