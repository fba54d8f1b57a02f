#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::testing {

// The X screen as the root window shows it, read through ImageMagick's import.
struct Screenshot {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;

  bool Valid() const { return Width > 0 && Height > 0; }
  // 0x00BBGGRR, as the platform holds colours.
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) {
      return 0xFFFFFFFF;
    }
    const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
  }

  // With ORLENVO_SCREENSHOT_DIR set, the shot is also kept there as `name`.ppm, to look at.
  static Screenshot Take(const std::string& name = {}) {
    Screenshot shot;
    FILE* pipe = popen("import -window root -depth 8 ppm:- 2>/dev/null", "r");
    if (pipe == nullptr) {
      return shot;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    pclose(pipe);
    const char* dir = std::getenv("ORLENVO_SCREENSHOT_DIR");
    if (!name.empty() && dir != nullptr) {
      std::string path = std::string(dir) + "/" + name + ".ppm";
      if (FILE* out = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
      }
    }
    // P6 <width> <height> <max> then the pixels.
    size_t pos = 0;
    auto token = [&]() {
      while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\n' || bytes[pos] == '\r' ||
                                    bytes[pos] == '\t')) {
        ++pos;
      }
      std::string t;
      while (pos < bytes.size() && bytes[pos] != ' ' && bytes[pos] != '\n' && bytes[pos] != '\r' &&
             bytes[pos] != '\t') {
        t.push_back(static_cast<char>(bytes[pos++]));
      }
      return t;
    };
    if (token() != "P6") {
      return shot;
    }
    int w = std::stoi(token());
    int h = std::stoi(token());
    token();  // max value
    ++pos;    // the single white space before the pixels
    size_t need = static_cast<size_t>(w) * h * 3;
    if (bytes.size() < pos + need) {
      return shot;
    }
    shot.Width = w;
    shot.Height = h;
    shot.Rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                    bytes.begin() + static_cast<std::ptrdiff_t>(pos + need));
    return shot;
  }
};

}  // namespace platform::testing
