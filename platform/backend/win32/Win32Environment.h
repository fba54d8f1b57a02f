// The Windows backend: the platform's services on the system's own, for a run under Windows.
//
// Implemented:
//   - windows (user32) drawn in software from a device-independent bitmap, shaped by regions,
//     with cursors, icons, dropped files, keys and the system's move loop;
//   - the event loop on the thread's message queue, its timers and wake-ups;
//   - text through GDI, sharp at every display scale; per-monitor density awareness;
//   - wave devices on winmm (playback and capture) on a thread of their own;
//   - sound files through Media Foundation; the user's Music folder (known folders);
//   - device memory from the global heap; WM_QUIT and Ctrl+C reaching the application.
// Not implemented:
//   - releasing the pages of built-in data once copied (no page releaser is installed);
//   - drops of anything but files (text, links); display scales between whole steps (a screen
//     at 150 % shows the windows at 1).
#pragma once

#include <memory>

#include "platform/backend/win32/Win32FileSystem.h"
#include "platform/backend/win32/Win32FontEngine.h"
#include "platform/backend/win32/Win32GlobalMemory.h"
#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32SoundReader.h"
#include "platform/backend/win32/Win32UserFolders.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

namespace platform::win32 {

// A real run's platform on Windows, installed for the object's lifetime: per-monitor density
// awareness, the loop driver on the thread's message queue, the main EventLoop, the window
// system at the display scale of the system's density (ORLENVO_SCALE overrides), GDI text, the
// global heap for device memory, with WholeRun the wave devices, sound files and known folders
// too, and Application and Screen. In WinMain:
//
//   platform::SetCommandLine(argc, argv);
//   platform::win32::Win32Environment env(platform::win32::Win32Environment::WholeRun);
//   Application->Initialize(); ... Application->CreateForm(Form1); ... Application->Run();
//
// Every service goes in through one ServicesScope, and Application last; on the way out
// (an exception included) Application goes first, so the windows and the streams they own are
// gone before the services under them, and the wave system (whose thread the devices use)
// after its devices. A WM_QUIT in the thread's queue (the system ending the session, another
// program's request) and Ctrl+C or Ctrl+Break on a console the program was started from reach
// the application as WM_QUIT. Only one may exist at a time.
class Win32Environment {
 public:
  // WindowsOnly: what a window test needs (no wave devices, sound files or folders).
  enum Parts { WindowsOnly, WholeRun };

  explicit Win32Environment(Parts parts = WindowsOnly);
  ~Win32Environment();
  Win32Environment(const Win32Environment&) = delete;
  Win32Environment& operator=(const Win32Environment&) = delete;

  Win32LoopDriver& Driver() { return *driver_; }
  EventLoop& Loop() { return *loop_; }
  Win32WindowSystem& Windows() { return *windows_; }

 private:
  Win32GlobalMemory memory_;
  std::unique_ptr<Win32LoopDriver> driver_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<Win32FontEngine> fonts_;
  std::unique_ptr<Win32WindowSystem> windows_;
  std::unique_ptr<Win32WaveSystem> wave_;
  std::unique_ptr<Win32SoundReader> soundFiles_;
  std::unique_ptr<Win32UserFolders> folders_;
  Win32FileSystem files_;
  std::unique_ptr<ServicesScope> services_;
  std::unique_ptr<ApplicationScope> application_;
};

}  // namespace platform::win32
