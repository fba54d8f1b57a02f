/*
 * Puts a run's services into their global slots on construction and empties the same slots, in
 * reverse, on destruction. The scope keeps a copy of the pointers, which tells the destructor
 * which slots it filled. Slots are reset to null, not to an earlier value, so two nested scopes
 * must not fill the same one.
 */
#include "platform/services/ServicesScope.h"

#include <stdexcept>

#include "platform/services/EventLoop.h"
#include "platform/services/FileSystem.h"
#include "platform/services/FontEngine.h"
#include "platform/services/GlobalMemory.h"
#include "platform/services/SoundFile.h"
#include "platform/services/UserFolders.h"
#include "platform/services/WaveDevice.h"
#include "platform/services/WindowSystem.h"

namespace platform {

ServicesScope::ServicesScope(const Services& services) : services_(services) {
  // Checked before anything is installed: a throwing constructor gets no destructor call, so a
  // slot filled earlier would stay filled. Only the loop and the window system are checked; other
  // services replace what is there.
  if ((services.Loop != nullptr && EventLoop::HasMain()) ||
      (services.Windows != nullptr && WindowSystem::HasCurrent())) {
    throw std::logic_error("another platform environment is installed");
  }
  if (services.Loop != nullptr) {
    EventLoop::SetMain(services.Loop);
  }
  if (services.Windows != nullptr) {
    WindowSystem::SetCurrent(services.Windows);
  }
  if (services.Fonts != nullptr) {
    FontEngine::SetCurrent(services.Fonts);
  }
  if (services.Wave != nullptr) {
    SetWaveSystem(services.Wave);
  }
  if (services.Memory != nullptr) {
    SetGlobalMemory(services.Memory);
  }
  // The page size, reread flag and free-heap function count only together with a releaser.
  if (services.Releaser != nullptr) {
    SetMemoryReleaser(services.Releaser, services.PageSize, services.RereadsBuiltIn,
                      services.FreeHeap);
  }
  if (services.ZeroedAlloc != nullptr) {
    SetZeroedPages(services.ZeroedAlloc, services.ZeroedFree);
  }
  if (services.SoundFiles != nullptr) {
    SetSoundFileReader(services.SoundFiles);
  }
  if (services.Folders != nullptr) {
    SetUserFolders(services.Folders);
  }
  if (services.Files != nullptr) {
    SetFileSystem(services.Files);
  }
}

ServicesScope::~ServicesScope() {
  if (services_.Files != nullptr) {
    SetFileSystem(nullptr);
  }
  if (services_.Folders != nullptr) {
    SetUserFolders(nullptr);
  }
  if (services_.SoundFiles != nullptr) {
    SetSoundFileReader(nullptr);
  }
  if (services_.ZeroedAlloc != nullptr) {
    SetZeroedPages(nullptr, nullptr);
  }
  if (services_.Releaser != nullptr) {
    // A null releaser also clears the page size, the reread flag and the free-heap function.
    SetMemoryReleaser(nullptr, 0);
  }
  if (services_.Memory != nullptr) {
    SetGlobalMemory(nullptr);
  }
  if (services_.Wave != nullptr) {
    SetWaveSystem(nullptr);
  }
  if (services_.Fonts != nullptr) {
    FontEngine::SetCurrent(nullptr);
  }
  if (services_.Windows != nullptr) {
    WindowSystem::SetCurrent(nullptr);
  }
  if (services_.Loop != nullptr) {
    EventLoop::SetMain(nullptr);
  }
}

}  // namespace platform
