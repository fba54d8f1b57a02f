/*
 * Exercises a glyph that cuts a strip of side-by-side images into cached slots, each an image and
 * a mask, and draws them for the four button looks. A strip comes in through AssignStrip, which
 * may change the image count, or through the glyph's own Strip bitmap, which leaves the count
 * alone. StateImage builds a look's slot on demand; StateIndex only reports one already built, and
 * SharedList is null until something has been built. Changes to the strip or the count drop the
 * slots and notify. The fixtures watch SharedGlyphCache, which must be null once a test's glyphs
 * are gone.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "skin/ButtonGlyph.h"
#include "tests/skin/SkinFixtures.h"

namespace skin {
namespace {

using platform::TBitmap;
using platform::TColor;
using platform::TRect;
using test::kKey;
using test::kLookColor;

std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& bytes) {
  auto bitmap = std::make_unique<TBitmap>();
  EXPECT_TRUE(bitmap->LoadFromBytes(bytes));
  return bitmap;
}

// The colour a built image shows at (x, y), or clNone where its mask leaves it transparent.
TColor Built(TButtonGlyph& glyph, TVisualState look, int x, int y) {
  const int slot = glyph.StateImage(look);
  EXPECT_NE(slot, -1);
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // above and the helper leaves by hand before -1 is used as a slot.
  if (slot == -1) {
    return platform::clNone;
  }
  // Fetched after StateImage, because the list does not exist before the first slot is built.
  TGlyphList* list = glyph.SharedList();
  // The mask holds one entry per pixel, row by row: in an image 4 wide, (1, 2) is entry 2 * 4 + 1
  // = 9.
  const size_t at = static_cast<size_t>(y * list->Width() + x);
  if (list->Mask(slot).at(at) == 0) {
    return platform::clNone;
  }
  return static_cast<TColor>(list->Image(slot).At(x, y));
}

// TearDown runs after the locals of the test body are destroyed, so a cache still there at that
// point means that a glyph did not let go of it.
class ButtonGlyphTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SharedGlyphCache, nullptr); }
  void TearDown() override { EXPECT_EQ(SharedGlyphCache, nullptr); }
};

TEST_F(ButtonGlyphTest, StartsEmptyWithOneImageAndOliveKey) {
  TButtonGlyph glyph;
  EXPECT_NE(SharedGlyphCache, nullptr);
  EXPECT_EQ(glyph.NumGlyphs(), 1);
  EXPECT_EQ(glyph.MaskColor(), platform::RGB(128, 128, 0));
  for (TVisualState look : {vsUp, vsDisabled, vsDown, vsHot}) {
    EXPECT_EQ(glyph.StateIndex(look), -1);
    EXPECT_EQ(glyph.StateImage(look), -1);  // nothing to cut from an empty strip
  }
  EXPECT_EQ(glyph.SharedList(), nullptr);
}

// StartCount is the image count set before the strip arrives, Count the one expected afterwards;
// ImageWidth is Width / Count.
struct ProportionCase {
  int Width, Height, StartCount, Count, ImageWidth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const ProportionCase& c, std::ostream* os) {
  *os << c.Width << "x" << c.Height << " from " << c.StartCount;
}

class AssignStripProportions : public ::testing::TestWithParam<ProportionCase> {
 protected:
  void TearDown() override { EXPECT_EQ(SharedGlyphCache, nullptr); }
};

// A width that is a whole multiple of the height gives the count, 172 / 43 = 4, but five squares,
// 250 / 50, give 1. Otherwise the count set before stands: 600 / 89 is not whole, so 4 images of
// 150 remain.
TEST_P(AssignStripProportions, TakesImageCountFromSquareImages) {
  const ProportionCase& c = GetParam();
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(static_cast<TNumGlyphs>(c.StartCount));
  TBitmap strip(c.Width, c.Height);
  glyph.AssignStrip(&strip);
  EXPECT_EQ(glyph.NumGlyphs(), c.Count);
  ASSERT_NE(glyph.StateImage(vsUp), -1);
  EXPECT_EQ(glyph.SharedList()->Width(), c.ImageWidth);
  EXPECT_EQ(glyph.SharedList()->Height(), c.Height);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Strips, AssignStripProportions, ::testing::Values(
    ProportionCase{172, 43, 1, 4, 43},   // four square images
    ProportionCase{600, 89, 4, 4, 150},  // not a multiple of its height: the count stays
    ProportionCase{420, 52, 4, 4, 105},
    ProportionCase{50, 50, 4, 1, 50},    // square
    ProportionCase{250, 50, 4, 1, 250},  // five square images count as one
    ProportionCase{100, 50, 4, 2, 50}));
// clang-format on

TEST_F(ButtonGlyphTest, StripReadIntoPlaceKeepsTheCountAndDropsImages) {
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  int changes = 0;
  // Hooked up after the count was set, so that only the load below is counted.
  glyph.OnGlyphChange = [&](platform::TObject*) { ++changes; };
  // AssignStrip would set the count to 1 for a square strip; loading into the glyph's own bitmap
  // skips that step.
  glyph.Strip()->LoadFromBytes(test::MakeStrip(6, 6, 1));  // one square image
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(glyph.NumGlyphs(), 4);
  EXPECT_EQ(glyph.MaskColor(), kKey);  // the strip's bottom-left pixel
}

TEST_F(ButtonGlyphTest, AssignNullEmptiesTheStrip) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(4, 4));
  glyph.AssignStrip(strip.get());
  // An image has to exist first, or the null list below would prove nothing about dropping it.
  ASSERT_NE(glyph.StateImage(vsUp), -1);
  glyph.AssignStrip(nullptr);
  EXPECT_TRUE(glyph.Strip()->Empty());
  EXPECT_EQ(glyph.SharedList(), nullptr);
  EXPECT_EQ(glyph.StateImage(vsUp), -1);
  // The 16 x 4 strip had set the count to 4, and that count outlives the strip.
  EXPECT_EQ(glyph.NumGlyphs(), 4);
}

struct LookCase {
  int Count;
  TVisualState Look;
  int StripImage;      // the strip image the look shows
  int SharesSlotWith;  // a look whose cached slot it uses, or -1 for a slot of its own
};

void PrintTo(const LookCase& c, std::ostream* os) {
  *os << c.Count << " images, look " << int(c.Look);
}

class LookRule : public ::testing::TestWithParam<LookCase> {
 protected:
  void TearDown() override { EXPECT_EQ(SharedGlyphCache, nullptr); }
};

// A look without an image of its own falls back to image 0, but showing the same image does not
// mean sharing a slot. With one image, down uses the slot of up, while disabled and hot show image
// 0 from slots of their own.
TEST_P(LookRule, ShowsItsStripImageFromItsSlot) {
  const LookCase& c = GetParam();
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(4, 3, c.Count));
  glyph.SetNumGlyphs(static_cast<TNumGlyphs>(c.Count));
  // Assigned in place to keep the count: AssignStrip would take three images of 4 x 3, a strip of
  // 12 x 3, for four square ones.
  glyph.Strip()->Assign(strip.get());
  // Build every other look first, so the slots can be compared.
  for (TVisualState other : {vsUp, vsDisabled, vsDown, vsHot}) {
    if (other != c.Look) {
      glyph.StateImage(other);
    }
  }
  const int slot = glyph.StateImage(c.Look);
  EXPECT_EQ(Built(glyph, c.Look, 1, 0), kLookColor[c.StripImage]);
  EXPECT_EQ(Built(glyph, c.Look, 1, 2), platform::clNone);  // key colour: transparent
  for (TVisualState other : {vsUp, vsDisabled, vsDown, vsHot}) {
    if (other == c.Look) {
      continue;
    }
    if (other == c.SharesSlotWith) {
      EXPECT_EQ(glyph.StateImage(other), slot) << "look " << int(other);
    } else {
      EXPECT_NE(glyph.StateImage(other), slot) << "look " << int(other);
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Counts, LookRule, ::testing::Values(
    LookCase{1, vsUp, 0, vsDown},  LookCase{1, vsDown, 0, vsUp},
    LookCase{1, vsDisabled, 0, -1}, LookCase{1, vsHot, 0, -1},
    LookCase{2, vsDown, 0, vsUp},  LookCase{2, vsDisabled, 1, -1}, LookCase{2, vsHot, 0, -1},
    LookCase{3, vsDown, 2, -1},    LookCase{3, vsHot, 0, -1},
    LookCase{4, vsUp, 0, -1},      LookCase{4, vsDisabled, 1, -1},
    LookCase{4, vsDown, 2, -1},    LookCase{4, vsHot, 3, -1}));
// clang-format on

// The program's strips are built-in bytes: their images are references the list decodes when
// it draws, and each look shows what the same strip read from a file shows, in every count.
TEST_F(ButtonGlyphTest, ImagesOfABuiltInStripHoldNoPixelsAndShowWhatReadBytesShow) {
  // The strip image each look shows (up, disabled, down, hot) for 1 to 4 images.
  constexpr int kShows[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}};
  for (int count = 1; count <= 4; ++count) {
    SCOPED_TRACE(count);
    static std::vector<std::vector<uint8_t>> strips;  // built-in bytes outlive their bitmaps
    // Growing the outer vector moves the inner ones but not their heap bytes, so addresses of
    // earlier strips stay valid.
    strips.push_back(test::MakeStrip(5, 4, count));
    TButtonGlyph fromBytes;
    TButtonGlyph builtIn;
    fromBytes.Strip()->LoadFromBytes(strips.back());
    ASSERT_TRUE(builtIn.Strip()->LoadFromBuiltIn(strips.back()));
    fromBytes.SetNumGlyphs(static_cast<TNumGlyphs>(count));
    builtIn.SetNumGlyphs(static_cast<TNumGlyphs>(count));
    for (TVisualState look : {vsUp, vsDisabled, vsDown, vsHot}) {
      SCOPED_TRACE(int(look));
      const int slot = builtIn.StateImage(look);
      const int readSlot = fromBytes.StateImage(look);
      ASSERT_NE(slot, -1);
      EXPECT_FALSE(builtIn.SharedList()->HoldsPixels(slot));
      EXPECT_EQ(builtIn.SharedList()->Image(slot), fromBytes.SharedList()->Image(readSlot));
      EXPECT_EQ(builtIn.SharedList()->Mask(slot), fromBytes.SharedList()->Mask(readSlot));
      TBitmap a(9, 7);
      TBitmap b(9, 7);
      builtIn.Draw(*a.Canvas(), TRect{1, 1, 8, 6}, "", blGlyphLeft, -1, 4, look);
      fromBytes.Draw(*b.Canvas(), TRect{1, 1, 8, 6}, "", blGlyphLeft, -1, 4, look);
      EXPECT_EQ(a.Pixels(), b.Pixels());
      // Equal bitmaps alone would also result if neither glyph drew anything; this pins the
      // picture to the expected strip image.
      EXPECT_EQ(a.Pixel(2, 1), kLookColor[kShows[count - 1][look]]);
    }
    // Checked after building and drawing all four looks, so neither step may decode the strip
    // itself.
    EXPECT_FALSE(builtIn.Strip()->PixelsDecoded());
  }
  // Damaged built-in bytes give an empty strip that builds and draws nothing.
  static std::vector<uint8_t> damaged = test::MakeStrip(5, 4);
  damaged.resize(damaged.size() - 3);
  TButtonGlyph glyph;
  EXPECT_FALSE(glyph.Strip()->LoadFromBuiltIn(damaged));
  EXPECT_TRUE(glyph.Strip()->Empty());
  EXPECT_EQ(glyph.StateImage(vsUp), -1);
  EXPECT_EQ(glyph.SharedList(), nullptr);
  TBitmap paper(6, 6);
  glyph.Draw(*paper.Canvas(), TRect{0, 0, 6, 6}, "", blGlyphLeft, -1, 4, vsUp);
  EXPECT_EQ(paper.Pixels(), TBitmap(6, 6).Pixels());
}

TEST_F(ButtonGlyphTest, RemainderColumnsAreNeverShown) {
  // 10 columns in 4 images: each image is 2 wide; columns 8 and 9 belong to none.
  std::vector<TColor> palette;
  // Gives each of the 20 pixels its own red, from 10 to 200, so a colour names the exact strip
  // pixel it came from.
  for (int i = 0; i < 20; ++i) {
    palette.push_back(platform::RGB(static_cast<uint8_t>(10 * i + 10), 0, 0));
  }
  auto strip =
      Load(test::MakeBmp8(10, 2, palette, [](int x, int y) { return uint8_t(x + 10 * y); }));
  TButtonGlyph glyph;
  // Set by hand and kept by the in-place Assign; AssignStrip would see five squares in 10 x 2 and
  // make the count 1.
  glyph.SetNumGlyphs(4);
  glyph.Strip()->Assign(strip.get());
  // Pixel (0, 1) of each image is its key; (1, 1) and the top row are drawn.
  EXPECT_EQ(Built(glyph, vsHot, 0, 0), palette[6]);
  EXPECT_EQ(Built(glyph, vsHot, 1, 0), palette[7]);
  // Hot is image 3, whose columns start at 3 * 2 = 6, so its pixel (1, 1) is strip pixel (7, 1),
  // palette entry 7 + 10 = 17.
  EXPECT_EQ(Built(glyph, vsHot, 1, 1), palette[17]);
  // This pixel is palette[16], while the strip's own bottom-left is palette[10]: the key is taken
  // from each cut image, not once for the strip.
  EXPECT_EQ(Built(glyph, vsHot, 0, 1), platform::clNone);
  EXPECT_EQ(glyph.SharedList()->Width(), 2);
}

TEST_F(ButtonGlyphTest, StripNarrowerThanItsCountBuildsNothing) {
  TButtonGlyph glyph;
  glyph.SetNumGlyphs(4);
  // Three columns shared by four images leave 3 / 4 = 0 columns for each.
  glyph.Strip()->SetSize(3, 5);
  EXPECT_EQ(glyph.StateImage(vsUp), -1);
  EXPECT_EQ(glyph.SharedList(), nullptr);
}

TEST_F(ButtonGlyphTest, FixedTransparentColourIsTheKey) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(4, 4));
  // Set on the source bitmap, so AssignStrip must carry the fixed colour over along with the
  // pixels. It then replaces the bottom-left pixel as the key.
  strip->SetTransparentColor(kLookColor[0]);
  glyph.AssignStrip(strip.get());
  EXPECT_EQ(glyph.MaskColor(), kLookColor[0]);
  EXPECT_EQ(Built(glyph, vsUp, 1, 0), platform::clNone);
  EXPECT_EQ(Built(glyph, vsUp, 1, 3), kKey);  // no longer the key: drawn
}

TEST_F(ButtonGlyphTest, AnyStripChangeDropsImagesAndNotifies) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(4, 4));
  glyph.AssignStrip(strip.get());
  int changes = 0;
  glyph.OnGlyphChange = [&](platform::TObject*) { ++changes; };
  ASSERT_NE(glyph.StateImage(vsUp), -1);
  ASSERT_NE(glyph.StateImage(vsHot), -1);
  // Building lets the strip give back its system resources; its pixels stay.
  EXPECT_FALSE(glyph.Strip()->HandleAllocated());
  EXPECT_EQ(glyph.Strip()->Pixel(1, 0), kLookColor[0]);

  // Drawing on the strip's canvas counts as a strip change, just like loading or assigning. The
  // pixel lies outside the key row, so the rebuilt image can show it.
  glyph.Strip()->Canvas()->SetPixel(1, 0, platform::clWhite);
  EXPECT_EQ(changes, 1);
  for (TVisualState look : {vsUp, vsDisabled, vsDown, vsHot}) {
    // Asked through StateIndex, since StateImage would rebuild the slot and hide that it had been
    // dropped.
    EXPECT_EQ(glyph.StateIndex(look), -1);
  }
  EXPECT_EQ(glyph.SharedList(), nullptr);
  EXPECT_EQ(Built(glyph, vsUp, 1, 0), platform::clWhite);  // rebuilt from the new pixels
}

TEST_F(ButtonGlyphTest, ChangingTheCountDropsImagesAndNotifies) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(4, 4));
  glyph.AssignStrip(strip.get());
  int changes = 0;
  glyph.OnGlyphChange = [&](platform::TObject*) { ++changes; };
  ASSERT_NE(glyph.StateImage(vsDisabled), -1);
  // Neither call may disturb the built images: 0 is ignored, and 4 is already the count.
  glyph.SetNumGlyphs(0);
  glyph.SetNumGlyphs(4);
  EXPECT_EQ(changes, 0);
  EXPECT_NE(glyph.StateIndex(vsDisabled), -1);
  glyph.SetNumGlyphs(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(glyph.StateIndex(vsDisabled), -1);
  // The 16-wide strip now splits into two images, and disabled shows the second: its column 5 is
  // strip column 8 + 5 = 13, which lies in the fourth of the original images.
  EXPECT_EQ(Built(glyph, vsDisabled, 5, 0), kLookColor[3]);  // images are now 8 wide
}

// A canvas to draw on: a bitmap filled with one colour.
std::unique_ptr<TBitmap> Paper(int width, int height, TColor color) {
  auto paper = std::make_unique<TBitmap>(width, height);
  paper->Canvas()->Brush()->SetColor(color);
  paper->Canvas()->FillRect(TRect{0, 0, width, height});
  return paper;
}

TEST_F(ButtonGlyphTest, ComputeLayoutMeasuresTheCaptionInTheCanvasFont) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(8, 8));
  glyph.AssignStrip(strip.get());
  ASSERT_EQ(glyph.NumGlyphs(), 4);
  auto paper = Paper(60, 50, platform::clWhite);
  platform::TCanvas& canvas = *paper->Canvas();
  // Measured on the canvas that the layout uses, so the expected numbers follow its font. Were the
  // text 11 wide, the free 40 - 8 - 11 = 21 pixels would make three gaps of 7, with the glyph at x
  // = 12 and the caption at x = 27.
  const platform::TSize text = canvas.TextExtent("Ab");
  ASSERT_GT(text.cx, 0);
  // A 40 x 30 box at (5, 7); margin and spacing share the free length equally.
  const int share = (40 - 8 - text.cx) / 3;
  const GlyphLayoutResult r =
      glyph.ComputeLayout(canvas, TRect{5, 7, 45, 37}, "Ab", blGlyphLeft, -1, -1);
  // In this layout the glyph stays at the top edge of the box, y = 7; only the caption is centred
  // vertically.
  EXPECT_EQ(r.GlyphPos, (platform::TPoint{5 + share, 7}));
  const int captionLeft = 5 + share + 8 + share;
  // The added 1 puts an odd leftover pixel above the text: a height of 13 leaves 17, split into 9
  // above and 8 below.
  const int captionTop = 7 + (30 - text.cy + 1) / 2;
  EXPECT_EQ(r.CaptionRect,
            (TRect{captionLeft, captionTop, captionLeft + text.cx, captionTop + text.cy}));
}

TEST_F(ButtonGlyphTest, DrawShowsTheImageThroughItsMask) {
  TButtonGlyph glyph;
  auto strip = Load(test::MakeStrip(6, 6));
  glyph.AssignStrip(strip.get());
  ASSERT_EQ(glyph.NumGlyphs(), 4);
  auto paper = Paper(8, 8, platform::clWhite);
  // The box is exactly the size of the 6 x 6 image, so canvas pixel (1, 1) is image pixel (0, 0),
  // and canvas row 6 is the image's bottom row.
  glyph.Draw(*paper->Canvas(), TRect{1, 1, 7, 7}, "", blGlyphLeft, -1, 4, vsDown);
  EXPECT_EQ(paper->Pixel(0, 0), platform::clWhite);
  EXPECT_EQ(paper->Pixel(1, 1), kLookColor[vsDown]);
  EXPECT_EQ(paper->Pixel(6, 5), kLookColor[vsDown]);
  EXPECT_EQ(paper->Pixel(7, 5), platform::clWhite);
  EXPECT_EQ(paper->Pixel(3, 6), platform::clWhite);  // the key row leaves the canvas alone
}

TEST_F(ButtonGlyphTest, DisabledCaptionIsShadowOverHighlight) {
  TButtonGlyph glyph;
  auto paper = Paper(40, 30, platform::clNavy);
  platform::TCanvas& canvas = *paper->Canvas();
  // Red appears in neither copy of a disabled caption, so a pixel drawn in the font's own colour
  // would fail the scan below.
  canvas.Font()->SetColor(platform::clRed);
  const platform::TSize text = canvas.TextExtent("I");
  glyph.DrawCaption(canvas, "I", TRect{4, 4, 30, 20}, vsDisabled);
  const TColor shadow = platform::GetSysColor(platform::COLOR_BTNSHADOW);
  const TColor highlight = platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT);
  // With equal colours the scan would count all the ink as shadow and could not tell the two
  // copies apart.
  ASSERT_NE(shadow, highlight);
  // The lowest, rightmost inked pixel of the highlight copy lies one beyond the shadow's.
  int shadowPixels = 0;
  int highlightPixels = 0;
  int lastHighlightX = -1;
  int lastShadowX = -1;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const TColor c = paper->Pixel(x, y);
      if (c == shadow) {
        ++shadowPixels;
        lastShadowX = std::max(lastShadowX, x);
        // Only the shadow copy is held to the measured text width; the highlight copy reaches one
        // column further.
        EXPECT_GE(x, 4);
        EXPECT_LT(x, 4 + text.cx);
      } else if (c == highlight) {
        ++highlightPixels;
        lastHighlightX = std::max(lastHighlightX, x);
      } else {
        EXPECT_EQ(c, platform::clNavy) << x << "," << y;  // no background, no font colour
      }
    }
  }
  EXPECT_GT(shadowPixels, 0);
  EXPECT_GT(highlightPixels, 0);
  EXPECT_EQ(lastHighlightX, lastShadowX + 1);
  // DrawCaption leaves the font changed, so a caller that draws more text must set its colour
  // again. The font holds the symbolic system colour, while the pixels hold the value GetSysColor
  // resolves it to.
  EXPECT_EQ(canvas.Font()->Color(), platform::clBtnShadow);
}

TEST_F(ButtonGlyphTest, CaptionIsCentredOnOneLineInTheFontColour) {
  TButtonGlyph glyph;
  auto paper = Paper(40, 30, platform::clWhite);
  platform::TCanvas& canvas = *paper->Canvas();
  canvas.Font()->SetColor(platform::clRed);
  // A solid blue brush would show as blue behind the letters if the caption were drawn with a text
  // background.
  canvas.Brush()->SetStyle(platform::bsSolid);
  canvas.Brush()->SetColor(platform::clBlue);
  const platform::TSize text = canvas.TextExtent("II");
  glyph.DrawCaption(canvas, "II", TRect{0, 0, 40, 30}, vsUp);
  // The brush is not restored after the call: it stays clear, and a later fill has to set its
  // style first.
  EXPECT_EQ(canvas.Brush()->Style(), platform::bsClear);
  TRect inked;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const TColor c = paper->Pixel(x, y);
      if (c == platform::clRed) {
        // Grows from an empty rectangle and relies on Union passing over an empty operand;
        // counting its corner at (0, 0) would pull Left and Top down to 0.
        inked = platform::Union(inked, TRect{x, y, x + 1, y + 1});
      } else {
        // The exact comparison leaves no room for blended edge pixels either: each pixel is font
        // colour or paper.
        EXPECT_EQ(c, platform::clWhite) << x << "," << y;
      }
    }
  }
  ASSERT_FALSE(inked.IsEmpty());
  const int left = (40 - text.cx) / 2;
  const int top = (30 - text.cy) / 2;
  // Bounds rather than equalities, because the ink of the letters may be narrower and lower than
  // the measured text cell.
  EXPECT_GE(inked.Left, left);
  EXPECT_LE(inked.Right, left + text.cx);
  EXPECT_GE(inked.Top, top);
  EXPECT_LE(inked.Bottom, top + text.cy);
}

}  // namespace
}  // namespace skin
