#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32test {

// Tests of the Windows build run under Wine on an X display; these helpers reach the Linux
// side from inside the Windows program: Wine starts a Unix program given by its Z: path as it
// would a Windows one. Commands run in /bin/sh; their output and status come back through
// files, since a Unix child's exit code does not reach the Windows side.

// Runs `command` in /bin/sh and returns its standard output; false in `ok` when it failed or
// did not end within 20 s.
std::string RunShell(const std::string& command, bool* ok = nullptr);
// Runs xdotool with `args`; false when it fails.
bool Xdotool(const std::string& args);

// A rectangle of the X screen as a screenshot tool saw it.
struct ScreenShot {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00BBGGRR, as platform colours are held

  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height ? Pixels[static_cast<size_t>(y * Width + x)]
                                                       : 0xFFFFFFFFu;
  }
};
// Grabs a screen rectangle of the display; an empty shot when the tool fails. With `keepAs`,
// the shot is also kept as that PNG file (a Unix path).
ScreenShot GrabScreen(int left, int top, int width, int height, const std::string& keepAs = "");

}  // namespace win32test
