// The program on Linux: the desktop identity, the run's backends (SDL with its loop and windows,
// the sound devices, sound files, folders), then the program block.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLineInfo.h"
#include "app/Program.h"
#include "platform/backend/posix/PosixFileSystem.h"
#include "platform/backend/pulse/PulseWaveSystem.h"
#include "platform/backend/sdl/SdlAppIdentity.h"
#include "platform/backend/sdl/SdlEnvironment.h"
#include "platform/backend/sdl/SdlWaveSystem.h"
#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "platform/backend/xdg/XdgUserFolders.h"
#include "platform/services/CommandLine.h"
#include "platform/services/ServicesScope.h"

namespace {

// The backends of a run on Linux are chosen here and nowhere else (MainWin32.cpp is the
// Windows twin; platform/CMakeLists.txt builds each system's backends): SDL for the windows,
// events and fonts, libsndfile for sound files, the xdg folders, and for sound a server's own
// protocol (PulseAudio or PipeWire) unless SDL_AUDIODRIVER names another of SDL's drivers.
// SDL's drivers also serve each open that finds no server, and numbered devices.
std::unique_ptr<platform::WaveSystem> ChooseWaveSystem(platform::sdl::SdlWaveSystem& sdlWave) {
  if (!platform::pulse::PulseWaveSystem::ServerAllowed()) {
    return nullptr;  // SDL's own serves
  }
  return std::make_unique<platform::pulse::PulseWaveSystem>(sdlWave);
}

}  // namespace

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
    platform::posix::PosixFileSystem files;
    platform::ServicesScope fileServices{
        {.SoundFiles = &soundFiles, .Folders = &folders, .Files = &files}};
    platform::sdl::SdlEnvironment environment(0, &ChooseWaveSystem);
    return app::RunProgram();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "orlenvo: %s\n", fault.what());
    return 1;
  }
}
