#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32WaveCalls.h"
#include "platform/backend/win32/Win32WaveThread.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"
#include "platform/services/WaveHeaderQueue.h"

namespace platform::win32 {

// One of the device's own buffers that winmm plays from or records into. The caller's
// buffers never go to winmm: Reset, a close or a lost device gives them back at once, while
// winmm lets go of its own buffers on the device thread in its own time.
struct WaveChunk {
  ::WAVEHDR native{};
  std::vector<uint8_t> data;  // made at open: nothing is allocated while sound runs
  uint32_t length = 0;        // bytes to play, or recorded
  uint32_t taken = 0;         // capture: bytes of it already moved into the caller's buffers
  uint32_t epoch = 0;         // the device's epoch when it went to winmm
  bool prepared = false;
};

// What a playback and a capture device on winmm share: the ring of chunks, the queue of the
// caller's headers, the device's state, the open handshake with the device thread, and the
// watch that takes a device for lost when winmm refuses a buffer or stops moving sound.
//
// The ring holds ChunkCount chunks used in turn. Counters that only grow mark its parts
// (see the subclasses); a counter modulo ChunkCount is a chunk's index.
//
// Threads: the public calls run on the GUI thread, Service on the device thread; both take
// mutex_. winmm is called only on the device thread and never under mutex_, so a GUI call
// never waits for winmm. While a chunk is with winmm, nothing but winmm touches it.
class WaveCore : public std::enable_shared_from_this<WaveCore> {
 public:
  static constexpr std::chrono::milliseconds OpenTimeout{2000};
  static constexpr size_t ChunkCount = 8;

  WaveCore(const WaveCore&) = delete;
  WaveCore& operator=(const WaveCore&) = delete;
  virtual ~WaveCore() = default;

  // GUI thread. Has the device thread open winmm's device; waits OpenTimeout at most.
  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail);
  // GUI thread: the device object is gone. Nothing more is posted and no header is touched;
  // winmm's device is closed on the device thread.
  void Abandon();

  // Device thread: one round of work. False once winmm's device is closed (or never opened).
  bool Service();
  // Any thread: the device thread is stuck in winmm; an open device is lost.
  void LoseStuck();

  WaveResult Prepare(WAVEHDR* header);
  WaveResult Unprepare(WAVEHDR* header);
  WaveResult Close();

 protected:
  WaveCore(bool capture, const WAVEFORMATEX& format, WaveNotify notify,
           std::shared_ptr<WaveErrorDetails> details, std::chrono::milliseconds hangLimit);

  // Under mutex_, on the device thread. The chunks up to this one may go to winmm.
  virtual uint64_t SendLimit() const = 0;
  // Chunk `chunk` came back from winmm; `current`: it holds the sound of this epoch.
  virtual void OnBack(WaveChunk& chunk, bool current) = 0;
  // After the chunks that came back were taken: what the subclass does with the ring.
  virtual void AfterBack() = 0;
  // Whether winmm's device should run.
  virtual bool WantRunning() const = 0;
  // The device is lost: what the subclass does before the queued headers go back.
  virtual void OnLost() {}

  WaveChunk& Chunk(uint64_t n) { return chunks_[n % ChunkCount]; }
  void GiveBack(WAVEHDR* header) { GiveBackHeader(header, capture_, lost_, Notify()); }
  void GiveBackAll();
  // Under mutex_: InvalidHandle once closed, DeviceLost once lost.
  WaveResult Usable() const;
  WaveResult CheckQueueable(const WAVEHDR* header) const {
    return platform::CheckQueueable(header, Usable());
  }
  // Under mutex_: winmm is to drop what it holds; the chunks it gives back from before are
  // not the sound's.
  void NewEpoch() { ++epoch_; }
  void Wake() { thread_->Wake(); }
  WaveNotify Notify() const { return abandoned_ ? WaveNotify{} : notify_; }

  const bool capture_;
  const WAVEFORMATEX format_;
  const uint32_t chunkBytes_;
  std::mutex mutex_;
  WaveHeaderQueue queue_;
  uint32_t epoch_ = 0;
  uint64_t nativeBytes_ = 0;  // winmm's position, with what it played (recorded) before resets
  uint64_t sent_ = 0;         // chunks handed to winmm since open
  uint64_t back_ = 0;         // chunks winmm has given back since open
  bool closed_ = false;
  bool lost_ = false;
  bool abandoned_ = false;

 private:
  enum class Phase { Idle, Opening, Open, Failed, Closed };

  // Device thread, without mutex_: bytes played (recorded) since the open or winmm's last reset.
  MMRESULT NativePosition(uint64_t& bytes);
  // Position from winmm's time record, in bytes.
  uint64_t BytesOf(const MMTIME& time) const;
  // Playback: restart (true) or pause (false); capture: start.
  MMRESULT NativeRun(bool run) { return run ? calls_.run(handle_) : calls_.pause(handle_); }

  // Under mutex_: marks the device lost, with `detail`.
  void Lose(const std::string& detail);
  // Without mutex_: has winmm give every chunk back and closes its device.
  void CloseNative();
  // Without mutex_: hands chunks [first, end) to winmm; the first failure, if any.
  MMRESULT QueueNative(uint64_t first, uint64_t end);
  // Without mutex_: winmm drops what it holds; its position is carried over.
  void ResetNative();
  // Under mutex_: takes the chunks winmm has given back, oldest first; true when any came.
  bool TakeBack();

  const WaveCalls& calls_;
  HWAVE handle_ = nullptr;  // the device thread's
  const WaveNotify notify_;
  const std::shared_ptr<WaveErrorDetails> details_;
  const std::chrono::milliseconds hangLimit_;
  WaveThread* thread_ = nullptr;
  std::vector<WaveChunk> chunks_;
  std::condition_variable opened_;
  Phase phase_ = Phase::Idle;
  UINT deviceId_ = 0;
  MMRESULT openResult_ = MMSYSERR_NOERROR;
  uint32_t resetEpoch_ = 0;    // the epoch of winmm's last reset
  bool nativeRunning_ = true;  // winmm's own state, as the device thread last set it
  uint64_t positionBase_ = 0;  // what winmm played (recorded) before its last reset
  std::chrono::steady_clock::time_point movedAt_{};
};

// The core under a device's front (WaveDeviceFront): the device's state is shared with the
// device thread, which closes winmm's device in its own time, possibly after the device object
// is gone.
template <class Core>
class SharedWaveCore {
 protected:
  template <class... Args>
  explicit SharedWaveCore(Args&&... args)
      : core_(std::make_shared<Core>(std::forward<Args>(args)...)) {}
  ~SharedWaveCore() { core_->Abandon(); }
  SharedWaveCore(const SharedWaveCore&) = delete;
  SharedWaveCore& operator=(const SharedWaveCore&) = delete;

  WaveResult DoPrepare(WAVEHDR* header) { return core_->Prepare(header); }
  WaveResult DoUnprepare(WAVEHDR* header) { return core_->Unprepare(header); }
  WaveResult DoClose() { return core_->Close(); }

  const std::shared_ptr<Core> core_;
};

}  // namespace platform::win32
