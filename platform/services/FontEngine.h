#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/FontSpec.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform {

// Draws and measures single lines of text. Backends supply one (SDL: TrueType fonts); without
// one the built-in box font stands in, whose metrics are fixed so tests can rely on them:
// with p = |Height| (Height < 0) or Height * 4 / 5 (Height > 0), at least 1, every character
// advances (p + 1) / 2 pixels and a line is p + 2 pixels high; a visible character is drawn as
// a filled box one pixel narrower than its advance, from row 2 to row p of the line.
// GUI thread only.
class FontEngine {
 public:
  virtual ~FontEngine() = default;

  // Width of one line of `text` (no line breaks in it) and the line height of the font.
  virtual TSize MeasureLine(const FontSpec& font, std::string_view text) = 0;
  virtual int LineHeight(const FontSpec& font) = 0;
  // Draws one line with its top-left corner at (x, y) in colour `bgr` (0x00BBGGRR), touching
  // only pixels inside `clip`. The text background stays as it is.
  virtual void DrawLine(PixelBuffer& target, const TRect& clip, int x, int y, const FontSpec& font,
                        std::string_view text, uint32_t bgr) = 0;

  // The engine canvases use: the installed one, else the built-in box font.
  static FontEngine& Current();
  static void SetCurrent(FontEngine* engine);
  static FontEngine& BoxFont();
};

}  // namespace platform
