#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/components/Classes.h"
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
// error. The buffers and headers exist only while a device is open: a start allocates them
// (a failure is a failed start, with the allocation's text) and the close frees them. Stream
// operations raise no exceptions: a failing one returns false and leaves its message in
// ErrorText(). Everything runs on the GUI thread.
class TAudioIO : public platform::TComponent {
 public:
  // The settings of a new stream.
  static constexpr int32_t DefaultBufferSize = 8192;
  static constexpr int32_t DefaultNumBuffers = 4;
  // The rate a new stream starts with. Unlike the other settings it is not also the value a
  // stored description may leave out (that one is 22055), so layouts always set the rate.
  static constexpr int32_t InitialFrameRate = 22050;
  static constexpr bool DefaultStereo = false;
  static constexpr uint16_t DefaultQuantization = 16;
  static constexpr int32_t DefaultWaveDevice = -1;
  static constexpr bool DefaultPaused = false;  // playback only; the field is shared
  static constexpr int32_t MaxBuffers = 4;

  explicit TAudioIO(platform::TComponent* owner);
  ~TAudioIO() override;

  virtual void StopImmediately();
  virtual void StopWhenDrained();

  // Published properties. BufferSize, NumBuffers, Stereo and Quantization keep their values
  // while a device is open (a write then is ignored): a running device owns the buffers.
  // FrameRate is taken: it changes only what PositionSeconds reports until the next start.
  int32_t BufferSize() const { return bufferSize_; }
  void SetBufferSize(int32_t value);  // below 512 becomes 512; the next start's buffers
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
  bool FreeBuffers();  // true when at least one buffer was freed
  // Before a start: headers exist and each of the NumBuffers slots has a buffer of at least
  // BufferSize bytes. On failure both pools are empty and ErrorText says which step failed.
  bool EnsureBuffers();
  // Once the device is closed: frees the headers and the buffers, or, while a buffer handler
  // runs, when the outermost one returns.
  void ReleaseBuffers();

  // Held around a call of the user's buffer handler: a handler that stops the stream keeps
  // its buffer, and the stream its header, until the call is over.
  class HandlerCall {
   public:
    explicit HandlerCall(TAudioIO& io) : io_(io) { ++io_.handlersRunning_; }
    ~HandlerCall();
    HandlerCall(const HandlerCall&) = delete;
    HandlerCall& operator=(const HandlerCall&) = delete;

   private:
    TAudioIO& io_;
  };

  int32_t bufferSize_ = DefaultBufferSize;
  int32_t requestedBufferSize_ = DefaultBufferSize;
  int32_t numBuffers_ = DefaultNumBuffers;
  bool paused_ = DefaultPaused;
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

  int32_t handlersRunning_ = 0;
};

}  // namespace audio
