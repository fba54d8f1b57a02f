#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/backend/sdl/SdlDisplayScale.h"
#include "platform/services/DisplayScale.h"
#include "platform/services/FontEngine.h"
#include "platform/services/ScaledImage.h"

namespace platform {
namespace {

TEST(DisplayScaleTest, TheFirstUsableSourceDecidesRoundedDownAndKeptInRange) {
  struct Case {
    const char* Override;
    std::optional<double> Output;
    const char* Gdk;
    std::optional<std::string> Dpi;
    int Scale;
    bool Problem;
  };
  const Case cases[] = {
      {nullptr, {}, nullptr, {}, 1, false},       // nothing said
      {nullptr, {}, nullptr, "96", 1, false},     // Xft.dpi in steps of 96
      {nullptr, {}, nullptr, "144", 1, false},    // 1.5 rounds down
      {nullptr, {}, nullptr, "192", 2, false},    //
      {nullptr, {}, nullptr, "287.9", 2, false},  //
      {nullptr, {}, nullptr, "288", 3, false},    //
      {nullptr, {}, nullptr, "72", 1, false},     // never below 1
      {nullptr, {}, nullptr, "lots", 1, false},   // not a number: not said
      {nullptr, {}, "2", "96", 2, false},         // GDK_SCALE over Xft.dpi
      {nullptr, {}, "0", "192", 2, false},        // an unusable GDK_SCALE says nothing
      {nullptr, 2.0, "3", "288", 2, false},       // the output's scale over both
      {nullptr, 1.25, nullptr, "192", 1, false},  // a fractional output rounds down
      {nullptr, -1.0, nullptr, "192", 2, false},  // a nonsense output says nothing
      {"3", 2.0, "2", "192", 3, false},           // the override over all
      {"1", {}, nullptr, "192", 1, false},        // also downwards
      {" 2 ", {}, nullptr, {}, 2, false},         // spaces around it
      {"2.9", {}, nullptr, {}, 2, false},         //
      {"0.5", {}, nullptr, "192", 1, false},      // a positive number below 1 is 1
      {"1000", {}, nullptr, {}, kMaxDisplayScale, false},
      {"", {}, nullptr, "192", 2, false},  // empty: as if unset
      {"0", {}, nullptr, "192", 2, true},  // unusable: reported, ignored
      {"-2", {}, nullptr, "192", 2, true},
      {"two", {}, nullptr, "192", 2, true},
      {"2x", {}, nullptr, {}, 1, true},
      {"0x10", {}, nullptr, {}, 1, true},
      {"inf", {}, nullptr, {}, 1, true},
      {"nan", {}, nullptr, {}, 1, true},
      {"1e400", {}, nullptr, {}, 1, true},
  };
  for (const Case& c : cases) {
    DisplayScaleSources sources{c.Override, c.Output, c.Gdk, c.Dpi};
    DisplayScaleChoice choice = ChooseDisplayScale(sources);
    SCOPED_TRACE(std::string("override ") + (c.Override ? c.Override : "(unset)") + ", gdk " +
                 (c.Gdk ? c.Gdk : "(unset)") + ", dpi " + c.Dpi.value_or("(unset)"));
    EXPECT_EQ(choice.Scale, c.Scale);
    EXPECT_EQ(!choice.Problem.empty(), c.Problem) << choice.Problem;
  }
}

TEST(DisplayScaleTest, XftDpiIsReadFromTheDesktopsResourceText) {
  EXPECT_EQ(sdl::XResourceValue("Xft.dpi:\t192\n", "Xft.dpi"), "192");
  EXPECT_EQ(sdl::XResourceValue("Xcursor.size: 48\nXft.dpi:  144\nXft.hinting: 1\n", "Xft.dpi"),
            "144");
  EXPECT_EQ(sdl::XResourceValue("Xft.antialias: 1\n", "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue("", "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue(nullptr, "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue("::: not resources\n\x01\x02", "Xft.dpi"), std::nullopt);
}

TEST(ScaledImageTest, EveryPixelBecomesAnExactBlockOfTheAreaClippedToTheImage) {
  PixelBuffer source(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      source.Set(x, y, static_cast<uint32_t>(0x10 * (y * 3 + x) + 1));
    }
  }
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    // The area reaches beyond the image on the left and the bottom: only its inside counts.
    PixelBuffer out = ScaledArea(source, Rect(-4, 0, 3, 9), scale, nullptr);
    ASSERT_EQ(out.Width(), 3 * scale);
    ASSERT_EQ(out.Height(), 2 * scale);
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) {
        ASSERT_EQ(out.At(x, y), source.At(x / scale, y / scale)) << x << "," << y;
      }
    }
    PixelBuffer part = ScaledArea(source, Rect(1, 1, 3, 2), scale, nullptr);
    ASSERT_EQ(part.Width(), 2 * scale);
    EXPECT_EQ(part.At(0, 0), source.At(1, 1));
    EXPECT_EQ(part.At(2 * scale - 1, scale - 1), source.At(2, 1));
  }
  EXPECT_TRUE(ScaledArea(source, Rect(5, 5, 9, 9), 2, nullptr).IsEmpty());
  EXPECT_TRUE(ScaledArea(PixelBuffer(), Rect(0, 0, 9, 9), 2, nullptr).IsEmpty());
}

TEST(ScaledImageTest, DisplayCoordinatesRoundTowardsMinusInfinity) {
  struct Case {
    int Value, Scale, Unscaled;
  };
  for (const Case& c :
       {Case{0, 2, 0}, Case{1, 2, 0}, Case{5, 2, 2}, Case{-1, 2, -1}, Case{-2, 2, -1},
        Case{-3, 2, -2}, Case{-1, 3, -1}, Case{8, 3, 2}, Case{-7, 1, -7}, Case{7, 0, 7}}) {
    EXPECT_EQ(UnscaledCoordinate(c.Value, c.Scale), c.Unscaled) << c.Value << " / " << c.Scale;
  }
  EXPECT_EQ(ScaledRect(Rect(1, 2, 4, 6), 3), Rect(3, 6, 12, 18));
}

// A line noted as drawn, over a plain background, as a font engine with a display scale
// leaves it.
TextRun NoteLine(PixelBuffer& image, FontEngine& engine, const FontSpec& font, int x, int y,
                 const char* text, TRect clip = Rect(0, 0, 1 << 20, 1 << 20)) {
  TSize extent = engine.MeasureLine(font, text);
  clip = Intersect(clip, image.BoundsRect());
  TRect box = Intersect(Bounds(x, y, extent.cx, extent.cy), clip);
  auto pixels = [&] {
    std::vector<uint32_t> p;
    for (int py = box.Top; py < box.Bottom; ++py) {
      for (int px = box.Left; px < box.Right; ++px) {
        p.push_back(image.At(px, py));
      }
    }
    return p;
  };
  TextRun run{box, x, y, extent, font, text, 0x000000, pixels(), {}};
  engine.DrawLine(image, clip, x, y, font, text, 0x000000);
  run.Drawn = pixels();
  image.AddTextRun(run);
  return run;
}

TEST(ScaledImageTest, TextThatStillStandsIsDrawnAgainAtTheLargerSizeNotEnlarged) {
  FontEngine& box = FontEngine::BoxFont();
  const FontSpec font{"Sans", -8, false, false};
  const FontSpec big{"Sans", -16, false, false};
  PixelBuffer image(40, 20, 0xFFFFFF);
  NoteLine(image, box, font, 4, 3, "OK");

  // At twice the size: the line as the box font draws it at height 16, not the 8-pixel line
  // with each pixel doubled; centred on the doubled line (its 18 rows on 20).
  PixelBuffer sharp = ScaledArea(image, image.BoundsRect(), 2, &box);
  PixelBuffer expected(80, 40, 0xFFFFFF);
  box.DrawLine(expected, expected.BoundsRect(), 8, 7, big, "OK", 0x000000);
  EXPECT_EQ(sharp, expected);
  EXPECT_NE(sharp, ScaledArea(image, image.BoundsRect(), 2, nullptr));
  EXPECT_TRUE(sharp.TextRuns().empty());

  // Part of the window: the same pixels as that part of the whole.
  PixelBuffer part = ScaledArea(image, Rect(5, 4, 12, 9), 2, &box);
  PixelBuffer whole = ScaledArea(image, image.BoundsRect(), 2, &box);
  for (int y = 0; y < part.Height(); ++y) {
    for (int x = 0; x < part.Width(); ++x) {
      ASSERT_EQ(part.At(x, y), whole.At(x + 10, y + 8)) << x << "," << y;
    }
  }

  // Something drawn over the line: it no longer stands, and its pixels are enlarged as they are.
  image.Fill(Rect(5, 5, 6, 6), 0x0000FF);
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box),
            ScaledArea(image, image.BoundsRect(), 2, nullptr));
}

TEST(ScaledImageTest, ALineDrawnAgainElsewhereLeavesTheOldOneBehindAndTheNotesStayFew) {
  FontEngine& box = FontEngine::BoxFont();
  const FontSpec font{"Sans", -8, false, false};
  PixelBuffer image(400, 20, 0xFFFFFF);
  NoteLine(image, box, font, 4, 3, "OK");
  NoteLine(image, box, font, 4, 3, "OK");  // the same line again: it replaces the first
  EXPECT_EQ(image.TextRuns().size(), 1u);
  // A pressed button's caption: its face filled again, the line one pixel lower.
  image.Fill(Rect(0, 0, 30, 20), 0xFFFFFF);
  NoteLine(image, box, font, 5, 4, "OK");
  PixelBuffer expected(800, 40, 0xFFFFFF);
  box.DrawLine(expected, expected.BoundsRect(), 10, 9, FontSpec{"Sans", -16, false, false}, "OK",
               0x000000);
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box), expected);

  // Part of it painted again (a repaint clipped to its right half): still sharp as a whole.
  NoteLine(image, box, font, 5, 4, "OK", Rect(9, 0, 30, 20));
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box), expected);

  for (int i = 0; i < 100; ++i) {
    NoteLine(image, box, font, (i * 10) % 390, 10, "i");
  }
  EXPECT_LE(image.TextRuns().size(), PixelBuffer::kMaxTextRuns);
  // A copy's pixels equal the original's whatever notes they carry.
  PixelBuffer copy(image.Width(), image.Height());
  copy.CopyFrom(image, image.BoundsRect(), 0, 0, copy.BoundsRect());
  EXPECT_EQ(copy, image);
}

}  // namespace
}  // namespace platform
