#pragma once

// The file system of the system the tests run on, for tests of what the program does with
// real files.
#ifdef _WIN32
#include "platform/backend/win32/Win32FileSystem.h"
#else
#include "platform/backend/posix/PosixFileSystem.h"
#endif

namespace test_support {

#ifdef _WIN32
using SystemFiles = platform::win32::Win32FileSystem;
#else
using SystemFiles = platform::posix::PosixFileSystem;
#endif

}  // namespace test_support
