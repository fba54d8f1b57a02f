#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"
#include "platform/services/WaveHeaderQueue.h"

namespace platform {

// How long a device may go without a sign of life while it should be moving sound (or its
// server should be answering) before it is taken for lost: the same on every backend and in
// both directions. The watch runs from the device's first sign of life, so the quiet before
// a source delivers its first sound (about two seconds on a monitor source) does not count;
// after that, a working device moves sound every fraction of a second, and a server answers
// its clients within milliseconds. Two seconds, the shortest limit any backend had: a user
// hears why soon, and nothing healthy waits that long.
inline constexpr std::chrono::milliseconds WaveHangLimit{2000};

// The lock a backend keeps a device's state under: its own mutex, or the lock of the library
// whose thread moves the sound (libpulse's, ...). Whatever the backend's threads are, the core
// touches its state only under this lock.
class WaveDeviceLock {
 public:
  virtual void lock() = 0;
  virtual void unlock() = 0;

 protected:
  ~WaveDeviceLock() = default;
};

// A plain mutex for the backends that have no lock of their own.
class WaveDeviceMutex final : public WaveDeviceLock {
 public:
  void lock() override { mutex.lock(); }
  void unlock() override { mutex.unlock(); }

  std::mutex mutex;
};

// What every wave device does alike, whatever moves its sound: the queue of headers, Prepare
// and Unprepare, queueing, Reset, Close, the closed and lost flags, giving every buffer back
// when the device is lost, the watch for a device that hangs, and the position while paused.
// WaveDeviceFront puts the public calls of one direction on it.
//
// A backend derives from it and supplies only its own steps (the hooks below): open its
// device, follow a pause, restart or start, drop what it holds at a reset, read its position,
// and let go at the close. Its own thread moves the sound chunk by chunk, under the lock,
// with the queue and the helpers below, and calls Alive() whenever it sees the device move.
// Its timer (or thread) calls CheckHang() now and then.
//
// Threads: the public calls run on the GUI thread and take the lock given at construction;
// the hooks marked "without the lock" run right after, on the same thread, for a backend that
// may call into its system only without its lock (SDL's device lock, ...).
class WaveDeviceCore {
 public:
  WaveDeviceCore(const WaveDeviceCore&) = delete;
  WaveDeviceCore& operator=(const WaveDeviceCore&) = delete;

  // The public calls (see WaveOutDevice and WaveInDevice).
  WaveResult DoPrepare(WAVEHDR* header);
  WaveResult DoUnprepare(WAVEHDR* header);
  // Write (AddBuffer): queues the header behind the others.
  WaveResult DoQueue(WAVEHDR* header);
  // Playback: Pause (true) and Restart (false). From a pause on, the position stands where it
  // was until the restart.
  WaveResult DoPause(bool paused);
  // Capture: Start.
  WaveResult DoStart();
  // Stops the sound (recording), gives every queued buffer back in queue order.
  WaveResult DoReset();
  WaveResult DoClose();
  WaveResult DoGetPosition(uint64_t& samples);

 protected:
  WaveDeviceCore(bool capture, const WAVEFORMATEX& format, WaveNotify notify, WaveDeviceLock& lock,
                 WaveErrorDetails& details);
  virtual ~WaveDeviceCore() = default;

  // --- what the backend supplies; under the lock unless said otherwise ---
  // A header went onto the queue (it is the last one).
  virtual void OnQueued(WAVEHDR* /*header*/) {}
  // paused_ (playback) or started_ (capture) changed, or was asked again: the device follows.
  virtual void OnRun() {}
  // Reset of a device that is not lost: drop what the device holds; its position stands from
  // here until it moves sound again. The queued headers go back right after.
  virtual void OnReset() {}
  // The device is lost: what the backend does before the queued headers go back.
  virtual void OnLost() {}
  // Bytes played (recorded into buffers) since the open, by the device's clock.
  virtual uint64_t BytesNow() = 0;
  // Without the lock, after a header was queued, a run change or a reset.
  virtual void AfterChange() {}
  // Without the lock, once at the close: let go of the device. No callback of the backend may
  // touch the queue afterwards.
  virtual void Release() {}

  // --- for the backend, under the lock ---
  const WaveNotify& Notify() const { return notify_; }
  void GiveBack(WAVEHDR* header) { GiveBackHeader(header, capture_, lost_, notify_); }
  void GiveBackAll();
  // NoError, InvalidHandle once closed, DeviceLost once lost.
  WaveResult Usable() const;
  // Marks the device lost (once, and not after the close), keeps `detail` as the reason when
  // there is one, and gives every queued buffer back with DeviceLost.
  void Lose(const std::string& detail);
  // The device moved sound (or its server answered): the watch runs, from now.
  void Alive() {
    aliveAt_ = std::chrono::steady_clock::now();
    watched_ = true;
  }
  // The device is not expected to move now (paused, not started): the watch stands down
  // until the next Alive().
  void Idle() { watched_ = false; }
  std::chrono::steady_clock::time_point AliveAt() const { return aliveAt_; }
  // Loses the device with `detail` when the watch runs and WaveHangLimit has passed since
  // Alive(); true then.
  bool CheckHang(const std::string& detail) {
    return CheckHang(detail, std::chrono::steady_clock::now());
  }
  bool CheckHang(const std::string& detail, std::chrono::steady_clock::time_point now);
  // The device object is going and its backend lives on (a thread that still holds it):
  // nothing more is posted and the queued headers are the caller's again, untouched.
  void Forget();

  // Playback: hands up to `room` bytes of the queued sound the device does not have yet to
  // `send(data, count)`, whole sample frames only; `send` returns false when the device
  // refused them (and the device is then lost). `whole(header)` follows for each header handed
  // over to its end. Returns the bytes handed over.
  template <class Send, class Whole>
  size_t HandOver(size_t room, Send send, Whole whole);
  // Playback: the oldest queued header has been wholly handed to the device.
  bool HeadHandedOver() const { return !queue_.Empty() && queue_.Head() != unsent_; }
  // Bytes of the header that are played: whole sample frames only, so that a short buffer
  // never shifts the frames of the next one.
  uint32_t Playable(const WAVEHDR* header) const {
    return header->BufferLength - header->BufferLength % format_.BlockAlign;
  }
  // The byte of silence in the device's format.
  uint8_t Silence() const { return format_.BitsPerSample == 8 ? 0x80 : 0; }

  const bool capture_;
  const WAVEFORMATEX format_;
  WaveDeviceLock& lock_;
  WaveHeaderQueue queue_;
  bool paused_ = false;   // playback: from Pause until Restart
  bool started_ = false;  // capture: recording, from Start until Reset
  bool closed_ = false;
  bool lost_ = false;

 private:
  // Playback: the first queued header not wholly handed to the device, and its bytes that are.
  WAVEHDR* unsent_ = nullptr;
  uint32_t unsentOffset_ = 0;

  WaveNotify notify_;
  WaveErrorDetails& details_;
  uint64_t pausedBytes_ = 0;  // the position while paused
  std::chrono::steady_clock::time_point aliveAt_{};
  bool watched_ = false;  // from the first sign of life on, until Idle()
};

template <class Send, class Whole>
size_t WaveDeviceCore::HandOver(size_t room, Send send, Whole whole) {
  size_t handed = 0;
  while (unsent_ != nullptr) {
    uint32_t left = Playable(unsent_) - unsentOffset_;
    auto count = static_cast<uint32_t>(std::min<size_t>(left, room - handed));
    count -= count % format_.BlockAlign;
    if (count == 0 && left != 0) {
      break;
    }
    if (count > 0 && !send(unsent_->Data + unsentOffset_, count)) {
      break;
    }
    unsentOffset_ += count;
    handed += count;
    if (unsentOffset_ == Playable(unsent_)) {
      WAVEHDR* done = unsent_;
      unsent_ = done->Next;
      unsentOffset_ = 0;
      whole(done);
    }
  }
  return handed;
}

}  // namespace platform
