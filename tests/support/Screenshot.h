#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The X screen of $DISPLAY as an outside screenshot tool (ImageMagick's import) reads it: what
// a user would see, whoever drew it.
namespace test_support {

struct Screenshot {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;  // row by row, 0x00BBGGRR as the platform holds colours

  bool Valid() const { return Width > 0 && Height > 0; }
  // 0xFFFFFFFF, no colour of the screen's, outside the shot.
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height
               ? Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) +
                        static_cast<size_t>(x)]
               : 0xFFFFFFFFu;
  }
};

// The whole screen; an empty shot when the tool fails. With ORLENVO_SCREENSHOT_DIR set, a
// shot given a name is also kept there as `name`.ppm, to look at.
Screenshot GrabScreen(const std::string& name = {});
// A rectangle of the screen.
Screenshot GrabScreen(int left, int top, int width, int height);

// Saves the whole screen, or a rectangle of it, as an image file of the path's kind; false
// when the tool fails.
bool SaveScreen(const std::string& path);
bool SaveScreen(int left, int top, int width, int height, const std::string& path);

// A shot from the bytes of a binary PPM (P6, 8 bits); empty for anything else.
Screenshot ScreenshotFromPpm(const std::string& bytes);

}  // namespace test_support
