#pragma once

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
#include "platform/services/WaveDeviceCore.h"
#include "platform/services/WaveDeviceFront.h"
#include "platform/services/WaveErrorDetails.h"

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

// The error details, held for as long as the device's state: that may outlive the wave system
// on a device thread left stuck in winmm. A base of its own, so that it is there before the
// wave-device core, which keeps a reference.
struct WaveDetailsHolder {
  std::shared_ptr<WaveErrorDetails> heldDetails;
};

// What a playback and a capture device on winmm add to the wave-device core: the ring of
// chunks that winmm plays from or records into, the open handshake with the device thread,
// and the rounds on that thread that hand chunks to winmm, take them back and watch for a
// device that refuses a buffer or stops moving sound.
//
// The ring holds ChunkCount chunks used in turn. Counters that only grow mark its parts
// (see the subclasses); a counter modulo ChunkCount is a chunk's index.
//
// Threads: the public calls run on the GUI thread, Service on the device thread; both take
// mutex_. winmm is called only on the device thread and never under mutex_, so a GUI call
// never waits for winmm. While a chunk is with winmm, nothing but winmm touches it.
class WaveCore : private WaveDetailsHolder,
                 public WaveDeviceCore,
                 public std::enable_shared_from_this<WaveCore> {
 public:
  static constexpr std::chrono::milliseconds OpenTimeout{2000};
  static constexpr size_t ChunkCount = 8;

  // GUI thread. Has the device thread open winmm's device; waits OpenTimeout at most.
  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail);
  // GUI thread: the device object is gone. Nothing more is posted and no header is touched;
  // winmm's device is closed on the device thread.
  void Abandon();

  // Device thread: one round of work. False once winmm's device is closed (or never opened).
  bool Service();
  // Any thread: the device thread is stuck in winmm; an open device is lost.
  void LoseStuck();

 protected:
  WaveCore(bool capture, const WAVEFORMATEX& format, WaveNotify notify,
           std::shared_ptr<WaveErrorDetails> details);

  // Under mutex_, on the device thread. The chunks up to this one may go to winmm.
  virtual uint64_t SendLimit() const = 0;
  // Chunk `chunk` came back from winmm; `current`: it holds the sound of this epoch.
  virtual void OnBack(WaveChunk& chunk, bool current) = 0;
  // After the chunks that came back were taken: what the subclass does with the ring.
  virtual void AfterBack() = 0;
  // Whether winmm's device should run.
  virtual bool WantRunning() const = 0;

  // The device thread follows every change of the queue, of the run and of a reset, and the
  // close.
  void AfterChange() override { Wake(); }
  void Release() override { Wake(); }

  WaveChunk& Chunk(uint64_t n) { return chunks_[n % ChunkCount]; }
  // Under mutex_: winmm is to drop what it holds; the chunks it gives back from before are
  // not the sound's.
  void NewEpoch() { ++epoch_; }
  void Wake() { thread_->Wake(); }
  // Under mutex_, in AfterBack: chunks became free for winmm; the round runs once more at once
  // (the device thread does not signal itself: that would cost a wait that ends at once).
  void RoundAgain() { again_ = true; }

  const uint32_t chunkBytes_;
  WaveDeviceMutex mutex_;
  uint32_t epoch_ = 0;
  uint64_t nativeBytes_ = 0;  // winmm's position, with what it played (recorded) before resets
  uint64_t sent_ = 0;         // chunks handed to winmm since open
  uint64_t back_ = 0;         // chunks winmm has given back since open

 private:
  enum class Phase { Idle, Opening, Open, Failed, Closed };

  // Device thread: Service's one round; `again` is set when RoundAgain was asked for.
  bool Round(bool& again);
  // Device thread, without mutex_: bytes played (recorded) since the open or winmm's last reset.
  MMRESULT NativePosition(uint64_t& bytes);
  // Position from winmm's time record, in bytes.
  uint64_t BytesOf(const MMTIME& time) const;
  // Playback: restart (true) or pause (false); capture: start.
  MMRESULT NativeRun(bool run) { return run ? calls_.run(handle_) : calls_.pause(handle_); }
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
  WaveThread* thread_ = nullptr;
  std::vector<WaveChunk> chunks_;
  std::condition_variable opened_;
  Phase phase_ = Phase::Idle;
  UINT deviceId_ = 0;
  MMRESULT openResult_ = MMSYSERR_NOERROR;
  uint32_t resetEpoch_ = 0;    // the epoch of winmm's last reset
  bool nativeRunning_ = true;  // winmm's own state, as the device thread last set it
  uint64_t positionBase_ = 0;  // what winmm played (recorded) before its last reset
  bool again_ = false;         // under mutex_: RoundAgain was asked for in this round
};

// The core under a device's front (WaveDeviceFront): the device's state is shared with the
// device thread, which closes winmm's device in its own time, possibly after the device object
// is gone.
template <class Core>
class SharedWaveCore {
 public:
  // GUI thread: see WaveCore::Open.
  WaveResult Open(WaveThread& thread, int32_t deviceId, std::string& detail) {
    return core_->Open(thread, deviceId, detail);
  }

 protected:
  // `capture` is the core's own direction.
  template <class... Args>
  explicit SharedWaveCore(bool /*capture*/, Args&&... args)
      : core_(std::make_shared<Core>(std::forward<Args>(args)...)) {}
  ~SharedWaveCore() { core_->Abandon(); }
  SharedWaveCore(const SharedWaveCore&) = delete;
  SharedWaveCore& operator=(const SharedWaveCore&) = delete;

  WaveResult DoPrepare(WAVEHDR* header) { return core_->DoPrepare(header); }
  WaveResult DoUnprepare(WAVEHDR* header) { return core_->DoUnprepare(header); }
  WaveResult DoQueue(WAVEHDR* header) { return core_->DoQueue(header); }
  WaveResult DoPause(bool paused) { return core_->DoPause(paused); }
  WaveResult DoStart() { return core_->DoStart(); }
  WaveResult DoReset() { return core_->DoReset(); }
  WaveResult DoClose() { return core_->DoClose(); }
  WaveResult DoGetPosition(uint64_t& samples) { return core_->DoGetPosition(samples); }

 private:
  const std::shared_ptr<Core> core_;
};

// A device on winmm in one direction (Interface: WaveOutDevice or WaveInDevice) on its core.
template <class Interface, class Core>
class WinmmDevice final : public WaveDeviceFront<Interface, SharedWaveCore<Core>> {
 public:
  using WaveDeviceFront<Interface, SharedWaveCore<Core>>::WaveDeviceFront;
  using SharedWaveCore<Core>::Open;
};

}  // namespace platform::win32
