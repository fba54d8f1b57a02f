#include "platform/backend/sdl/SdlWaveDevice.h"

#include <algorithm>
#include <cctype>

namespace platform::sdl {

namespace {

constexpr uint32_t WatchIntervalMs = 250;
// Sample frames SDL moves per callback, about 186 ms at 22050 Hz. Its thread and the sound
// server's traffic wake once or a few times a chunk, so this sets most of the CPU that
// recording and playing cost.
constexpr Uint16 DeviceFrames = 4096;

}  // namespace

WaveResult OpenFailureCode(const std::string& sdlError) {
  std::string text = sdlError;
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Drivers say so in their own words: ALSA's EBUSY text, "in use", ...
  bool busy = text.find("busy") != std::string::npos || text.find("in use") != std::string::npos;
  return busy ? waveerr::Allocated : waveerr::NoDevice;
}

SdlWaveDevice::SdlWaveDevice(SdlWaveSystem& system, bool capture, const WAVEFORMATEX& format,
                             WaveNotify notify)
    : system_(system), capture_(capture), format_(format), notify_(notify) {}

SdlWaveDevice::~SdlWaveDevice() {
  CloseSdl();
}

WaveResult SdlWaveDevice::OpenSdl(int32_t deviceId, std::string& detail) {
  int iscapture = capture_ ? 1 : 0;
  const char* name = nullptr;
  if (deviceId != WAVE_MAPPER) {
    int count = SDL_GetNumAudioDevices(iscapture);
    if (deviceId < 0 || deviceId >= count) {
      return waveerr::BadDeviceId;
    }
    name = SDL_GetAudioDeviceName(deviceId, iscapture);
    if (name == nullptr) {
      detail = SDL_GetError();
      return waveerr::BadDeviceId;
    }
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format_.SamplesPerSec);
  want.format = format_.BitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format_.Channels);
  want.samples = DeviceFrames;
  want.callback = &SdlWaveDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts whatever the hardware wants to our format.
  id_ = SDL_OpenAudioDevice(name, iscapture, &want, &have, 0);
  if (id_ == 0) {
    detail = SDL_GetError();
    return OpenFailureCode(detail);
  }
  silence_ = have.silence;
  if (notify_.Loop != nullptr) {
    watch_ = notify_.Loop->AddTimer(WatchIntervalMs, [this] { Watch(); });
  }
  return waveerr::NoError;
}

void SDLCALL SdlWaveDevice::Callback(void* self, Uint8* stream, int len) {
  auto* device = static_cast<SdlWaveDevice*>(self);
  std::lock_guard lock(device->mutex_);
  device->OnChunk(stream, static_cast<uint32_t>(len));
}

void SdlWaveDevice::CloseSdl() {
  if (watch_ != 0) {
    notify_.Loop->RemoveTimer(watch_);
    watch_ = 0;
  }
  if (id_ != 0) {
    // Paused under SDL's device lock: no callback runs after this, so the device can go now
    // while SDL's thread winds down elsewhere.
    SDL_PauseAudioDevice(id_, 1);
    system_.CloseLater(id_);
    id_ = 0;
  }
}

void SdlWaveDevice::GiveBackAll() {
  while (!playing_.Empty()) {
    GiveBack(playing_.Pop());
  }
  while (!queue_.Empty()) {
    GiveBack(Pop());
  }
}

void SdlWaveDevice::EndChunk(uint32_t moved) {
  chunkAt_ = std::chrono::steady_clock::now();
  chunkBytes_ = moved;
}

void SdlWaveDevice::SettleChunk() {
  bytes_ = BytesByNow();
  chunkBytes_ = 0;
}

uint64_t SdlWaveDevice::BytesByNow() const {
  // Playback: the last chunk is what plays now. Capture: it is recorded, and the device goes
  // on recording the next, as much as the last one took in.
  uint64_t whole = capture_ ? bytes_ : bytes_ - chunkBytes_;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - chunkAt_)
                     .count();
  uint64_t frames =
      static_cast<uint64_t>(std::max<int64_t>(elapsed, 0)) * format_.SamplesPerSec / 1000000;
  uint64_t bytes = std::min<uint64_t>(frames * format_.BlockAlign, chunkBytes_);
  return whole + bytes / format_.BlockAlign * format_.BlockAlign;
}

WaveResult SdlWaveDevice::Usable() const {
  if (closed_) {
    return waveerr::InvalidHandle;
  }
  return lost_ ? waveerr::DeviceLost : waveerr::NoError;
}

WaveResult SdlWaveDevice::DoPrepare(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (WaveResult r = CheckPreparable(header, closed_)) {
    return r;
  }
  header->Flags |= WHDR_PREPARED;
  return waveerr::NoError;
}

WaveResult SdlWaveDevice::DoUnprepare(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (WaveResult r = CheckPreparable(header, closed_)) {
    return r;
  }
  header->Flags &= ~WHDR_PREPARED;
  return waveerr::NoError;
}

WaveResult SdlWaveDevice::DoQueue(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (WaveResult r = CheckQueueable(header, Usable())) {
    return r;
  }
  header->BytesRecorded = 0;
  queue_.Push(header);
  return waveerr::NoError;
}

WaveResult SdlWaveDevice::DoReset() {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return waveerr::InvalidHandle;
  }
  started_ = false;
  GiveBackAll();
  SettleChunk();
  return waveerr::NoError;
}

WaveResult SdlWaveDevice::DoClose() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      return waveerr::InvalidHandle;
    }
    if (!queue_.Empty() || !playing_.Empty()) {
      return waveerr::StillPlaying;
    }
    closed_ = true;
  }
  CloseSdl();
  if (notify_.Loop != nullptr) {
    notify_.Loop->Post(notify_.Target, Message{capture_ ? MM_WIM_CLOSE : MM_WOM_CLOSE, 0, 0});
  }
  return waveerr::NoError;
}

WaveResult SdlWaveDevice::DoGetPosition(uint64_t& samples) {
  std::lock_guard lock(mutex_);
  if (WaveResult r = Usable()) {
    return r;
  }
  samples = (paused_ ? pausedBytes_ : BytesByNow()) / format_.BlockAlign;
  return waveerr::NoError;
}

void SdlWaveDevice::Watch() {
  if (id_ == 0 || SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_STOPPED) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (lost_ || closed_) {
    return;
  }
  lost_ = true;
  if (capture_) {
    // What the device did not record is silence, not whatever the buffer held before.
    for (WAVEHDR* h = queue_.Head(); h != nullptr; h = h->Next) {
      SDL_memset(h->Data + h->BytesRecorded, silence_, h->BufferLength - h->BytesRecorded);
    }
  }
  GiveBackAll();
}

}  // namespace platform::sdl
