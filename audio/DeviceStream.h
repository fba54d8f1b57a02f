#pragma once

#include <cstdint>
#include <memory>

#include "audio/StreamBase.h"
#include "platform/components/Classes.h"
#include "platform/services/EventLoop.h"
#include "platform/services/WaveDevice.h"

namespace audio {

// A stream direction (PlaybackDirection, CaptureDirection) tells the shared code below which
// stream and device it is about, and holds what differs between the two: the device calls
// Open, Queue and Close, ErrorText, the three notification numbers and the text for a second
// start.

// Brings a device's notifications to its stream on the GUI thread: a target of the main event
// loop that finds the stream through StreamRef, the owner's variable holding it. Made at each
// start and destroyed at each close, also from inside its own handler.
template <typename Direction>
class TCallBackWin : public platform::TObject {
 public:
  using Stream = typename Direction::Stream;

  explicit TCallBackWin(Stream*& streamRef);
  ~TCallBackWin() override;

  Stream*& StreamRef() const { return streamRef_; }
  platform::WaveNotify Notify() const { return {&loop_, target_}; }

 private:
  void Dispatch(const platform::Message& message);

  Stream*& streamRef_;
  platform::EventLoop& loop_;
  platform::TargetId target_;
};

// What both directions do with their device: open and prepare it, queue the buffer at
// NextBuffer, take a returned buffer, stop, close, and tell the position. The stream class
// of the direction adds, for this code to call:
//   bool BeginStreaming();            the rest of Start once the device is open
//   bool ExpectsBuffer() const;       whether a returned buffer is owed to the stream now
//   void TakeBack();                  counts a returned buffer as pending no more, sets
//                                     Streaming, and hands the buffer on to the user
//   void BufferQueued(int32_t slot);  the device took the buffer of `slot`
//   void BufferRefused();             the device refused the buffer at NextBuffer
template <typename Direction>
class TDeviceStream : public TAudioIO {
 public:
  using Stream = typename Direction::Stream;
  using Device = typename Direction::Device;

  explicit TDeviceStream(platform::TComponent* owner);
  ~TDeviceStream() override;  // stops a stream that still runs

  // Opens the device and starts the stream. `streamRef` is the owner's variable holding
  // this stream.
  bool Start(Stream*& streamRef);
  void StopImmediately() override;  // closes at once; what the device gives back is dropped
  // Exchanges no more buffers with the user; the device gives back what it holds, and the
  // stream closes at the last one.
  void StopWhenDrained() override;
  // Seconds played or recorded, by the device's position; 0 when not streaming or unknown.
  double PositionSeconds();

  TCallBackWin<Direction>* NotifyWindow() const { return notifyWindow_.get(); }

 protected:
  virtual bool OpenDevice(Stream*& streamRef);
  virtual void CloseDevice();
  bool QueueNext();

  std::unique_ptr<Device> deviceHandle_;

 private:
  friend class TCallBackWin<Direction>;
  // `lost`: the device went away and gave the buffer back unplayed or unrecorded.
  void HandleBuffer(bool lost);
  void DestroyNotifyWindow();
  Stream& Self() { return static_cast<Stream&>(*this); }

  std::unique_ptr<TCallBackWin<Direction>> notifyWindow_;
};

}  // namespace audio
