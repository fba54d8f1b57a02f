#pragma once

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/backend/sdl/FontconfigFaces.h"
#include "platform/services/FontEngine.h"

namespace platform::sdl {

// TrueType text through SDL2_ttf, in the face fontconfig finds for the name (a sans face when
// the system has none of that name; bold and italic as asked). Where fontconfig gives no face
// that opens, DejaVu Sans is looked for in the usual folders; when no font file can be opened
// at all, the built-in box font draws instead. A negative height is the character (em) height in
// pixels; a positive one the cell height.
//
// SDL2_ttf (and with it FreeType, HarfBuzz and GLib) is loaded on the first text call, not at
// start: most runs never draw text. If the library cannot be loaded, that is reported once on
// stderr and the box font draws.
class SdlFontEngine final : public FontEngine {
 public:
  static constexpr const char* kLibrary = "libSDL2_ttf-2.0.so.0";

  explicit SdlFontEngine(const char* library = kLibrary);
  ~SdlFontEngine() override;
  SdlFontEngine(const SdlFontEngine&) = delete;
  SdlFontEngine& operator=(const SdlFontEngine&) = delete;

  TSize MeasureLine(const FontSpec& font, std::string_view text) override;
  int LineHeight(const FontSpec& font) override;
  void DrawLine(PixelBuffer& target, const TRect& clip, int x, int y, const FontSpec& font,
                std::string_view text, uint32_t bgr) override;

  // With a display scale above 1, every line drawn is also noted in its target's TextRuns, so
  // the window system can draw it again sharp at that scale.
  void SetDisplayScale(int scale) { scale_ = scale; }

 private:
  struct Api;

  TTF_Font* Open(const FontSpec& font);
  std::optional<FaceFile> FaceFor(const FontSpec& font);
  const Api* Load();

  std::string library_;
  bool tried_ = false;
  std::unique_ptr<Api> api_;  // null until loaded, and when loading failed
  bool ready_ = false;
  FontconfigFaces fontconfig_;
  std::map<std::tuple<std::string, bool, bool>, std::optional<FaceFile>> faces_;
  std::map<std::tuple<std::string, int, bool, bool>, TTF_Font*> fonts_;
  int scale_ = 1;
};

}  // namespace platform::sdl
