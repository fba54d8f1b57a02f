// The floor for the latency benchmark: a bare SDL program that opens its playback device with
// 1024-frame chunks when told, plays a ramp until told to stop, and closes the device.
//   orlenvo_bench_bare_sdl_player COMMAND_FIFO
// Commands, one byte each: 'p' opens and starts the device, 's' closes it, 'q' ends.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

int64_t position = 0;

void Fill(void*, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < length / 2; ++i) {
    samples[i] = static_cast<int16_t>(1 + position++ % 30000);
  }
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
  SDL_AudioDeviceID device = 0;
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
    } else if (command == 's' && device != 0) {
      SDL_CloseAudioDevice(device);
      device = 0;
    }
  }
  if (device != 0) {
    SDL_CloseAudioDevice(device);
  }
  SDL_Quit();
  return 0;
}
