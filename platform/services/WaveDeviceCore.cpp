/*
 * Carries a wave device of either direction through its life: headers are checked and queued, and
 * a reset or a loss gives back those still waiting. The flags closed_ and lost_ decide what a call
 * may still do, with closed_ tested first. Calls that change the device's state do so in an inner
 * scope, so that the lock is free again before AfterChange or Release runs. DoClose succeeds only
 * on an empty queue, so DoReset or the last finished buffer has to come before it.
 */
#include "platform/services/WaveDeviceCore.h"

#include <cstring>

namespace platform {

WaveDeviceCore::WaveDeviceCore(bool capture, const WAVEFORMATEX& format, WaveNotify notify,
                               WaveDeviceLock& lock, WaveErrorDetails& details)
    : capture_(capture), format_(format), lock_(lock), notify_(notify), details_(details) {}

WaveResult WaveDeviceCore::DoPrepare(WAVEHDR* header) {
  std::lock_guard lock(lock_);
  if (WaveResult r = CheckPreparable(header, closed_)) {
    return r;
  }
  header->Flags |= WHDR_PREPARED;
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoUnprepare(WAVEHDR* header) {
  std::lock_guard lock(lock_);
  if (WaveResult r = CheckPreparable(header, closed_)) {
    return r;
  }
  header->Flags &= ~WHDR_PREPARED;
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoQueue(WAVEHDR* header) {
  {
    std::lock_guard lock(lock_);
    if (WaveResult r = CheckQueueable(header, Usable())) {
      return r;
    }
    if (capture_) {
      header->BytesRecorded = 0;
    }
    queue_.Push(header);
    // If earlier sound is still unsent, unsent_ stays put and HandOver reaches this header later
    // through the Next links.
    if (!capture_ && unsent_ == nullptr) {
      unsent_ = header;
      unsentOffset_ = 0;
    }
    OnQueued(header);
  }
  AfterChange();
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoPause(bool paused) {
  {
    std::lock_guard lock(lock_);
    if (WaveResult r = Usable()) {
      return r;
    }
    // Only the first of repeated pauses records the position; a second would move it by whatever
    // has played out since.
    if (paused && !paused_) {
      // What the device holds may still play out, but the position stands from here.
      pausedBytes_ = BytesNow();
    }
    paused_ = paused;
    OnRun();
  }
  AfterChange();
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoStart() {
  {
    std::lock_guard lock(lock_);
    if (WaveResult r = Usable()) {
      return r;
    }
    started_ = true;
    OnRun();
  }
  AfterChange();
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoReset() {
  {
    std::lock_guard lock(lock_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    started_ = false;
    // A lost device still accepts a reset, but its backend has nothing left to drop.
    if (!lost_) {
      OnReset();
    }
    GiveBackAll();
  }
  AfterChange();
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoClose() {
  {
    std::lock_guard lock(lock_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    if (!queue_.Empty()) {
      return waveerr::StillPlaying;
    }
    // Set under the lock before Release, so that a Lose or CheckHang on another thread does
    // nothing from here on.
    closed_ = true;
  }
  Release();
  if (notify_.Loop != nullptr) {
    notify_.Loop->Post(notify_.Target, Message{capture_ ? MM_WIM_CLOSE : MM_WOM_CLOSE, 0, 0});
  }
  return waveerr::NoError;
}

WaveResult WaveDeviceCore::DoGetPosition(uint64_t& samples) {
  std::lock_guard lock(lock_);
  if (WaveResult r = Usable()) {
    return r;
  }
  // Bytes become sample frames: 400 bytes of 16-bit stereo, 4 to a frame, are 100.
  samples = (paused_ ? pausedBytes_ : BytesNow()) / format_.BlockAlign;
  return waveerr::NoError;
}

void WaveDeviceCore::GiveBackAll() {
  // Cleared first, because HandOver must not follow a header that is the caller's again.
  unsent_ = nullptr;
  unsentOffset_ = 0;
  while (!queue_.Empty()) {
    GiveBack(queue_.Pop());
  }
}

WaveResult WaveDeviceCore::Usable() const {
  if (closed_) {
    return waveerr::InvalidHandle;
  }
  return lost_ ? waveerr::DeviceLost : waveerr::NoError;
}

void WaveDeviceCore::Lose(const std::string& detail) {
  if (lost_ || closed_) {
    return;
  }
  // Must precede GiveBackAll, which passes this flag on so that each notification carries
  // DeviceLost.
  lost_ = true;
  if (!detail.empty()) {
    details_.Set(capture_, waveerr::DeviceLost, detail);
  }
  if (capture_) {
    // What the device did not record is silence, not whatever the buffer held before.
    for (WAVEHDR* h = queue_.Head(); h != nullptr; h = h->Next) {
      // BytesRecorded itself stays: with 300 of 1000 bytes recorded, the last 700 are filled and
      // the count remains 300.
      std::memset(h->Data + h->BytesRecorded, Silence(), h->BufferLength - h->BytesRecorded);
    }
  }
  OnLost();
  GiveBackAll();
}

bool WaveDeviceCore::CheckHang(const std::string& detail,
                               std::chrono::steady_clock::time_point now) {
  // Exactly WaveHangLimit of quiet is still tolerated; only more loses the device.
  if (lost_ || closed_ || !watched_ || now - aliveAt_ <= WaveHangLimit) {
    return false;
  }
  Lose(detail);
  return true;
}

void WaveDeviceCore::Forget() {
  closed_ = true;
  notify_ = WaveNotify{};
  // Drops the links without touching the headers, so their flags stay as they were.
  queue_ = WaveHeaderQueue{};
  unsent_ = nullptr;
}

}  // namespace platform
