#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/services/FontEngine.h"

namespace platform::win32 {

// Text through GDI: the face the program names (the system's substitutes stand in for one it
// lacks), at its height (negative: character height, positive: cell height, as GDI counts),
// drawn with grey-scale smoothing into a bitmap of its own and blended onto the target in the
// text's colour. A font that cannot be made falls back to the built-in box font.
class Win32FontEngine final : public FontEngine {
 public:
  Win32FontEngine();
  ~Win32FontEngine() override;
  Win32FontEngine(const Win32FontEngine&) = delete;
  Win32FontEngine& operator=(const Win32FontEngine&) = delete;

  TSize MeasureLine(const FontSpec& font, std::string_view text) override;
  int LineHeight(const FontSpec& font) override;
  void DrawLine(PixelBuffer& target, const TRect& clip, int x, int y, const FontSpec& font,
                std::string_view text, uint32_t bgr) override;

  // With a display scale above 1, every line drawn is also noted in its target's TextRuns, so
  // the window system can draw it again sharp at that scale.
  void SetDisplayScale(int scale) { scale_ = scale; }

 private:
  void* Select(const FontSpec& font);  // an HFONT selected into dc_, or null

  void* dc_;  // a memory HDC for measuring and drawing
  void* original_ = nullptr;
  std::map<std::tuple<std::string, int, bool, bool>, void*> fonts_;
  int scale_ = 1;
};

}  // namespace platform::win32
