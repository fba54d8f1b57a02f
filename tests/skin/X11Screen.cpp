/*
 * Looks at and drives the X screen by running ImageMagick's import and xdotool through the shell.
 * A grab travels as a binary PPM over a pipe, while a save lets import write the file itself. The
 * shot is filled in only after all pixel bytes have arrived, so a short read gives back an empty
 * one.
 */
#include "tests/skin/X11Screen.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace skin::test {

namespace {

// Size first, then offset: left 10, top 20, width 300, height 200 gives "300x200+10+20".
std::string Crop(int left, int top, int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" +
         std::to_string(top);
}

struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

}  // namespace

ScreenShot GrabScreen(int left, int top, int width, int height) {
  const std::string command = "import -window root -crop " + Crop(left, top, width, height) +
                              " +repage -depth 8 ppm:- 2>/dev/null";
  // The deleter runs pclose on every return path below, and is not called for a null pipe.
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  ScreenShot shot;
  if (!pipe) {
    return shot;
  }
  int w = 0;
  int h = 0;
  int maxValue = 0;
  // The fgetc takes the one white-space byte after the maximum value; left in place, it would
  // shift all colours by a byte.
  if (std::fscanf(pipe.get(), "P6 %d %d %d", &w, &h, &maxValue) != 3 || maxValue != 255 ||
      std::fgetc(pipe.get()) == EOF) {
    return shot;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  if (std::fread(rgb.data(), 1, rgb.size(), pipe.get()) != rgb.size()) {
    return shot;
  }
  shot.Width = w;
  shot.Height = h;
  shot.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < shot.Pixels.size(); ++i) {
    shot.Pixels[i] = static_cast<uint32_t>(rgb[3 * i]) |
                     static_cast<uint32_t>(rgb[3 * i + 1]) << 8 |
                     static_cast<uint32_t>(rgb[3 * i + 2]) << 16;
  }
  return shot;
}

bool SaveScreen(int left, int top, int width, int height, const std::string& path) {
  const std::string command = "import -window root -crop " + Crop(left, top, width, height) +
                              " +repage '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool Xdotool(const std::string& args) {
  const std::string command = "xdotool " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace skin::test
