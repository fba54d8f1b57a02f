#pragma once

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

// The shell's few calls the backend makes (a drop's files, the user's known folders), looked
// up in shell32.dll on first use: the shell and the libraries it brings are loaded only by a
// run that drops a file or keeps a take, not at every start. Null entries when the system has
// no shell.
struct ShellCalls {
  decltype(&::DragQueryFileW) QueryDroppedFile = nullptr;
  decltype(&::DragFinish) FinishDrop = nullptr;
  decltype(&::SHGetKnownFolderPath) KnownFolderPath = nullptr;
};
const ShellCalls& Shell();

// What DragAcceptFiles does, without the shell: the window takes dropped files (WM_DROPFILES).
void AcceptDroppedFiles(HWND window);

}  // namespace platform::win32
