#pragma once

// A line of text as the program's message boxes draw it: the form's font through the font
// engine in use, black on the button face. Drawn by the Linux tests with the SDL engine and by
// orlenvo_wine_probe.exe with the GDI one, so that each finds a box's lines on the screen.
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct TextPicture {
  int Width = 0;
  int Height = 0;
  uint32_t Face = 0;             // 0x00RRGGBB of the background
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB, row by row
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
};

// Needs a current font engine.
TextPicture DrawBoxLine(const std::string& line);

}  // namespace e2e
