#include "audio/DeviceStream.h"

#include "audio/AudioIn.h"
#include "audio/AudioOut.h"

namespace audio {

using namespace platform;

template <typename Direction>
TCallBackWin<Direction>::TCallBackWin(Stream*& streamRef)
    : streamRef_(streamRef), loop_(EventLoop::Main()) {
  // The handler captures this, so the destructor has to remove the target.
  target_ = loop_.AddTarget([this](const Message& message) { Dispatch(message); });
}

template <typename Direction>
TCallBackWin<Direction>::~TCallBackWin() {
  loop_.RemoveTarget(target_);
}

template <typename Direction>
void TCallBackWin<Direction>::Dispatch(const Message& message) {
  // Read afresh for each message: once the owner sets its variable to null, later messages are
  // dropped. The variable itself must outlive this object.
  Stream* stream = streamRef_;
  if (stream == nullptr) {
    return;
  }
  TDeviceStream<Direction>& core = *stream;
  // The buffer handling may destroy this object: nothing here touches it afterwards.
  switch (message.Msg) {
    case Direction::BufferMessage:
      core.HandleBuffer(message.WParam == waveerr::DeviceLost);
      break;
    case Direction::OpenMessage:
      if (core.OnStart) {
        core.OnStart(this);
      }
      break;
    case Direction::CloseMessage:
      if (core.OnStop) {
        core.OnStop(this);
      }
      break;
    default:
      break;
  }
}

template <typename Direction>
TDeviceStream<Direction>::TDeviceStream(TComponent* owner) : TAudioIO(owner) {}

template <typename Direction>
TDeviceStream<Direction>::~TDeviceStream() {
  // The device must let go of the buffers before they are freed.
  StopImmediately();
}

template <typename Direction>
bool TDeviceStream<Direction>::Start(Stream*& streamRef) {
  // Virtual: playback's override also fills its first buffers before BeginStreaming queues them.
  if (!OpenDevice(streamRef)) {
    return false;
  }
  return Self().BeginStreaming();
}

template <typename Direction>
bool TDeviceStream<Direction>::OpenDevice(Stream*& streamRef) {
  if (deviceOpen_) {
    errorText_ = Direction::AlreadyOpenText;
    return false;
  }
  if (!EnsureBuffers()) {
    return false;
  }
  nextBuffer_ = 0;
  notifyWindow_ = std::make_unique<TCallBackWin<Direction>>(streamRef);
  WaveResult result =
      Direction::Open(deviceHandle_, waveDevice_, waveFormat_, notifyWindow_->Notify());
  if (result != waveerr::NoError) {
    errorText_ = Direction::ErrorText(result);
    deviceHandle_.reset();
    DestroyNotifyWindow();
    ReleaseBuffers();
    return false;
  }
  deviceOpen_ = true;
  InitHeaders();
  for (int i = 0; i < numBuffers_; ++i) {
    result = deviceHandle_->Prepare(headers_[i]);
    if (result != waveerr::NoError) {
      errorText_ = Direction::ErrorText(result);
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

template <typename Direction>
bool TDeviceStream<Direction>::QueueNext() {
  if (!deviceHandle_) {
    return false;  // a handler stopped the stream from inside
  }
  const int32_t slot = nextBuffer_;
  WAVEHDR* header = headers_[slot];
  // Drops the marks left from the buffer's last round while keeping it prepared.
  header->Flags = WHDR_PREPARED;
  WaveResult result = Direction::Queue(*deviceHandle_, header);
  if (result != waveerr::NoError) {
    errorText_ = Direction::ErrorText(result);
    // nextBuffer_ still names the refused slot here. Buffers already on the device are left to
    // come back, and the last one closes the stream.
    Self().BufferRefused();
    StopWhenDrained();
    return false;
  }
  // Wraps around the ring: with 4 buffers, slot 3 is followed by slot 0.
  nextBuffer_ = (slot + 1) % numBuffers_;
  Self().BufferQueued(slot);
  return true;
}

template <typename Direction>
void TDeviceStream<Direction>::HandleBuffer(bool lost) {
  // Ignores a notification that arrives after the close or for a buffer the stream does not
  // expect.
  if (!deviceOpen_ || !Self().ExpectsBuffer()) {
    return;
  }
  if (lost) {
    // What a device that went away gives back was neither played nor recorded: the stream
    // ends here, and its owner finds it stopped with the device's text.
    errorText_ = Direction::ErrorText(waveerr::DeviceLost);
    StopImmediately();
    return;
  }
  // Counted before TakeBack, since playback works out its pending buffers from it: 4 filled, 1
  // done and 0 unwritten leave 3.
  ++doneCount_;
  Self().TakeBack();
  // Either nothing is pending or a handler stopped the stream inside TakeBack; in the second case
  // CloseDevice finds no device and makes no device calls.
  if (!streaming_) {
    feeding_ = false;
    CloseDevice();
  }
}

template <typename Direction>
void TDeviceStream<Direction>::CloseDevice() {
  streaming_ = false;
  // A stream that has closed reads not paused; with Streaming false no device call is due.
  paused_ = false;
  if (deviceHandle_) {
    for (int i = 0; i < numBuffers_; ++i) {
      deviceHandle_->Unprepare(headers_[i]);
    }
    Direction::Close(*deviceHandle_);
    deviceHandle_.reset();
  }
  deviceOpen_ = false;
  DestroyNotifyWindow();
  // No device holds the buffers now: nothing stays allocated between runs.
  ReleaseBuffers();
}

template <typename Direction>
void TDeviceStream<Direction>::DestroyNotifyWindow() {
  // Possibly from inside the window's own handler; the loop keeps the handler alive.
  notifyWindow_.reset();
}

template <typename Direction>
void TDeviceStream<Direction>::StopImmediately() {
  if (!deviceOpen_) {
    return;
  }
  streaming_ = false;
  feeding_ = false;
  // Makes the device give up its buffers before CloseDevice unprepares them, as a queued header
  // cannot be unprepared.
  deviceHandle_->Reset();
  CloseDevice();
}

template <typename Direction>
void TDeviceStream<Direction>::StopWhenDrained() {
  if (deviceOpen_) {
    feeding_ = false;
  }
}

template <typename Direction>
double TDeviceStream<Direction>::PositionSeconds() {
  // The rate check also keeps the division below from dividing by zero.
  if (!streaming_ || !deviceHandle_ || FrameRate() <= 0) {
    return 0.0;
  }
  uint64_t samples = 0;
  if (deviceHandle_->GetPosition(samples) != waveerr::NoError) {
    return 0.0;
  }
  // A position of 11025 at 22050 Hz gives 0.5 seconds.
  return static_cast<double>(samples) / FrameRate();
}

// The member bodies exist only in this source file, and the headers declare these instantiations
// extern, so a further direction needs its own two lines here.
template class TCallBackWin<PlaybackDirection>;
template class TCallBackWin<CaptureDirection>;
template class TDeviceStream<PlaybackDirection>;
template class TDeviceStream<CaptureDirection>;

}  // namespace audio
