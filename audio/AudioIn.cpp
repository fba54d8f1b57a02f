#include "audio/AudioIO.h"

namespace audio {

using namespace platform;

TCallBackWinIn::TCallBackWinIn(TAudioIn*& streamRef)
    : streamRef_(streamRef), loop_(EventLoop::Main()) {
  target_ = loop_.AddTarget([this](const Message& message) { Dispatch(message); });
}

TCallBackWinIn::~TCallBackWinIn() {
  loop_.RemoveTarget(target_);
}

void TCallBackWinIn::Dispatch(const Message& message) {
  TAudioIn* stream = streamRef_;
  if (stream == nullptr) {
    return;
  }
  // The data handling may destroy this object: nothing here touches it afterwards.
  switch (message.Msg) {
    case MM_WIM_DATA:
      stream->HandleData(message.WParam == waveerr::DeviceLost);
      break;
    case MM_WIM_OPEN:
      if (stream->OnStart) {
        stream->OnStart(this);
      }
      break;
    case MM_WIM_CLOSE:
      if (stream->OnStop) {
        stream->OnStop(this);
      }
      break;
    default:
      break;
  }
}

TAudioIn::TAudioIn(TComponent* owner) : TAudioIO(owner) {}

TAudioIn::~TAudioIn() {
  // The device must let go of the buffers before they are freed.
  StopImmediately();
}

bool TAudioIn::Start(TAudioIn*& streamRef) {
  if (!OpenDevice(streamRef)) {
    return false;
  }
  return BeginStreaming();
}

bool TAudioIn::OpenDevice(TAudioIn*& streamRef) {
  if (deviceOpen_) {
    errorText_ = "Wave Input device is already open";
    return false;
  }
  if (!EnsureBuffers()) {
    return false;
  }
  nextBuffer_ = 0;
  queuedHead_ = 0;
  queuedCount_ = 0;
  notifyWindow_ = std::make_unique<TCallBackWinIn>(streamRef);
  WaveResult result =
      Wave().OpenIn(deviceHandle_, waveDevice_, waveFormat_, notifyWindow_->Notify());
  if (result != waveerr::NoError) {
    errorText_ = InputErrorText(result);
    deviceHandle_.reset();
    DestroyNotifyWindow();
    return false;
  }
  deviceOpen_ = true;
  InitHeaders();
  for (int i = 0; i < numBuffers_; ++i) {
    result = deviceHandle_->Prepare(headers_[i]);
    if (result != waveerr::NoError) {
      errorText_ = InputErrorText(result);
      CloseDevice();
      return false;
    }
  }
  pendingCount_ = 0;
  doneCount_ = 0;
  fillCount_ = 0;
  feeding_ = true;
  streaming_ = true;
  return true;
}

bool TAudioIn::BeginStreaming() {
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

bool TAudioIn::QueueNext() {
  if (!deviceHandle_) {
    return false;  // a handler stopped the stream from inside
  }
  WAVEHDR* header = headers_[nextBuffer_];
  header->Flags = WHDR_PREPARED;
  WaveResult result = deviceHandle_->AddBuffer(header);
  if (result != waveerr::NoError) {
    errorText_ = InputErrorText(result);
    StopWhenDrained();
    return false;
  }
  queued_[(queuedHead_ + queuedCount_) % MaxBuffers] = nextBuffer_;
  ++queuedCount_;
  nextBuffer_ = (nextBuffer_ + 1) % numBuffers_;
  ++pendingCount_;
  return true;
}

bool TAudioIn::DeliverBuffer(uint8_t* buffer, int32_t size) {
  if (!feeding_) {
    return false;
  }
  bool result = true;
  if (OnBufferFilled) {
    int32_t given = size;  // a change the handler makes is not used
    result = OnBufferFilled(buffer, given);
  }
  if (result) {
    ++fillCount_;
  }
  return result;
}

void TAudioIn::HandleData(bool lost) {
  if (!deviceOpen_ || queuedCount_ == 0) {
    return;
  }
  if (lost) {
    // What a device that went away gives back was not recorded: nothing more is delivered.
    errorText_ = InputErrorText(waveerr::DeviceLost);
    StopImmediately();
    return;
  }
  ++doneCount_;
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
  if (!streaming_) {
    feeding_ = false;
    CloseDevice();
  }
}

void TAudioIn::CloseDevice() {
  streaming_ = false;
  if (deviceHandle_) {
    for (int i = 0; i < numBuffers_; ++i) {
      deviceHandle_->Unprepare(headers_[i]);
    }
    deviceHandle_->Reset();
    deviceHandle_->Close();
    deviceHandle_.reset();
  }
  deviceOpen_ = false;
  queuedCount_ = 0;
  DestroyNotifyWindow();
}

void TAudioIn::DestroyNotifyWindow() {
  // Possibly from inside the window's own handler; the loop keeps the handler alive.
  notifyWindow_.reset();
}

void TAudioIn::StopImmediately() {
  if (!deviceOpen_) {
    return;
  }
  streaming_ = false;
  feeding_ = false;
  deviceHandle_->Reset();
  CloseDevice();
}

void TAudioIn::StopWhenDrained() {
  if (deviceOpen_) {
    feeding_ = false;
  }
}

double TAudioIn::PositionSeconds() {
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
