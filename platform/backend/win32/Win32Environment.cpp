/*
 * Builds the Windows services in order of dependence, publishes them as raw pointers through one
 * ServicesScope, then creates the application on top; the destructor undoes this in reverse. Quit
 * requests arrive by two routes, the thread's message queue and the console handler, and both end
 * as platform::WM_QUIT posted to the application's target.
 */
#include "platform/backend/win32/Win32Environment.h"

#include <atomic>
#include <stdexcept>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32DisplayScale.h"
#include "platform/backend/win32/Win32SystemMemory.h"
#include "platform/services/Messages.h"

namespace platform::win32 {

namespace {

// The loop and the application's target, for the console's handler (another thread).
std::atomic<EventLoop*> consoleLoop{nullptr};
std::atomic<TargetId> consoleTarget{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  EventLoop* loop = consoleLoop.load();
  TargetId target = consoleTarget.load();
  // With no application to tell, FALSE passes the event on to the next handler, by default the one
  // that ends the process.
  if (loop == nullptr || target == 0) {
    return FALSE;
  }
  loop->Post(target, Message{platform::WM_QUIT, 0, 0});
  return TRUE;
}

}  // namespace

Win32Environment::Win32Environment(Parts parts) {
  if (EventLoop::HasMain() || WindowSystem::HasCurrent()) {
    throw std::logic_error("another platform environment is installed");
  }
  // Must precede SystemDpi below: Windows reports 96 to a process that is not density-aware,
  // whatever the screen's real density.
  BecomeDpiAware();
  driver_ = std::make_unique<Win32LoopDriver>();
  loop_ = std::make_unique<EventLoop>(*driver_);
  int scale = ScaleForDpi(SystemDpi());
  fonts_ = std::make_unique<Win32FontEngine>();
  fonts_->SetDisplayScale(scale);
  windows_ = std::make_unique<Win32WindowSystem>(*loop_, scale, fonts_.get(), &ScaleForDpi);
  driver_->SetThreadMessageRouter([this](EventLoop& loop, uint32_t msg, uintptr_t, intptr_t) {
    // A quit that arrives while there is no application target is dropped here.
    if (msg == sys::WM_QUIT && windows_->ApplicationTarget() != 0) {
      loop.Post(windows_->ApplicationTarget(), Message{platform::WM_QUIT, 0, 0});
    }
  });
  windows_->SetSystemLoopHook([this](bool running) { driver_->HoldPump(running); });
  // With WindowsOnly, the wave, sound-file, folder and file entries keep their defaults.
  Services services{.Loop = loop_.get(),
                    .Windows = windows_.get(),
                    .Fonts = fonts_.get(),
                    .Memory = &memory_,
                    .Releaser = &ReleasePages,
                    .PageSize = SystemPageSize(),
                    .RereadsBuiltIn = kRereadsBuiltIn,
                    .ZeroedAlloc = &AllocZeroedPages,
                    .ZeroedFree = &FreeZeroedPages};
  if (parts == WholeRun) {
    wave_ = std::make_unique<Win32WaveSystem>();
    soundFiles_ = std::make_unique<Win32SoundReader>();
    folders_ = std::make_unique<Win32UserFolders>();
    services.Wave = wave_.get();
    services.SoundFiles = soundFiles_.get();
    services.Folders = folders_.get();
    services.Files = &files_;
  }
  services_ = std::make_unique<ServicesScope>(services);
  application_ = std::make_unique<ApplicationScope>();
  consoleLoop.store(loop_.get());
  consoleTarget.store(windows_->ApplicationTarget());
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

Win32Environment::~Win32Environment() {
  SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  consoleTarget.store(0);
  consoleLoop.store(nullptr);
  // The windows, and with them the streams, go before the services they stand on.
  application_.reset();
  services_.reset();
  // Both hooks capture this and use windows_ or driver_, so they are removed before either is
  // destroyed.
  driver_->SetThreadMessageRouter(nullptr);
  windows_->SetSystemLoopHook(nullptr);
  folders_.reset();
  soundFiles_.reset();
  wave_.reset();
  windows_.reset();
  fonts_.reset();
  // The loop holds a reference to the driver, so it goes first.
  loop_.reset();
  driver_.reset();
}

}  // namespace platform::win32
