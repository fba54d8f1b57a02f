// The program on the SDL backend: the desktop identity, SDL with its loop, windows and sound
// devices (a sound server's own where one runs), then the program block.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLineInfo.h"
#include "app/Program.h"
#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/backend/sdl/SdlAppIdentity.h"
#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "platform/backend/xdg/XdgUserFolders.h"
#include "platform/services/CommandLine.h"
#include "platform/services/ServicesScope.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  if (std::optional<std::string> info = app::CommandLineInfo()) {
    std::fputs(info->c_str(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
  }
  // Before SDL's video starts: it reads the window class once.
  platform::sdl::ApplyAppIdentity("org.orlenvo.Orlenvo", "Orlenvo");
  try {
    // In before the environment, so out after it: the environment takes the windows, and with
    // them the streams, down first, then its services, then the devices' system.
    platform::sndfile::SndfileSoundReader soundFiles;
    platform::xdg::XdgUserFolders folders;
    platform::ServicesScope fileServices{{.SoundFiles = &soundFiles, .Folders = &folders}};
    // A sound server is spoken to directly; SDL's drivers serve where there is none.
    platform::sdl::SdlEnvironment environment(0, [](platform::sdl::SdlWaveSystem& sdlWave) {
      return std::make_unique<platform::pulse::PulseWaveSystem>(sdlWave);
    });
    return app::RunProgram();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "orlenvo: %s\n", fault.what());
    return 1;
  }
}
