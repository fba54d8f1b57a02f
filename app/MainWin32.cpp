// The program on the Windows backend: the platform on the system's own services (windows, GDI
// text, the message queue), the system's wave devices, sound-file decoders and known folders,
// then the program block.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLineInfo.h"
#include "app/Program.h"
#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Environment.h"
#include "platform/backend/win32/Win32SoundReader.h"
#include "platform/backend/win32/Win32SystemMemory.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/backend/win32/Win32UserFolders.h"
#include "platform/backend/win32/Win32WaveSystem.h"
#include "platform/components/Forms.h"
#include "platform/services/CommandLine.h"
#include "platform/services/ServicesScope.h"

namespace {

// The arguments as UTF-8, from the wide command line the C runtime split.
void TakeCommandLine() {
  std::vector<std::string> arguments;
  for (int i = 0; i < __argc; ++i) {
    if (__wargv != nullptr && __wargv[i] != nullptr) {
      arguments.push_back(platform::win32::Utf8FromWide(__wargv[i]));
    } else if (__argv != nullptr && __argv[i] != nullptr) {
      arguments.emplace_back(__argv[i]);
    }
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  platform::SetCommandLine(static_cast<int>(pointers.size()), pointers.data());
}

// --help and --version: to the standard output where it leads somewhere (a pipe, a file, the
// console of a console program that started this one), else to the console this program was
// started from, else in a box.
int Answer(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      out = GetStdHandle(STD_OUTPUT_HANDLE);
    }
  }
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                   written == text.size()
               ? 0
               : 1;
  }
  std::wstring wide = platform::win32::WideFromUtf8(text);
  MessageBoxW(nullptr, wide.c_str(), L"Orlenvo", MB_OK | MB_ICONINFORMATION);
  return 0;
}

// Nothing of the program shows yet, so the system's box tells of it (and stderr, for a console).
int Fail(const char* what) {
  std::fprintf(stderr, "orlenvo: %s\n", what);
  std::wstring text = platform::win32::WideFromUtf8(what);
  MessageBoxW(nullptr, text.c_str(), L"Orlenvo", MB_OK | MB_ICONERROR);
  return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  TakeCommandLine();
  if (std::optional<std::string> info = app::CommandLineInfo()) {
    return Answer(*info);
  }
  try {
    platform::win32::Win32Environment environment;
    platform::win32::Win32WaveSystem wave;
    platform::win32::Win32SoundReader soundFiles;
    platform::win32::Win32UserFolders folders;
    platform::ServicesScope services({.Wave = &wave,
                                      .Releaser = &platform::win32::ReleasePages,
                                      .PageSize = platform::win32::SystemPageSize(),
                                      .SoundFiles = &soundFiles,
                                      .Folders = &folders});
    int status = app::RunProgram();
    // The windows, and with them the streams, go before the sound devices' system.
    platform::Application->DestroyComponents();
    return status;
  } catch (const std::exception& fault) {
    return Fail(fault.what());
  }
}
