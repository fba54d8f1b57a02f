// The floor for the latency benchmark: a bare SDL program that opens its playback device with
// 1024-frame chunks when told, plays a ramp until told to stop, and closes the device; or opens
// its capture device the same way and, when told to stop, prints the first sound it heard.
//   orlenvo_bench_bare_sdl_player COMMAND_FIFO
// Commands, one byte each: 'p' opens and starts the playback device, 'r' the capture device,
// 's' closes what is open (after a capture it prints "first=VALUE INDEX": the first non-zero
// sample and its index, or "first=none"), 'q' ends.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

int64_t position = 0;
// The capture's first non-zero sample and its index: written by SDL's audio thread until
// found, read once the device is closed.
int64_t captured = 0;
int16_t firstSound = 0;
int64_t firstSoundAt = -1;

void Fill(void*, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < length / 2; ++i) {
    samples[i] = static_cast<int16_t>(1 + position++ % 30000);
  }
}

void Keep(void*, Uint8* stream, int length) {
  const auto* samples = reinterpret_cast<const int16_t*>(stream);
  for (int i = 0; i < length / 2 && firstSoundAt < 0; ++i) {
    if (samples[i] != 0) {
      firstSound = samples[i];
      firstSoundAt = captured + i;
    }
  }
  captured += length / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND_FIFO\n", argv[0]);
    return 2;
  }
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  int commands = open(argv[1], O_RDONLY);
  if (commands < 0) {
    std::perror(argv[1]);
    return 1;
  }
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = 1024;
  want.callback = Fill;
  SDL_AudioSpec wantIn = want;
  wantIn.callback = Keep;
  SDL_AudioDeviceID device = 0;
  bool capturing = false;
  char command = 0;
  while (read(commands, &command, 1) == 1 && command != 'q') {
    if (command == 'p' && device == 0) {
      position = 0;
      device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (device == 0) {
        std::fprintf(stderr, "SDL_OpenAudioDevice: %s\n", SDL_GetError());
        continue;
      }
      SDL_PauseAudioDevice(device, 0);
    } else if (command == 'r' && device == 0) {
      captured = 0;
      firstSoundAt = -1;
      device = SDL_OpenAudioDevice(nullptr, 1, &wantIn, nullptr, 0);
      if (device == 0) {
        std::fprintf(stderr, "SDL_OpenAudioDevice (capture): %s\n", SDL_GetError());
        continue;
      }
      capturing = true;
      SDL_PauseAudioDevice(device, 0);
    } else if (command == 's' && device != 0) {
      SDL_CloseAudioDevice(device);
      device = 0;
      if (capturing) {
        if (firstSoundAt >= 0) {
          std::printf("first=%d %lld\n", firstSound, static_cast<long long>(firstSoundAt));
        } else {
          std::printf("first=none\n");
        }
        std::fflush(stdout);
        capturing = false;
      }
    }
  }
  if (device != 0) {
    SDL_CloseAudioDevice(device);
  }
  SDL_Quit();
  return 0;
}
