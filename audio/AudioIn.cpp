#include "audio/AudioIn.h"

namespace audio {

using namespace platform;

TAudioIn::TAudioIn(TComponent* owner) : TDeviceStream(owner) {}

bool TAudioIn::BeginStreaming() {
  queuedHead_ = 0;  // a new recording's ring starts empty
  queuedCount_ = 0;
  WaveResult result = deviceHandle_->Start();
  if (result != waveerr::NoError) {
    CloseDevice();
    errorText_ = "Error starting wave record: " + InputErrorText(result);
    return false;
  }
  streaming_ = true;
  for (int i = 0; i < numBuffers_; ++i) {
    if (!QueueNext()) {
      CloseDevice();
      return false;
    }
  }
  return true;
}

void TAudioIn::BufferQueued(int32_t slot) {
  queued_[(queuedHead_ + queuedCount_) % MaxBuffers] = slot;
  ++queuedCount_;
  ++pendingCount_;
}

bool TAudioIn::DeliverBuffer(uint8_t* buffer, int32_t size) {
  if (!feeding_) {
    return false;
  }
  bool result = true;
  if (OnBufferFilled) {
    HandlerCall call(*this);
    int32_t given = size;  // a change the handler makes is not used
    result = OnBufferFilled(buffer, given);
  }
  if (result) {
    ++fillCount_;
  }
  return result;
}

void TAudioIn::TakeBack() {
  --pendingCount_;
  streaming_ = pendingCount_ > 0;
  // The device gives buffers back in the order they were added, so the one just filled is
  // the oldest queued: after a declined buffer that is not the slot at nextBuffer_.
  int32_t slot = queued_[queuedHead_];
  queuedHead_ = (queuedHead_ + 1) % MaxBuffers;
  --queuedCount_;
  if (DeliverBuffer(buffers_[slot], bufferSize_) && streaming_) {
    nextBuffer_ = slot;
    QueueNext();
  }
}

}  // namespace audio
