#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

class WaveCore;

// The one thread that talks to winmm for every device of a wave system. winmm signals its
// event for every buffer it gives back (CALLBACK_EVENT); the devices' calls on the GUI thread
// signal it too. The GUI thread never calls winmm itself, so no call of the program waits on
// a sound system that is slow to close or has stopped answering.
//
// A device stays on the thread from its open until winmm has closed it, which may be after
// the device object is gone. A watch beside it takes every device for lost when the thread has
// been inside winmm for StuckLimit: a sound system that hangs there answers nobody.
class WaveThread {
 public:
  static constexpr std::chrono::milliseconds StuckLimit{3000};

  WaveThread();
  // Waits a little for the devices still closing, then leaves them to the thread.
  ~WaveThread();
  WaveThread(const WaveThread&) = delete;
  WaveThread& operator=(const WaveThread&) = delete;

  // The event winmm signals.
  HANDLE Event() const;
  // Any thread.
  void Add(std::shared_ptr<WaveCore> core);
  void Wake();

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);
  static void Watch(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::thread watch_;
};

}  // namespace platform::win32
