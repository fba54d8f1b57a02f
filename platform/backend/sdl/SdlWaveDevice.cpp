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

SdlWaveDevice::SdlWaveDevice(bool capture, SdlWaveSystem& system, const WAVEFORMATEX& format,
                             WaveNotify notify)
    : WaveDeviceCore(capture, format, notify, mutex_, system.Details()), system_(system) {}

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
  if (Notify().Loop != nullptr) {
    watch_ = Notify().Loop->AddTimer(WatchIntervalMs, [this] { Watch(); });
  }
  return waveerr::NoError;
}

void SDLCALL SdlWaveDevice::Callback(void* self, Uint8* stream, int len) {
  auto* device = static_cast<SdlWaveDevice*>(self);
  std::lock_guard lock(device->mutex_);
  device->Alive();
  device->OnChunk(stream, static_cast<uint32_t>(len));
}

void SdlWaveDevice::RunSdl() {
  if (!running_ && id_ != 0) {
    SDL_PauseAudioDevice(id_, 0);
    running_ = true;
  }
}

void SdlWaveDevice::CloseSdl() {
  if (watch_ != 0) {
    Notify().Loop->RemoveTimer(watch_);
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

void SdlWaveDevice::EndChunk(uint32_t moved) {
  chunkAt_ = std::chrono::steady_clock::now();
  chunkBytes_ = moved;
}

void SdlWaveDevice::OnReset() {
  bytes_ = BytesNow();
  chunkBytes_ = 0;
}

uint64_t SdlWaveDevice::BytesNow() {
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

void SdlWaveDevice::Watch() {
  if (id_ == 0) {
    return;
  }
  bool stopped = SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
  std::lock_guard lock(mutex_);
  if (stopped) {
    Lose("");
    return;
  }
  // Once running, SDL's thread calls back every chunk, with sound or without.
  CheckHang("the sound device stopped moving sound");
}

}  // namespace platform::sdl
