#include "tests/platform/backend/win32/UnixTools.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Text.h"

namespace win32test {

namespace {

// A file name of the Unix side for this process's n-th exchange.
std::string ExchangeFile(const char* what) {
  static int serial = 0;
  return "/tmp/orlenvo-win32-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++serial) + "." + what;
}

// The Windows name of a Unix path (Wine's Z: drive is the root).
std::wstring WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return platform::win32::WideFromUtf8(path);
}

std::string ReadWhole(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string RunShell(const std::string& command, bool* ok) {
  const std::string out = ExchangeFile("out");
  const std::string status = ExchangeFile("status");
  // The status is written last, whole (renamed into place): once it is there, so is the output.
  const std::string script = "(" + command + ") >" + out + " 2>/dev/null; echo $? >" + status +
                             ".part; mv " + status + ".part " + status;
  // Wine splits the command line by the system's rules: one double-quoted argument for sh.
  std::string argument;
  for (char c : script) {
    argument += c == '"' ? std::string("\\\"") : std::string(1, c);
  }
  std::wstring line = L"/bin/sh -c \"" + platform::win32::WideFromUtf8(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  bool done = false;
  if (CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process) != 0) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The handle of a Unix child tells nothing of its end: wait for the status file instead.
    const std::wstring statusPath = WindowsPath(status);
    for (int waited = 0; waited < 20000; waited += 5) {
      if (GetFileAttributesW(statusPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        done = true;
        break;
      }
      Sleep(5);
    }
  }
  std::string output = ReadWhole(WindowsPath(out));
  std::string code = ReadWhole(WindowsPath(status));
  DeleteFileW(WindowsPath(out).c_str());
  DeleteFileW(WindowsPath(status).c_str());
  if (ok != nullptr) {
    *ok = done && code == "0\n";
  }
  return output;
}

bool Xdotool(const std::string& args) {
  bool ok = false;
  RunShell("xdotool " + args, &ok);
  return ok;
}

ScreenShot GrabScreen(int left, int top, int width, int height, const std::string& keepAs) {
  const std::string file = ExchangeFile("ppm");
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(left) + "+" + std::to_string(top);
  std::string command = "import -window root -crop " + crop + " +repage -depth 8 ppm:" + file;
  if (!keepAs.empty()) {
    command += " && convert " + file + " " + Quoted(keepAs);
  }
  bool ok = false;
  RunShell(command, &ok);
  std::string bytes = ReadWhole(WindowsPath(file));
  DeleteFileW(WindowsPath(file).c_str());
  ScreenShot shot;
  int w = 0;
  int h = 0;
  int maxValue = 0;
  int consumed = 0;
  if (!ok || std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxValue, &consumed) != 3 ||
      maxValue != 255 || w <= 0 || h <= 0) {
    return shot;
  }
  const size_t start = static_cast<size_t>(consumed) + 1;  // one white-space character
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (bytes.size() < start + count * 3) {
    return shot;
  }
  shot.Width = w;
  shot.Height = h;
  shot.Pixels.resize(count);
  const auto* rgb = reinterpret_cast<const uint8_t*>(bytes.data() + start);
  for (size_t i = 0; i < count; ++i) {
    shot.Pixels[i] = static_cast<uint32_t>(rgb[3 * i]) |
                     static_cast<uint32_t>(rgb[3 * i + 1]) << 8 |
                     static_cast<uint32_t>(rgb[3 * i + 2]) << 16;
  }
  return shot;
}

}  // namespace win32test
