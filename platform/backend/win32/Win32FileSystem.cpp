/*
 * Carries out file operations through the system's wide calls, with each UTF-8 path converted
 * first. Failures travel through the thread's last-error value: Checked and LastError read it
 * right after a call and GenericFileError turns it into a portable code, an empty one meaning
 * success. KindOf differs in that a missing path is an answer rather than an error, and IsMissing
 * decides which codes count as that. No state is kept between calls.
 */
#include "platform/backend/win32/Win32FileSystem.h"

#include <algorithm>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Text.h"

namespace platform::win32 {

namespace {

std::error_code LastError() {
  return GenericFileError(GetLastError());
}

// Must wrap the system call directly, since anything run in between could replace the last-error
// value.
std::error_code Checked(BOOL done) {
  return done ? std::error_code() : LastError();
}

// Names that cannot exist, such as a malformed path or an unknown drive or share, count as missing
// too.
bool IsMissing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME || code == ERROR_DIRECTORY;
}

// The attributes of what a link leads to; INVALID_FILE_ATTRIBUTES where it leads nowhere.
DWORD FollowedAttributes(const std::wstring& path) {
  // Access 0 is enough to query attributes. Without FILE_FLAG_OPEN_REPARSE_POINT the open goes
  // through the link, and FILE_FLAG_BACKUP_SEMANTICS is what lets it open a folder.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return INVALID_FILE_ATTRIBUTES;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL read = GetFileInformationByHandle(file, &info);
  // KindOf reads the last error after this returns, so the query's code is kept across
  // CloseHandle, which may change it.
  DWORD code = GetLastError();
  CloseHandle(file);
  SetLastError(code);
  return read ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::error_code GenericFileError(unsigned long systemCode) {
  switch (systemCode) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_NOT_SAME_DEVICE:
      return std::make_error_code(std::errc::cross_device_link);
    case ERROR_TOO_MANY_LINKS:
      return std::make_error_code(std::errc::too_many_links);
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return std::make_error_code(std::errc::operation_not_supported);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    default:
      if (IsMissing(systemCode)) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
      }
      return std::make_error_code(std::errc::io_error);
  }
}

FileKind Win32FileSystem::KindOf(const std::string& path, bool followLinks,
                                 std::error_code& error) {
  error.clear();
  std::wstring wide = WideFromUtf8(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before a single bit is
  // tested.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!followLinks) {
      return FileKind::Other;
    }
    attributes = FollowedAttributes(wide);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    // A missing path, or a link whose target is gone, gives None with no error; None with an error
    // means the kind could not be found out.
    if (!IsMissing(code)) {
      error = GenericFileError(code);
    }
    return FileKind::None;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::File;
}

std::error_code Win32FileSystem::MakeFolder(const std::string& path) {
  return Checked(CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr));
}

std::error_code Win32FileSystem::WriteExclusive(const std::string& path,
                                                std::span<const uint8_t> bytes) {
  // CREATE_NEW fails with file_exists when the name is taken, and share mode 0 refuses other opens
  // until the handle is closed.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes at
    // least three writes.
    auto part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, part, &written, nullptr) || written == 0) {
      std::error_code error = LastError();
      CloseHandle(file);
      // A write that reports success but takes no bytes may leave no error code; io_error keeps
      // that from reading as success.
      return error ? error : std::make_error_code(std::errc::io_error);
    }
    done += written;
  }
  return Checked(CloseHandle(file));
}

std::error_code Win32FileSystem::LinkNoReplace(const std::string& from, const std::string& to) {
  // CreateHardLinkW takes the new name first, hence the swapped order; it fails if that name
  // exists.
  return Checked(CreateHardLinkW(WideFromUtf8(to).c_str(), WideFromUtf8(from).c_str(), nullptr));
}

std::error_code Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING: a name taken meanwhile is still not replaced.
  return Checked(MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), 0));
}

std::error_code Win32FileSystem::Remove(const std::string& path) {
  return Checked(DeleteFileW(WideFromUtf8(path).c_str()));
}

}  // namespace platform::win32
