// Files dropped on a window: the drop block checked, its paths posted as WM_DROPFILES.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Shell.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/DroppedFiles.h"
#include "platform/services/Messages.h"

namespace platform::win32 {

namespace {

// Whether `block` is a drop block of this process that lists at least one file, its list ended
// inside it: any program can post WM_DROPFILES with a handle, and the system's reader trusts
// what it is given (a handle of another process, or a list without its end, is read blindly).
bool ListsFiles(HGLOBAL block) {
  const void* data = block != nullptr ? GlobalLock(block) : nullptr;
  if (data == nullptr) {
    return false;  // no memory of ours
  }
  const SIZE_T size = GlobalSize(block);
  const auto* header = static_cast<const DROPFILES*>(data);
  bool lists = false;
  if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const SIZE_T unit = header->fWide ? sizeof(wchar_t) : 1;
    const auto zeroAt = [&](SIZE_T at) {
      for (SIZE_T i = 0; i < unit; ++i) {
        if (bytes[at + i] != 0) {
          return false;
        }
      }
      return true;
    };
    // Names each ended by a zero, and the list by one more.
    SIZE_T at = header->pFiles;
    bool previousZero = true;
    while (at + unit <= size) {
      const bool zero = zeroAt(at);
      if (zero && previousZero) {
        break;
      }
      lists = lists || !zero;
      previousZero = zero;
      at += unit;
    }
    lists = lists && at + unit <= size;
  }
  GlobalUnlock(block);
  return lists;
}

}  // namespace

void Win32WindowSystem::Drop(Window& w, uintptr_t handle) {
  auto* drop = reinterpret_cast<HDROP>(handle);
  std::vector<std::string> paths;
  // A handle that is no drop of ours gives no files, and is left alone.
  const ShellCalls& shell = Shell();
  if (!ListsFiles(reinterpret_cast<HGLOBAL>(drop)) || shell.QueryDroppedFile == nullptr ||
      shell.FinishDrop == nullptr) {
    return;
  }
  const UINT count = shell.QueryDroppedFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = shell.QueryDroppedFile(drop, i, nullptr, 0);
    if (length == 0) {
      continue;
    }
    std::wstring path(length + 1, L'\0');
    const UINT copied = shell.QueryDroppedFile(drop, i, path.data(), length + 1);
    path.resize(std::min(copied, length));
    if (!path.empty()) {
      paths.push_back(Utf8FromWide(path));
    }
  }
  if (count > 0) {
    shell.FinishDrop(drop);
  }
  if (!paths.empty()) {
    loop_.Post(w.Target, Message{platform::WM_DROPFILES, KeepDroppedFiles(std::move(paths)), 0});
  }
}

}  // namespace platform::win32
