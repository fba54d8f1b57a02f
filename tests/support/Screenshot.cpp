/*
 * Takes screenshots by running ImageMagick's import and reading the PPM it prints. Both grabs go
 * through one helper, which hands the bytes to ScreenshotFromPpm; that parser needs no display, so
 * it can be tested with made-up bytes. Failures are not reported separately: a tool that printed
 * nothing simply yields bytes that do not parse, and so an empty shot.
 */
#include "tests/support/Screenshot.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "tests/support/Command.h"

namespace test_support {

namespace {

// The leading space lets this be appended straight to the command, and an empty string takes its
// place for the whole screen. The +repage drops the offset that cropping leaves on the image.
std::string Crop(int left, int top, int width, int height) {
  return " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
         std::to_string(left) + "+" + std::to_string(top) + " +repage";
}

Screenshot Grab(const std::string& crop, const std::string& name) {
  std::string bytes;
  RunCommand("import -window root" + crop + " -depth 8 ppm:- 2>/dev/null", &bytes);
  const char* dir = std::getenv("ORLENVO_SCREENSHOT_DIR");
  if (!name.empty() && dir != nullptr) {
    // Written before parsing, so the file shows what the tool printed even when that turns out to
    // be no valid image.
    std::ofstream(std::string(dir) + "/" + name + ".ppm", std::ios::binary) << bytes;
  }
  return ScreenshotFromPpm(bytes);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The next header number, or -1.
int Number(const std::string& bytes, size_t& pos) {
  while (pos < bytes.size() && IsSpace(bytes[pos])) {
    ++pos;
  }
  int value = -1;
  const char* first = bytes.data() + pos;
  const char* last = bytes.data() + bytes.size();
  // from_chars skips no white space, hence the loop above. It fails on text and on numbers beyond
  // an int, but accepts a minus sign, so callers must still check the range.
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end == first) {
    return -1;
  }
  pos += static_cast<size_t>(end - first);
  return value;
}

}  // namespace

Screenshot GrabScreen(const std::string& name) {
  return Grab("", name);
}

Screenshot GrabScreen(int left, int top, int width, int height) {
  return Grab(Crop(left, top, width, height), "");
}

bool SaveScreen(const std::string& path) {
  return Succeeds("import -window root " + Quoted(path) + " 2>/dev/null");
}

bool SaveScreen(int left, int top, int width, int height, const std::string& path) {
  return Succeeds("import -window root" + Crop(left, top, width, height) + " " + Quoted(path) +
                  " 2>/dev/null");
}

Screenshot ScreenshotFromPpm(const std::string& bytes) {
  // P6 <width> <height> <max> and one white space, then the pixels.
  if (bytes.compare(0, 2, "P6") != 0) {
    return {};
  }
  size_t pos = 2;
  const int w = Number(bytes, pos);
  const int h = Number(bytes, pos);
  const int maxValue = Number(bytes, pos);
  if (w <= 0 || h <= 0 || maxValue != 255 || pos >= bytes.size() || !IsSpace(bytes[pos])) {
    return {};
  }
  // Exactly one white-space byte is skipped, since the first pixel byte may itself have the value
  // of a space or newline.
  ++pos;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Compares by dividing, so a huge size in the header is refused before any memory is taken for
  // it. A 2x1 image needs 6 bytes; with 5 present, 5 / 3 = 1 is less than 2.
  if ((bytes.size() - pos) / 3 < count) {
    return {};
  }
  Screenshot shot;
  shot.Width = w;
  shot.Height = h;
  shot.Pixels.resize(count);
  // Read as unsigned: a plain char may be negative from 0x80 up, and its sign bits would spill
  // into the other channels.
  const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
  for (size_t i = 0; i < count; ++i) {
    // Red goes lowest: bytes 01 02 03 become 0x030201.
    shot.Pixels[i] = static_cast<uint32_t>(rgb[3 * i]) |
                     static_cast<uint32_t>(rgb[3 * i + 1]) << 8 |
                     static_cast<uint32_t>(rgb[3 * i + 2]) << 16;
  }
  return shot;
}

}  // namespace test_support
