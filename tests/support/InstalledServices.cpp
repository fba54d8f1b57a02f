/*
 * Takes a snapshot of which platform services answer at this moment, as two flags and six
 * addresses, so that two moments can be compared with == and printed when they differ.
 */
#include "tests/support/InstalledServices.h"

#include "platform/services/EventLoop.h"
#include "platform/services/FileSystem.h"
#include "platform/services/FontEngine.h"
#include "platform/services/GlobalMemory.h"
#include "platform/services/SoundFile.h"
#include "platform/services/UserFolders.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WindowSystem.h"

namespace test_support {

InstalledServices NowInstalled() {
  // Loop and Windows record presence only, so replacing one main loop with another still compares
  // equal. The initialisers must keep the struct's declaration order.
  return {.Loop = platform::EventLoop::HasMain(),
          .Windows = platform::WindowSystem::HasCurrent(),
          .Fonts = &platform::FontEngine::Current(),
          .Wave = &platform::Wave(),
          .Memory = &platform::Memory(),
          .SoundFiles = platform::InstalledSoundFileReader(),
          .Folders = platform::InstalledUserFolders(),
          .Files = platform::InstalledFileSystem()};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
void PrintTo(const InstalledServices& services, std::ostream* os) {
  *os << "{loop " << services.Loop << ", windows " << services.Windows << ", fonts "
      << services.Fonts << ", wave " << services.Wave << ", memory " << services.Memory
      << ", sound files " << services.SoundFiles << ", folders " << services.Folders << ", files "
      << services.Files << "}";
}

}  // namespace test_support
