/*
 * Fills one table of shell32.dll entry points at run time, each to be checked for null before use,
 * and turns on file drops through a window style alone.
 */
#include "platform/backend/win32/Win32Shell.h"

namespace platform::win32 {

namespace {

template <typename F>
void LookUp(HMODULE library, const char* name, F& entry) {
  entry = library != nullptr
              ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)))
              : nullptr;
}

}  // namespace

// Loaded once, from the system's folder only, and kept for the process's lifetime.
const ShellCalls& Shell() {
  // The static's initializer runs once, even when threads make the first call together.
  static const ShellCalls calls = [] {
    ShellCalls shell;
    HMODULE library = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    LookUp(library, "DragQueryFileW", shell.QueryDroppedFile);
    LookUp(library, "DragFinish", shell.FinishDrop);
    LookUp(library, "SHGetKnownFolderPath", shell.KnownFolderPath);
    return shell;
  }();
  return calls;
}

void AcceptDroppedFiles(HWND window) {
  // The present style is read first so that its other bits survive.
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_ACCEPTFILES);
}

}  // namespace platform::win32
