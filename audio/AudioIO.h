#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/components/Classes.h"
#include "platform/services/EventLoop.h"
#include "platform/services/GlobalMemory.h"
#include "platform/services/WaveDevice.h"

namespace audio {

// The buffer callback of both streams. Buffer is one of the stream's data buffers, valid for
// the call only; Size is BufferSize on entry. Playback: write the sound, leave in Size the
// bytes written (0 to BufferSize) and return true, or return false when there is nothing to
// play now. Capture: read the sound (Size stays BufferSize whatever the handler does) and
// return true to give the buffer back to the device. Runs on the GUI thread, inside the
// stream's handling of a device notification (and, for playback, inside Start).
using TBufferEvent = std::function<bool(void* Buffer, int32_t& Size)>;

// The device's text for a result code (at most 255 bytes).
std::string OutputErrorText(platform::WaveResult code);
std::string InputErrorText(platform::WaveResult code);

// What both stream directions share: format, buffers and headers, state, counters, the last
// error. Stream operations raise no exceptions: a failing one returns false and leaves its
// message in ErrorText(). Everything runs on the GUI thread.
class TAudioIO : public platform::TComponent {
 public:
  // Declared defaults: the values a stored description leaves out.
  static constexpr int32_t DefaultBufferSize = 8192;
  static constexpr int32_t DefaultNumBuffers = 4;
  static constexpr int32_t DefaultFrameRate = 22055;
  static constexpr bool DefaultStereo = false;
  static constexpr uint16_t DefaultQuantization = 16;
  static constexpr int32_t DefaultWaveDevice = -1;
  static constexpr int32_t MaxBuffers = 4;

  explicit TAudioIO(platform::TComponent* owner);
  ~TAudioIO() override;

  virtual void StopImmediately();
  virtual void StopWhenDrained();

  // Published properties. BufferSize, NumBuffers, Stereo and Quantization keep their values
  // while a device is open (a write then is ignored): a running device owns the buffers.
  // FrameRate is taken: it changes only what PositionSeconds reports until the next start.
  int32_t BufferSize() const { return bufferSize_; }
  void SetBufferSize(int32_t value);  // below 512 becomes 512; reallocates the buffers
  int32_t NumBuffers() const { return numBuffers_; }
  void SetNumBuffers(int32_t value);  // clamped to 2..4
  int32_t FrameRate() const { return static_cast<int32_t>(waveFormat_.SamplesPerSec); }
  void SetFrameRate(int32_t value);
  bool Stereo() const { return waveFormat_.Channels == 2; }
  void SetStereo(bool value);
  uint16_t Quantization() const { return waveFormat_.BitsPerSample; }
  void SetQuantization(uint16_t value);  // below 8 becomes 8, above 8 becomes 16
  int32_t WaveDevice() const { return waveDevice_; }
  void SetWaveDevice(int32_t value) { waveDevice_ = value; }  // -1: the default device
  platform::TNotifyEvent OnStart;  // the device reports it has opened (sender: the notifier)
  platform::TNotifyEvent OnStop;   // the device reports it has closed

  // Read-only state.
  const std::string& ErrorText() const { return errorText_; }
  bool Streaming() const { return streaming_; }
  bool DeviceOpen() const { return deviceOpen_; }
  int32_t FillCount() const { return fillCount_; }
  int32_t PendingCount() const { return pendingCount_; }
  int32_t DoneCount() const { return doneCount_; }
  const platform::WAVEFORMATEX& WaveFormat() const { return waveFormat_; }

 protected:
  void UpdateFormat();
  bool InitHeaders();
  bool AllocHeaders();
  void FreeHeaders();
  bool AllocBuffers();
  bool FreeBuffers();  // true when at least one buffer was freed
  // Before a start: headers exist and each of the NumBuffers slots has a buffer of at least
  // BufferSize bytes.
  bool EnsureBuffers();

  int32_t bufferSize_ = DefaultBufferSize;
  int32_t requestedBufferSize_ = DefaultBufferSize;
  int32_t numBuffers_ = DefaultNumBuffers;
  bool paused_ = false;
  platform::WAVEFORMATEX waveFormat_;
  int32_t waveDevice_ = DefaultWaveDevice;
  std::array<platform::MemoryHandle, MaxBuffers> headerHandles_{};
  std::array<platform::WAVEHDR*, MaxBuffers> headers_{};
  std::array<uint8_t*, MaxBuffers> buffers_{};
  std::array<platform::MemoryHandle, MaxBuffers> bufferHandles_{};
  std::array<int32_t, MaxBuffers> bufferCapacity_{};  // bytes each buffer was allocated with
  int32_t nextBuffer_ = 0;
  bool feeding_ = false;
  std::string errorText_;
  bool streaming_ = false;
  bool deviceOpen_ = false;
  int32_t fillCount_ = 0;
  int32_t pendingCount_ = 0;
  int32_t doneCount_ = 0;

 private:
  bool AllocBuffer(int slot);
};

class TAudioOut;
class TAudioIn;

// Brings a playback device's notifications to its stream on the GUI thread: a target of the
// main event loop that finds the stream through StreamRef, the owner's variable holding it.
// Made at each start and destroyed at each close, also from inside its own handler.
class TCallBackWinOut : public platform::TObject {
 public:
  explicit TCallBackWinOut(TAudioOut*& streamRef);
  ~TCallBackWinOut() override;

  TAudioOut*& StreamRef() const { return streamRef_; }
  platform::WaveNotify Notify() const { return {&loop_, target_}; }

 private:
  void Dispatch(const platform::Message& message);

  TAudioOut*& streamRef_;
  platform::EventLoop& loop_;
  platform::TargetId target_;
};

// Plays sound supplied buffer by buffer through OnFillBuffer, keeping up to NumBuffers
// buffers on the device, and closes the device by itself once the callback declines and
// every queued buffer has been played.
class TAudioOut : public TAudioIO {
 public:
  static constexpr bool DefaultPaused = false;

  explicit TAudioOut(platform::TComponent* owner);
  ~TAudioOut() override;  // stops a stream that still runs

  // Opens the device, primes it through OnFillBuffer and starts it (paused, if Paused is
  // set). `streamRef` is the owner's variable holding this stream.
  bool Start(TAudioOut*& streamRef);
  void StopImmediately() override;  // halts at once and closes the device
  void StopWhenDrained() override;  // plays out what is queued, then closes
  // Seconds played, by the device's position; 0 when not streaming or unknown.
  double PositionSeconds();

  bool Paused() const { return paused_; }
  void SetPaused(bool value);
  TBufferEvent OnFillBuffer;

  TCallBackWinOut* NotifyWindow() const { return notifyWindow_.get(); }

 protected:
  virtual bool FillBuffer(int32_t index, int32_t size);
  virtual void CloseDevice();
  virtual bool OpenDevice(TAudioOut*& streamRef);
  bool QueueNext();
  bool BeginStreaming();

 private:
  friend class TCallBackWinOut;
  // `lost`: the device went away and gave the buffer back unplayed.
  void HandleDone(bool lost);
  void DestroyNotifyWindow();
  void UpdatePending() { pendingCount_ = fillCount_ - doneCount_ - unwritten_; }

  std::unique_ptr<TCallBackWinOut> notifyWindow_;
  std::unique_ptr<platform::WaveOutDevice> deviceHandle_;
  int32_t primed_ = 0;     // buffers filled inside Start
  int32_t unwritten_ = 0;  // filled buffers that never reached the device
};

// The capture counterpart of TCallBackWinOut.
class TCallBackWinIn : public platform::TObject {
 public:
  explicit TCallBackWinIn(TAudioIn*& streamRef);
  ~TCallBackWinIn() override;

  TAudioIn*& StreamRef() const { return streamRef_; }
  platform::WaveNotify Notify() const { return {&loop_, target_}; }

 private:
  void Dispatch(const platform::Message& message);

  TAudioIn*& streamRef_;
  platform::EventLoop& loop_;
  platform::TargetId target_;
};

// Records sound: keeps NumBuffers empty buffers queued on the device, hands each filled one
// to OnBufferFilled and queues it again when the handler takes it.
class TAudioIn : public TAudioIO {
 public:
  explicit TAudioIn(platform::TComponent* owner);
  ~TAudioIn() override;  // stops a stream that still runs

  // Opens the device, starts recording and queues all NumBuffers buffers.
  bool Start(TAudioIn*& streamRef);
  void StopImmediately() override;  // closes at once; buffers on the device are dropped
  void StopWhenDrained() override;  // takes the queued buffers back undelivered, then closes
  // Seconds recorded, by the device's position; 0 when not streaming or unknown.
  double PositionSeconds();

  TBufferEvent OnBufferFilled;

  TCallBackWinIn* NotifyWindow() const { return notifyWindow_.get(); }

 protected:
  virtual bool DeliverBuffer(uint8_t* buffer, int32_t size);
  virtual void CloseDevice();
  virtual bool OpenDevice(TAudioIn*& streamRef);
  bool QueueNext();
  bool BeginStreaming();

 private:
  friend class TCallBackWinIn;
  // `lost`: the device went away and gave the buffer back unrecorded.
  void HandleData(bool lost);
  void DestroyNotifyWindow();

  std::unique_ptr<TCallBackWinIn> notifyWindow_;
  std::unique_ptr<platform::WaveInDevice> deviceHandle_;
  // The slots on the device, oldest first: the device gives them back in this order.
  std::array<int32_t, MaxBuffers> queued_{};
  int32_t queuedHead_ = 0;
  int32_t queuedCount_ = 0;
};

}  // namespace audio
