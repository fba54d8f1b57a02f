#include "audio/StreamBase.h"

#include <algorithm>

namespace audio {

using namespace platform;

namespace {

constexpr int32_t MinBufferSize = 512;
constexpr size_t MaxErrorText = 255;  // the device's texts come through a 256-byte buffer

std::string Clip(std::string text) {
  if (text.size() <= MaxErrorText) {
    return text;
  }
  size_t end = MaxErrorText;
  // Never cut a multi-byte character in two.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

// What a failed allocation of a pool's block says: obtaining the block, or making it
// addressable. A playback stream's header text says "recording" as well.
struct BlockTexts {
  const char* AllocFailed;
  const char* LockFailed;
};
constexpr BlockTexts HeaderTexts{"Error allocating wave header memory",
                                 "Could not lock header memory for recording"};
constexpr BlockTexts BufferTexts{"Error allocating wave buffer memory",
                                 "Error Locking wave buffer memory"};

// Allocates and locks one block of a pool. Null on success, else the failed step's text; the
// caller then empties the pool.
template <typename T>
const char* TakeBlock(size_t bytes, bool zeroed, const BlockTexts& texts, MemoryHandle& handle,
                      T*& address) {
  GlobalMemory& memory = Memory();
  handle = memory.Alloc(bytes, zeroed);
  if (handle == 0) {
    return texts.AllocFailed;
  }
  address = static_cast<T*>(memory.Lock(handle));
  if (address == nullptr) {
    return texts.LockFailed;
  }
  return nullptr;
}

// Unlocks and frees one block of a pool, leaving its slot empty; true when there was one.
template <typename T>
bool ReleaseBlock(GlobalMemory& memory, MemoryHandle& handle, T*& address) {
  const bool held = handle != 0;
  if (held) {
    if (address != nullptr) {
      memory.Unlock(handle);
    }
    memory.Free(handle);
    handle = 0;
  }
  address = nullptr;
  return held;
}

}  // namespace

std::string OutputErrorText(WaveResult code) {
  return Clip(Wave().OutErrorText(code));
}

std::string InputErrorText(WaveResult code) {
  return Clip(Wave().InErrorText(code));
}

TAudioIO::TAudioIO(TComponent* owner) : TComponent(owner) {
  waveFormat_.FormatTag = WAVE_FORMAT_PCM;
  waveFormat_.BitsPerSample = DefaultQuantization;
  waveFormat_.Channels = DefaultStereo ? 2 : 1;
  waveFormat_.SamplesPerSec = static_cast<uint32_t>(InitialFrameRate);
  UpdateFormat();
}

TAudioIO::~TAudioIO() {
  FreeBuffers();
  FreeHeaders();
}

void TAudioIO::StopImmediately() {
  streaming_ = false;
  feeding_ = false;
}

void TAudioIO::StopWhenDrained() {
  feeding_ = false;
}

void TAudioIO::SetBufferSize(int32_t value) {
  if (deviceOpen_) {
    return;
  }
  requestedBufferSize_ = std::max(value, MinBufferSize);
  UpdateFormat();
}

void TAudioIO::SetNumBuffers(int32_t value) {
  if (deviceOpen_) {
    return;
  }
  numBuffers_ = std::clamp(value, 2, MaxBuffers);
}

void TAudioIO::SetFrameRate(int32_t value) {
  // Taken also while the device is open: no buffer depends on it, only what PositionSeconds
  // reports; the device keeps the rate it was opened with until the next start.
  waveFormat_.SamplesPerSec = static_cast<uint32_t>(value);
  UpdateFormat();
}

void TAudioIO::SetStereo(bool value) {
  if (deviceOpen_) {
    return;
  }
  waveFormat_.Channels = value ? 2 : 1;
  UpdateFormat();
}

void TAudioIO::SetQuantization(uint16_t value) {
  if (deviceOpen_) {
    return;
  }
  waveFormat_.BitsPerSample = value <= 8 ? 8 : 16;
  UpdateFormat();
}

void TAudioIO::UpdateFormat() {
  waveFormat_.BlockAlign =
      static_cast<uint16_t>(waveFormat_.BitsPerSample / 8 * waveFormat_.Channels);
  waveFormat_.AvgBytesPerSec = waveFormat_.BlockAlign * waveFormat_.SamplesPerSec;
  bufferSize_ = requestedBufferSize_ - requestedBufferSize_ % waveFormat_.BlockAlign;
}

bool TAudioIO::InitHeaders() {
  UpdateFormat();
  for (int i = 0; i < numBuffers_; ++i) {
    WAVEHDR& header = *headers_[i];
    header.Data = buffers_[i];
    header.BufferLength = static_cast<uint32_t>(bufferSize_);
    header.BytesRecorded = 0;
    header.User = 0;
    header.Flags = 0;
    header.Loops = 0;
    header.Next = nullptr;
    header.Reserved = 0;
  }
  return true;
}

bool TAudioIO::AllocHeaders() {
  for (int i = 0; i < MaxBuffers; ++i) {
    if (const char* failure =
            TakeBlock(sizeof(WAVEHDR), true, HeaderTexts, headerHandles_[i], headers_[i])) {
      FreeHeaders();
      errorText_ = failure;
      return false;
    }
  }
  return true;
}

void TAudioIO::FreeHeaders() {
  GlobalMemory& memory = Memory();
  for (int i = 0; i < MaxBuffers; ++i) {
    ReleaseBlock(memory, headerHandles_[i], headers_[i]);
  }
}

bool TAudioIO::AllocBuffer(int slot) {
  if (const char* failure = TakeBlock(static_cast<size_t>(bufferSize_), false, BufferTexts,
                                      bufferHandles_[slot], buffers_[slot])) {
    FreeBuffers();
    errorText_ = failure;
    return false;
  }
  bufferCapacity_[slot] = bufferSize_;
  return true;
}

bool TAudioIO::FreeBuffers() {
  GlobalMemory& memory = Memory();
  bool freed = false;
  for (int i = 0; i < MaxBuffers; ++i) {
    freed |= ReleaseBlock(memory, bufferHandles_[i], buffers_[i]);
    bufferCapacity_[i] = 0;
  }
  return freed;
}

bool TAudioIO::EnsureBuffers() {
  if (headers_[0] == nullptr && !AllocHeaders()) {
    FreeBuffers();
    return false;
  }
  UpdateFormat();
  for (int i = 0; i < numBuffers_; ++i) {
    if (bufferHandles_[i] != 0 && bufferCapacity_[i] >= bufferSize_) {
      continue;
    }
    ReleaseBlock(Memory(), bufferHandles_[i], buffers_[i]);
    bufferCapacity_[i] = 0;
    if (!AllocBuffer(i)) {
      FreeHeaders();
      return false;
    }
  }
  return true;
}

void TAudioIO::ReleaseBuffers() {
  if (handlersRunning_ > 0) {
    return;  // the last HandlerCall to end does it
  }
  FreeBuffers();
  FreeHeaders();
}

TAudioIO::HandlerCall::~HandlerCall() {
  if (--io_.handlersRunning_ == 0 && !io_.deviceOpen_) {
    io_.ReleaseBuffers();
  }
}

}  // namespace audio
