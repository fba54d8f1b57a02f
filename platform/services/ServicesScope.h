#pragma once

#include <cstddef>

#include "platform/services/PageRelease.h"
#include "platform/services/ZeroedBlock.h"

namespace platform {

class EventLoop;
class FileSystem;
class FontEngine;
class GlobalMemory;
class SoundFileReader;
class UserFolders;
class WaveSystem;
class WindowSystem;

// The system services of a run. None is owned; a null one is left as it is (the default
// stands: no loop, no windows, box fonts, no sound system, the heap, no page releaser, zeroed
// blocks from the C heap, no sound-file reader, no user folders, no file system).
struct Services {
  EventLoop* Loop = nullptr;
  WindowSystem* Windows = nullptr;
  FontEngine* Fonts = nullptr;
  WaveSystem* Wave = nullptr;
  GlobalMemory* Memory = nullptr;
  MemoryReleaser Releaser = nullptr;
  size_t PageSize = 0;  // of Releaser's pages
  // Built-in read-only pages Releaser gives back come back from the file when read again.
  bool RereadsBuiltIn = false;
  // Gives the heap's free memory back, with Releaser (null: kept).
  FreeHeapReleaser FreeHeap = nullptr;
  // Zeroed blocks from the system's own fresh pages (both or neither).
  ZeroedAllocator ZeroedAlloc = nullptr;
  ZeroedFreer ZeroedFree = nullptr;
  SoundFileReader* SoundFiles = nullptr;
  UserFolders* Folders = nullptr;
  FileSystem* Files = nullptr;
};

// Installs the services given for the object's lifetime, in the order of the fields, and
// takes them down in the reverse order, so nothing is left pointing at a service that is
// gone. This is the one way a run (or a test) puts its services in place; scopes may nest as
// long as each fills other services. A loop or window system while one is installed throws
// std::logic_error.
class ServicesScope {
 public:
  explicit ServicesScope(const Services& services);
  ~ServicesScope();
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;

 private:
  Services services_;
};

}  // namespace platform
