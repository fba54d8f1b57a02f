// The program on the SDL backend: the desktop identity, SDL with its loop, windows and sound
// devices (a sound server's own where one runs), then the program block.
#include <cstdio>
#include <exception>

#include "app/Program.h"
#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/backend/sdl/SdlAppIdentity.h"
#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/CommandLine.h"
#include "platform/services/WaveDevice.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  // Before SDL's video starts: it reads the window class once.
  platform::sdl::ApplyAppIdentity("org.orlenvo.Orlenvo", "Orlenvo");
  try {
    platform::sdl::SdlEnvironment environment;
    // A sound server is spoken to directly; SDL's drivers serve where there is none.
    platform::sdl::SdlWaveSystem sdlWave;
    platform::pulse::PulseWaveSystem wave(sdlWave);
    platform::SetWaveSystem(&wave);
    int status = app::RunProgram();
    // The windows, and with them the streams, go before the sound devices' system.
    platform::Application->DestroyComponents();
    platform::SetWaveSystem(nullptr);
    return status;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "orlenvo: %s\n", fault.what());
    return 1;
  }
}
