#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin::test {

// A rectangle of the X screen as an external screenshot tool saw it.
struct ScreenShot {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00BBGGRR, as platform colours are held

  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height ? Pixels[static_cast<size_t>(y * Width + x)]
                                                       : 0xFFFFFFFFu;
  }
};

// Grabs a screen rectangle of $DISPLAY; an empty shot when the tool fails.
ScreenShot GrabScreen(int left, int top, int width, int height);
// Saves a screen rectangle as a PNG file; false when the tool fails.
bool SaveScreen(int left, int top, int width, int height, const std::string& path);
// Runs xdotool with `args`; false when it fails.
bool Xdotool(const std::string& args);

}  // namespace skin::test
