#include "platform/backend/win32/Win32UserFolders.h"

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Shell.h"
#include "platform/backend/win32/Win32Text.h"

namespace platform::win32 {

std::optional<std::string> Win32UserFolders::MusicFolder() {
  PWSTR path = nullptr;
  if (Shell().KnownFolderPath == nullptr) {
    return std::nullopt;
  }
  // KF_FLAG_DONT_VERIFY: the path even where the folder has not been made yet.
  const HRESULT hr = Shell().KnownFolderPath(FOLDERID_Music, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(hr) && path != nullptr && path[0] != L'\0') {
    folder = Utf8FromWide(path);
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace platform::win32
