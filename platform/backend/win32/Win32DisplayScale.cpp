#include "platform/backend/win32/Win32DisplayScale.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/win32/Win32Api.h"
#include "platform/services/DisplayScale.h"

namespace platform::win32 {

namespace {

// Looked up at run time: Windows 10's calls are missing on older systems.
template <typename F>
F User32Entry(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

void BecomeDpiAware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set = User32Entry<SetContext>("SetProcessDpiAwarenessContext")) {
    if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != 0 ||
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) != 0) {
      return;
    }
  }
  SetProcessDPIAware();  // system-wide density at least
}

unsigned SystemDpi() {
  using GetDpi = UINT(WINAPI*)();
  if (auto get = User32Entry<GetDpi>("GetDpiForSystem")) {
    if (UINT dpi = get(); dpi > 0) {
      return dpi;
    }
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) {
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

int ScaleForDpi(unsigned dpi) {
  DisplayScaleSources sources;
  sources.Override = std::getenv(kScaleVariable);
  // The system counts density as the X desktop does: 96 dots per inch a step.
  sources.XftDpi = std::to_string(dpi);
  DisplayScaleChoice choice = ChooseDisplayScale(sources);
  static bool told = false;
  if (!choice.Problem.empty() && !told) {
    told = true;
    std::fprintf(stderr, "orlenvo: %s=%s\n", kScaleVariable, choice.Problem.c_str());
  }
  return choice.Scale;
}

}  // namespace platform::win32
