#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/FontEngine.h"

namespace platform::sdl {

// TrueType text through SDL2_ttf, from the DejaVu fonts: every face name maps to DejaVu Sans
// (bold and italic to its variants). When no font file can be opened, the built-in box font
// draws instead. A negative height is the character (em) height in pixels; a positive one the
// cell height.
class SdlFontEngine final : public FontEngine {
 public:
  SdlFontEngine();
  ~SdlFontEngine() override;
  SdlFontEngine(const SdlFontEngine&) = delete;
  SdlFontEngine& operator=(const SdlFontEngine&) = delete;

  TSize MeasureLine(const FontSpec& font, std::string_view text) override;
  int LineHeight(const FontSpec& font) override;
  void DrawLine(PixelBuffer& target, const TRect& clip, int x, int y, const FontSpec& font,
                std::string_view text, uint32_t bgr) override;

 private:
  TTF_Font* Open(const FontSpec& font);

  bool ready_ = false;
  std::map<std::tuple<int, bool, bool>, TTF_Font*> fonts_;
};

}  // namespace platform::sdl
