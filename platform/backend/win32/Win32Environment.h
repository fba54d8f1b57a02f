#pragma once

#include <memory>

#include "platform/backend/win32/Win32FontEngine.h"
#include "platform/backend/win32/Win32GlobalMemory.h"
#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/EventLoop.h"

namespace platform::win32 {

// A real run's platform on Windows, installed for the object's lifetime: per-monitor density
// awareness, the loop driver on the thread's message queue, the main EventLoop, the window
// system at the display scale of the system's density (ORLENVO_SCALE overrides), GDI text, the
// global heap for device memory, and Application and Screen. In WinMain:
//
//   platform::SetCommandLine(argc, argv);
//   platform::win32::Win32Environment env;
//   Application->Initialize(); ... Application->CreateForm(Form1); ... Application->Run();
//
// A WM_QUIT in the thread's queue (the system ending the session, another program's request)
// and Ctrl+C or Ctrl+Break on a console the program was started from reach the application as
// WM_QUIT. Only one may exist at a time.
class Win32Environment {
 public:
  Win32Environment();
  ~Win32Environment();
  Win32Environment(const Win32Environment&) = delete;
  Win32Environment& operator=(const Win32Environment&) = delete;

  Win32LoopDriver& Driver() { return *driver_; }
  EventLoop& Loop() { return *loop_; }
  Win32WindowSystem& Windows() { return *windows_; }

 private:
  Win32GlobalMemoryScope memory_;
  std::unique_ptr<Win32LoopDriver> driver_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<Win32FontEngine> fonts_;
  std::unique_ptr<Win32WindowSystem> windows_;
  std::unique_ptr<ApplicationScope> application_;
};

}  // namespace platform::win32
