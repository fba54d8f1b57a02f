#pragma once

#include <ostream>

#include "platform/components/Classes.h"

namespace platform {
class FileSystem;
class FontEngine;
class GlobalMemory;
class SoundFileReader;
class UserFolders;
class WaveSystem;
}  // namespace platform

namespace test_support {

// The platform's services installed at one moment: whether a main loop and a window system
// are, and which fonts, wave system, memory, sound-file reader and user folders answer (the
// defaults where none is installed; null for no reader, folders or file system).
struct InstalledServices {
  bool Loop = false;
  bool Windows = false;
  const platform::FontEngine* Fonts = nullptr;
  const platform::WaveSystem* Wave = nullptr;
  const platform::GlobalMemory* Memory = nullptr;
  const platform::SoundFileReader* SoundFiles = nullptr;
  const platform::UserFolders* Folders = nullptr;
  const platform::FileSystem* Files = nullptr;

  bool operator==(const InstalledServices&) const = default;
};

InstalledServices NowInstalled();
void PrintTo(const InstalledServices& services, std::ostream* os);

// A component that notes the services installed when it is destroyed: owned by a window of a
// run, it tells what the windows still stood on as the run went down.
class ServicesWitness : public platform::TComponent {
 public:
  ServicesWitness(platform::TComponent* owner, InstalledServices& seen)
      : TComponent(owner), seen_(seen) {}
  ~ServicesWitness() override { seen_ = NowInstalled(); }

 private:
  InstalledServices& seen_;
};

}  // namespace test_support
