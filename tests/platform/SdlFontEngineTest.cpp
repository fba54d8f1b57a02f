#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/backend/sdl/SdlFontEngine.h"

namespace platform {
namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

const FontSpec kFont{"MS Sans Serif", -11, false, false};

// Each test runs in its own process (one per discovered test), so the maps show what this
// engine loaded.
TEST(SdlFontEngineTest, LoadsTheTextLibraryOnlyWhenTextIsFirstMeasured) {
  sdl::SdlFontEngine engine;
  EXPECT_FALSE(Mapped("libSDL2_ttf")) << "loaded before any text";
  TSize size = engine.MeasureLine(kFont, "Rirav");
  EXPECT_TRUE(Mapped("libSDL2_ttf"));
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  // TrueType metrics, not the box font's fixed advance (narrow letters show it).
  EXPECT_LT(engine.MeasureLine(kFont, "illicit").cx,
            FontEngine::BoxFont().MeasureLine(kFont, "illicit").cx);
}

TEST(SdlFontEngineTest, WithoutTheTextLibraryTheBoxFontMeasuresAndDraws) {
  sdl::SdlFontEngine engine("libno-such-text-library.so.0");
  FontEngine& box = FontEngine::BoxFont();
  for (const char* text : {"", "Rirav", "Audio Out failed because: "}) {
    EXPECT_EQ(engine.MeasureLine(kFont, text), box.MeasureLine(kFont, text)) << text;
  }
  EXPECT_EQ(engine.LineHeight(kFont), box.LineHeight(kFont));
  PixelBuffer drawn(80, 20, 0xFFFFFF);
  PixelBuffer expected(80, 20, 0xFFFFFF);
  engine.DrawLine(drawn, drawn.BoundsRect(), 3, 2, kFont, "Rirav", 0x000000);
  box.DrawLine(expected, expected.BoundsRect(), 3, 2, kFont, "Rirav", 0x000000);
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, PixelBuffer(80, 20, 0xFFFFFF));
}

}  // namespace
}  // namespace platform
