#include <algorithm>

#include "audio/AudioIO.h"

namespace audio {

using namespace platform;

TCallBackWinOut::TCallBackWinOut(TAudioOut*& streamRef)
    : streamRef_(streamRef), loop_(EventLoop::Main()) {
  target_ = loop_.AddTarget([this](const Message& message) { Dispatch(message); });
}

TCallBackWinOut::~TCallBackWinOut() {
  loop_.RemoveTarget(target_);
}

void TCallBackWinOut::Dispatch(const Message& message) {
  TAudioOut* stream = streamRef_;
  if (stream == nullptr) {
    return;
  }
  // The done handling may destroy this object: nothing here touches it afterwards.
  switch (message.Msg) {
    case MM_WOM_DONE:
      stream->HandleDone(message.WParam == waveerr::DeviceLost);
      break;
    case MM_WOM_OPEN:
      if (stream->OnStart) {
        stream->OnStart(this);
      }
      break;
    case MM_WOM_CLOSE:
      if (stream->OnStop) {
        stream->OnStop(this);
      }
      break;
    default:
      break;
  }
}

TAudioOut::TAudioOut(TComponent* owner) : TAudioIO(owner) {}

TAudioOut::~TAudioOut() {
  // The device must let go of the buffers before they are freed.
  StopImmediately();
}

bool TAudioOut::Start(TAudioOut*& streamRef) {
  if (!OpenDevice(streamRef)) {
    return false;
  }
  return BeginStreaming();
}

bool TAudioOut::OpenDevice(TAudioOut*& streamRef) {
  if (deviceOpen_) {
    errorText_ = "Wave output device is already open";
    return false;
  }
  if (!EnsureBuffers()) {
    return false;
  }
  nextBuffer_ = 0;
  notifyWindow_ = std::make_unique<TCallBackWinOut>(streamRef);
  WaveResult result =
      Wave().OpenOut(deviceHandle_, waveDevice_, waveFormat_, notifyWindow_->Notify());
  if (result != waveerr::NoError) {
    errorText_ = OutputErrorText(result);
    deviceHandle_.reset();
    DestroyNotifyWindow();
    return false;
  }
  deviceOpen_ = true;
  InitHeaders();
  for (int i = 0; i < numBuffers_; ++i) {
    result = deviceHandle_->Prepare(headers_[i]);
    if (result != waveerr::NoError) {
      errorText_ = OutputErrorText(result);
      CloseDevice();
      return false;
    }
  }
  pendingCount_ = 0;
  doneCount_ = 0;
  fillCount_ = 0;
  unwritten_ = 0;
  feeding_ = true;
  streaming_ = true;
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

bool TAudioOut::QueueNext() {
  if (!deviceHandle_) {
    return false;  // a handler stopped the stream from inside
  }
  WAVEHDR* header = headers_[nextBuffer_];
  header->Flags = WHDR_PREPARED;
  WaveResult result = deviceHandle_->Write(header);
  if (result != waveerr::NoError) {
    errorText_ = OutputErrorText(result);
    // A buffer that never reached the device will not come back: it is not owed.
    ++unwritten_;
    UpdatePending();
    StopWhenDrained();
    return false;
  }
  nextBuffer_ = (nextBuffer_ + 1) % numBuffers_;
  return true;
}

bool TAudioOut::FillBuffer(int32_t index, int32_t size) {
  if (!feeding_) {
    return false;
  }
  bool result = false;
  if (OnFillBuffer) {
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

void TAudioOut::HandleDone(bool lost) {
  if (!deviceOpen_) {
    return;
  }
  if (lost) {
    // A device that went away gives back what it never played: the stream ends here, and
    // its owner finds it stopped with the device's text.
    errorText_ = OutputErrorText(waveerr::DeviceLost);
    StopImmediately();
    return;
  }
  ++doneCount_;
  UpdatePending();
  streaming_ = pendingCount_ > 0;
  // Once the last buffer is back the stream ends: a handler that would fill again is not
  // asked, so nothing is written to a device about to close.
  if (streaming_ && FillBuffer(nextBuffer_, bufferSize_)) {
    QueueNext();
  }
  if (!streaming_) {
    feeding_ = false;
    CloseDevice();
  }
}

void TAudioOut::CloseDevice() {
  streaming_ = false;
  SetPaused(false);
  if (deviceHandle_) {
    for (int i = 0; i < numBuffers_; ++i) {
      deviceHandle_->Unprepare(headers_[i]);
    }
    deviceHandle_->Close();
    deviceHandle_.reset();
  }
  deviceOpen_ = false;
  DestroyNotifyWindow();
}

void TAudioOut::DestroyNotifyWindow() {
  // Possibly from inside the window's own handler; the loop keeps the handler alive.
  notifyWindow_.reset();
}

void TAudioOut::StopImmediately() {
  if (!deviceOpen_) {
    return;
  }
  streaming_ = false;
  feeding_ = false;
  deviceHandle_->Reset();
  CloseDevice();
}

void TAudioOut::StopWhenDrained() {
  if (deviceOpen_) {
    feeding_ = false;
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

double TAudioOut::PositionSeconds() {
  if (!streaming_ || !deviceHandle_ || FrameRate() <= 0) {
    return 0.0;
  }
  uint64_t samples = 0;
  if (deviceHandle_->GetPosition(samples) != waveerr::NoError) {
    return 0.0;
  }
  return static_cast<double>(samples) / FrameRate();
}

}  // namespace audio
