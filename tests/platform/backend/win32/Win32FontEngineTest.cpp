/*
 * Measures and draws lines with the font engine and checks the results by size and by pixel. Where
 * pixels are counted, the buffer starts filled with one background colour, so whatever differs
 * from it afterwards came from the text. The last test looks instead at the record of the line
 * that drawing at a display scale leaves in the buffer.
 */
#include "platform/backend/win32/Win32FontEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services/PixelBuffer.h"

// Text through GDI as the program's windows and message boxes draw it.

namespace platform::win32 {
namespace {

// A negative height asks GDI for characters of that height without internal leading, so a line is
// at least 11 pixels high.
const FontSpec kFont{"MS Sans Serif", -11, false, false};
constexpr uint32_t kBackground = 0x00C0C0C0;
constexpr uint32_t kInk = 0x00000080;  // dark red, 0x00BBGGRR

// Smoothed edge pixels count too, since any difference from the background does; Right and Bottom
// are exclusive.
int Inked(const PixelBuffer& image, const TRect& area) {
  int count = 0;
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      count += image.At(x, y) != kBackground ? 1 : 0;
    }
  }
  return count;
}

TEST(Win32FontEngineTest, MeasuresLinesByTheirTextAndTheFontsHeight) {
  Win32FontEngine fonts;
  TSize one = fonts.MeasureLine(kFont, "OK");
  TSize two = fonts.MeasureLine(kFont, "OK OK OK");
  EXPECT_GT(one.cx, 0);
  // Three words and two spaces must be wider than two words alone.
  EXPECT_GT(two.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, fonts.LineHeight(kFont));
  EXPECT_GE(one.cy, 11);
  FontSpec bigger = kFont;
  bigger.Height = -22;
  EXPECT_GT(fonts.LineHeight(bigger), one.cy);
  EXPECT_EQ(fonts.MeasureLine(kFont, "").cx, 0);
}

TEST(Win32FontEngineTest, DrawsInTheTextsColourOnlyInsideTheClip) {
  Win32FontEngine fonts;
  PixelBuffer image(120, 30, kBackground);
  const TRect clip{10, 0, 60, 30};
  // The line starts at x = 4, left of the clip's edge at 10, so its beginning must be cut off.
  fonts.DrawLine(image, clip, 4, 5, kFont, "Audio Out failed", kInk);
  EXPECT_GT(Inked(image, clip), 20);
  EXPECT_EQ(Inked(image, {0, 0, 10, 30}), 0);
  EXPECT_EQ(Inked(image, {60, 0, 120, 30}), 0);
  // The darkest pixel is the ink itself (smoothing blends towards the background).
  bool inkFound = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 10; x < 60; ++x) {
      inkFound = inkFound || image.At(x, y) == kInk;
    }
  }
  EXPECT_TRUE(inkFound);
}

TEST(Win32FontEngineTest, LinesPartlyOrWhollyOutsideTheImageTouchNothingOutside) {
  Win32FontEngine fonts;
  PixelBuffer image(40, 20, kBackground);
  // This clip reaches beyond the 40 x 20 image, so it alone cannot keep the drawing inside.
  fonts.DrawLine(image, {-100, -100, 500, 500}, -15, -6, kFont, "Partly outside", kInk);
  fonts.DrawLine(image, image.BoundsRect(), 1000, 1000, kFont, "Far away", kInk);
  fonts.DrawLine(image, image.BoundsRect(), 0, 0, kFont, std::string(100000, 'x'), kInk);
  EXPECT_GT(Inked(image, image.BoundsRect()), 0);
  PixelBuffer empty;
  fonts.DrawLine(empty, {0, 0, 10, 10}, 0, 0, kFont, "nothing to draw on", kInk);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(Win32FontEngineTest, AtADisplayScaleLinesAreNotedForSharpRedrawing) {
  Win32FontEngine fonts;
  fonts.SetDisplayScale(2);
  PixelBuffer image(100, 20, kBackground);
  fonts.DrawLine(image, image.BoundsRect(), 2, 2, kFont, "Play", kInk);
  ASSERT_EQ(image.TextRuns().size(), 1u);
  EXPECT_EQ(image.TextRuns()[0].Text, "Play");
  EXPECT_TRUE(image.Holds(image.TextRuns()[0]));
}

}  // namespace
}  // namespace platform::win32
