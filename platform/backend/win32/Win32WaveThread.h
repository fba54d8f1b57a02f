#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/services/WaveDeviceCore.h"

namespace platform::win32 {

class WaveCore;

// The one thread that talks to winmm for every device of a wave system. winmm signals its
// event for every buffer it gives back (CALLBACK_EVENT); the devices' calls on the GUI thread
// signal it too. The GUI thread never calls winmm itself, so no call of the program waits on
// a sound system that is slow to close or has stopped answering.
//
// A device stays on the thread from its open until winmm has closed it, which may be after
// the device object is gone. A watch beside it takes every device for lost when the thread has
// been inside winmm for StuckLimit: a sound system that hangs there answers nobody. Both
// threads start with the first device and end once the last one is closed: an idle program
// keeps no thread (nor its stack) for sound.
class WaveThread {
 public:
  // As long as any device may go without a sign of life.
  static constexpr std::chrono::milliseconds StuckLimit = WaveHangLimit;

  WaveThread();
  // Waits a little for the devices still closing, then leaves them to the thread.
  ~WaveThread();
  WaveThread(const WaveThread&) = delete;
  WaveThread& operator=(const WaveThread&) = delete;

  // The event winmm signals.
  HANDLE Event() const;
  // GUI thread: serves `core` from now on, starting the threads when none runs.
  void Add(std::shared_ptr<WaveCore> core);
  // Any thread.
  void Wake();
  // Any thread: how many of the two threads are running.
  int Running() const;

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);
  static void Watch(const std::shared_ptr<Shared>& shared);
  // Joins the threads; the run thread only if it has `exited` (else it is left to itself, stuck
  // in winmm).
  void Join(bool exited);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::thread watch_;
};

}  // namespace platform::win32
