#include "audio/AudioOut.h"

#include <algorithm>

namespace audio {

using namespace platform;

TAudioOut::TAudioOut(TComponent* owner) : TDeviceStream(owner) {}

bool TAudioOut::OpenDevice(TAudioOut*& streamRef) {
  if (!TDeviceStream::OpenDevice(streamRef)) {
    return false;
  }
  unwritten_ = 0;
  if (!FillBuffer(0, bufferSize_)) {
    CloseDevice();
    errorText_ = "There must be at least one filled buffer";
    return false;
  }
  // Only an unbroken run of filled slots can go on the device: the ring writes in slot order,
  // and a buffer filled behind a declined one would be lost.
  primed_ = 1;
  while (primed_ < numBuffers_ && FillBuffer(primed_, bufferSize_)) {
    ++primed_;
  }
  return true;
}

bool TAudioOut::BeginStreaming() {
  if (!deviceOpen_) {
    return false;  // a fill handler stopped the stream from inside Start
  }
  streaming_ = true;
  if (paused_) {
    deviceHandle_->Pause();
  }
  if (!QueueNext()) {
    CloseDevice();
    return false;
  }
  for (int i = 1; i < primed_; ++i) {
    if (!QueueNext()) {
      // The rest of the primed buffers stay off the device as well.
      unwritten_ += primed_ - 1 - i;
      UpdatePending();
      break;
    }
  }
  return true;
}

void TAudioOut::BufferRefused() {
  // A buffer that never reached the device will not come back: it is not owed.
  ++unwritten_;
  UpdatePending();
}

bool TAudioOut::FillBuffer(int32_t index, int32_t size) {
  if (!feeding_) {
    return false;
  }
  bool result = false;
  if (OnFillBuffer) {
    HandlerCall call(*this);
    int32_t filled = size;
    result = OnFillBuffer(buffers_[index], filled);
    // The device reads no further than the buffer, whatever the handler claims.
    headers_[index]->BufferLength = static_cast<uint32_t>(std::clamp(filled, 0, size));
  }
  if (result) {
    ++fillCount_;
  }
  UpdatePending();
  return result;
}

void TAudioOut::TakeBack() {
  UpdatePending();
  streaming_ = pendingCount_ > 0;
  // Once the last buffer is back the stream ends: a handler that would fill again is not
  // asked, so nothing is written to a device about to close.
  if (streaming_ && FillBuffer(nextBuffer_, bufferSize_)) {
    QueueNext();
  }
}

void TAudioOut::SetPaused(bool value) {
  paused_ = value;
  if (streaming_ && deviceHandle_) {
    if (value) {
      deviceHandle_->Pause();
    } else {
      deviceHandle_->Restart();
    }
  }
}

}  // namespace audio
