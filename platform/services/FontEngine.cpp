/*
 * Supplies the font engine in use, falling back to a built-in one that draws each visible byte as
 * a filled box. Measuring and drawing share the same advance and pixel height, so a measured width
 * matches where drawing ends.
 */
#include "platform/services/FontEngine.h"

#include <algorithm>

namespace platform {

namespace {

// Fixed metrics that do not depend on any font file: what headless runs draw with.
class BoxFontEngine final : public FontEngine {
 public:
  TSize MeasureLine(const FontSpec& font, std::string_view text) override {
    // Counts bytes, so a multi-byte UTF-8 character is as wide as several letters.
    return {static_cast<int>(text.size()) * Advance(font), LineHeight(font)};
  }

  int LineHeight(const FontSpec& font) override { return PixelHeight(font) + 2; }

  void DrawLine(PixelBuffer& target, const TRect& clip, int x, int y, const FontSpec& font,
                std::string_view text, uint32_t bgr) override {
    int advance = Advance(font);
    int p = PixelHeight(font);
    TRect bounds = Intersect(clip, target.BoundsRect());
    for (char c : text) {
      if (static_cast<unsigned char>(c) > ' ') {
        // Boxes stop one pixel short of the advance to leave a gap between letters.
        target.Fill(Intersect(Rect(x, y + 2, x + std::max(advance - 1, 1), y + p + 1), bounds),
                    bgr);
      }
      x += advance;
    }
  }

 private:
  static int PixelHeight(const FontSpec& font) {
    // A negative height is the pixel height itself, a positive one is scaled: -12 gives 12, 20
    // gives 16.
    int p = font.Height < 0 ? -font.Height : font.Height * 4 / 5;
    return std::max(p, 1);
  }
  static int Advance(const FontSpec& font) { return (PixelHeight(font) + 1) / 2; }
};

FontEngine* current = nullptr;

}  // namespace

FontEngine& FontEngine::BoxFont() {
  static BoxFontEngine engine;
  return engine;
}

FontEngine& FontEngine::Current() {
  return current != nullptr ? *current : BoxFont();
}

void FontEngine::SetCurrent(FontEngine* engine) {
  // The engine is not owned and must outlive its use; null brings back the box font.
  current = engine;
}

}  // namespace platform
