#include "platform/backend/win32/Win32WaveCore.h"

#include <algorithm>
#include <utility>

#include "platform/backend/win32/Win32WaveErrors.h"

namespace platform::win32 {

namespace {

// A chunk holds about this much sound: a Reset drops at most the few winmm holds, and the
// ring of chunks keeps winmm busy for ChunkCount of them.
constexpr uint32_t ChunksPerSecond = 20;

// Whole frames, and at least one, so a chunk is never empty. At 44100 Hz with 4-byte frames this
// is 44100 / 20 = 2205 frames, or 8820 bytes.
uint32_t ChunkBytesFor(const WAVEFORMATEX& format) {
  uint32_t frames = std::max<uint32_t>(1, format.SamplesPerSec / ChunksPerSecond);
  return frames * std::max<uint32_t>(1, format.BlockAlign);
}

::WAVEFORMATEX NativeFormat(const WAVEFORMATEX& format) {
  ::WAVEFORMATEX native{};
  native.wFormatTag = format.FormatTag;
  native.nChannels = format.Channels;
  native.nSamplesPerSec = format.SamplesPerSec;
  native.nAvgBytesPerSec = format.AvgBytesPerSec;
  native.nBlockAlign = format.BlockAlign;
  native.wBitsPerSample = format.BitsPerSample;
  native.cbSize = 0;
  return native;
}

}  // namespace

WaveCore::WaveCore(bool capture, const WAVEFORMATEX& format, WaveNotify notify,
                   std::shared_ptr<WaveErrorDetails> details)
    : WaveDetailsHolder{std::move(details)},
      WaveDeviceCore(capture, format, notify, mutex_, *heldDetails),
      chunkBytes_(ChunkBytesFor(format)),
      calls_(capture ? CaptureCalls : PlaybackCalls),
      nativeRunning_(!capture) {}

WaveResult WaveCore::Open(WaveThread& thread, int32_t deviceId, std::string& detail) {
  if (deviceId < WAVE_MAPPER) {
    detail = MmResultText(capture_, MMSYSERR_BADDEVICEID);
    return waveerr::BadDeviceId;
  }
  thread_ = &thread;
  deviceId_ = deviceId == WAVE_MAPPER ? sys::WAVE_MAPPER : static_cast<UINT>(deviceId);
  chunks_.resize(ChunkCount);
  for (WaveChunk& chunk : chunks_) {
    chunk.data.resize(chunkBytes_);
  }
  {
    std::lock_guard lock(mutex_);
    phase_ = Phase::Opening;
  }
  thread.Add(shared_from_this());
  thread.Wake();
  std::unique_lock lock(mutex_.mutex);
  if (!opened_.wait_for(lock, OpenTimeout, [this] { return phase_ != Phase::Opening; })) {
    // The device thread closes it should winmm open it after all.
    Forget();
    detail = "The sound system did not answer in time.";
    return waveerr::NoDevice;
  }
  if (phase_ == Phase::Failed) {
    detail = MmResultText(capture_, openResult_);
    return FromMmResult(openResult_);
  }
  return waveerr::NoError;
}

void WaveCore::Abandon() {
  std::lock_guard lock(mutex_);
  // The caller's headers are its own again, untouched.
  Forget();
  if (thread_ != nullptr) {
    thread_->Wake();
  }
}

MMRESULT WaveCore::NativePosition(uint64_t& bytes) {
  MMTIME time{};
  time.wType = TIME_BYTES;
  MMRESULT r = calls_.position(handle_, time);
  bytes = r == MMSYSERR_NOERROR ? BytesOf(time) : 0;
  return r;
}

uint64_t WaveCore::BytesOf(const MMTIME& time) const {
  switch (time.wType) {
    case TIME_BYTES:
      return time.u.cb;
    case TIME_SAMPLES:
      return static_cast<uint64_t>(time.u.sample) * format_.BlockAlign;
    case TIME_MS:
      // The product is 64-bit, and the result is cut to a whole frame: 15 ms at 176400 bytes a
      // second is 2646 bytes, which becomes 2644 with 4-byte frames.
      return static_cast<uint64_t>(time.u.ms) * format_.AvgBytesPerSec / 1000 / format_.BlockAlign *
             format_.BlockAlign;
    default:
      return 0;
  }
}

void WaveCore::LoseStuck() {
  std::lock_guard lock(mutex_);
  if (phase_ == Phase::Open) {
    Lose("The sound system stopped answering.");
  }
}

bool WaveCore::Service() {
  bool again = true;
  bool open = true;
  while (open && again) {
    open = Round(again);
  }
  return open;
}

bool WaveCore::Round(bool& again) {
  again = false;
  std::unique_lock lock(mutex_.mutex);
  if (phase_ == Phase::Opening) {
    lock.unlock();
    ::WAVEFORMATEX format = NativeFormat(format_);
    MMRESULT opened = calls_.open(handle_, deviceId_, format, thread_->Event());
    lock.lock();
    openResult_ = opened;
    phase_ = opened == MMSYSERR_NOERROR ? Phase::Open : Phase::Failed;
    opened_.notify_all();
  }
  if (phase_ != Phase::Open) {
    return false;
  }
  if (closed_) {
    lock.unlock();
    CloseNative();
    lock.lock();
    phase_ = Phase::Closed;
    return false;
  }
  if (lost_) {
    // winmm's device waits for the close.
    return true;
  }

  const uint32_t epoch = epoch_;
  const bool reset = resetEpoch_ != epoch;
  const bool run = WantRunning();
  const uint64_t first = sent_;
  const uint64_t end = std::max(sent_, SendLimit());
  for (uint64_t n = first; n < end; ++n) {
    Chunk(n).epoch = epoch;
  }
  sent_ = end;
  bool wasRunning = nativeRunning_;
  lock.unlock();

  MMRESULT failed = MMSYSERR_NOERROR;
  if (reset) {
    ResetNative();
    // Recording stops at a reset; playback keeps its pause, set again below.
    wasRunning = capture_ ? false : !run;
  }
  // A pause comes before the chunks, so that none of them sounds first; a start or restart
  // after them. Recording has no stop of its own: a reset stops it.
  bool running = wasRunning;
  if (!run && wasRunning && !capture_) {
    failed = NativeRun(false);
    running = failed != MMSYSERR_NOERROR;
  }
  if (failed == MMSYSERR_NOERROR) {
    failed = QueueNative(first, end);
  }
  if (failed == MMSYSERR_NOERROR && run && !wasRunning) {
    failed = NativeRun(true);
    running = failed == MMSYSERR_NOERROR;
  }
  uint64_t position = 0;
  bool positioned = NativePosition(position) == MMSYSERR_NOERROR;

  lock.lock();
  if (reset) {
    resetEpoch_ = epoch;
  }
  nativeRunning_ = running;
  bool moved = false;
  if (positioned && positionBase_ + position > nativeBytes_) {
    nativeBytes_ = positionBase_ + position;
    moved = true;
  }
  if (failed != MMSYSERR_NOERROR) {
    Lose(MmResultText(capture_, failed));
    return true;
  }
  moved = TakeBack() || moved;
  if (!lost_ && !closed_) {
    AfterBack();
  }
  again = std::exchange(again_, false);
  // winmm moves sound only while it runs and holds chunks; the watch runs from the first
  // chunk (or step of the position) after that.
  bool waiting = nativeRunning_ && back_ < sent_;
  if (!waiting) {
    Idle();
  } else if (moved) {
    Alive();
  } else {
    CheckHang(capture_ ? "The sound device stopped recording."
                       : "The sound device stopped playing.");
  }
  return true;
}

bool WaveCore::TakeBack() {
  bool any = false;
  // Stops at the first unfinished chunk even if a later one is done, which keeps [back_, sent_)
  // one unbroken range.
  while (back_ < sent_ && (Chunk(back_).native.dwFlags & sys::WHDR_DONE) != 0) {
    WaveChunk& chunk = Chunk(back_);
    ++back_;
    any = true;
    OnBack(chunk, chunk.epoch == epoch_ && !lost_);
  }
  return any;
}

MMRESULT WaveCore::QueueNative(uint64_t first, uint64_t end) {
  // A header is prepared for its length, so each chunk is prepared afresh. Every chunk of the
  // batch is cleared first: one left out by a failure must not read as given back.
  for (uint64_t n = first; n < end; ++n) {
    WaveChunk& chunk = Chunk(n);
    if (chunk.prepared) {
      calls_.unprepare(handle_, chunk.native);
      chunk.prepared = false;
    }
    chunk.native = ::WAVEHDR{};
    chunk.native.lpData = reinterpret_cast<LPSTR>(chunk.data.data());
    chunk.native.dwBufferLength = capture_ ? chunkBytes_ : chunk.length;
  }
  for (uint64_t n = first; n < end; ++n) {
    WaveChunk& chunk = Chunk(n);
    if (MMRESULT r = calls_.prepare(handle_, chunk.native)) {
      return r;
    }
    chunk.prepared = true;
    if (MMRESULT r = calls_.queue(handle_, chunk.native)) {
      return r;
    }
  }
  return MMSYSERR_NOERROR;
}

void WaveCore::ResetNative() {
  uint64_t before = 0;
  uint64_t after = 0;
  bool known = NativePosition(before) == MMSYSERR_NOERROR;
  calls_.reset(handle_);
  if (known && NativePosition(after) == MMSYSERR_NOERROR && after <= before) {
    // Only the device thread changes positionBase_.
    positionBase_ += before - after;
  }
}

void WaveCore::CloseNative() {
  calls_.reset(handle_);
  for (WaveChunk& chunk : chunks_) {
    if (chunk.prepared) {
      calls_.unprepare(handle_, chunk.native);
      chunk.prepared = false;
    }
  }
  calls_.close(handle_);
}

}  // namespace platform::win32
