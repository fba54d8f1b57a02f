#include <gtest/gtest.h>

#include <ostream>

#include "skin/GlyphLayout.h"

namespace skin {
namespace {

struct LayoutCase {
  const char* Name;
  int BoxW, BoxH, GlyphW, GlyphH, TextW, TextH;
  TButtonLayout Layout;
  int Margin, Spacing;
  int GlyphX, GlyphY, CaptionX, CaptionY;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.Name;
}

// clang-format off
const LayoutCase kCases[] = {
  // A button exactly one image wide: the glyph at the top-left corner.
  {"ImageSizedNoCaption",      105, 52, 105, 52,  0,  0, blGlyphLeft,   -1,  4,   0, 0,   105, 26},
  // Free length 10 without a caption: spacing is dropped, the margin takes half of it.
  {"LargerBoxNoCaption",       115, 60, 105, 52,  0,  0, blGlyphLeft,   -1,  4,   5, 0,   110, 30},
  // Both computed: the free length 10 in three equal parts, truncated.
  {"ThreeWaySplit",             30, 20,   8,  6, 12,  7, blGlyphLeft,   -1, -1,   3, 0,    14,  7},
  // Margin computed against a given spacing: (30 - 8 - 2 - 12 + 1) div 2.
  {"MarginOnly",                30, 20,   8,  6, 12,  7, blGlyphLeft,   -1,  2,   4, 0,    14,  7},
  // Spacing computed against a given margin: (30 - 1 - 8 - 12) div 2.
  {"SpacingOnly",               30, 20,   8,  6, 12,  7, blGlyphLeft,    1, -1,   1, 0,    13,  7},
  // A box narrower than the glyph: (10 - 14 + 1) div 2 truncates to -1, not -2.
  {"NegativeMarginTruncates",   10, 10,  14, 10,  0,  0, blGlyphLeft,   -1,  4,  -1, 0,    13,  5},
  {"NegativeThirdTruncates",    10, 10,   8, 10,  4,  2, blGlyphLeft,   -1, -1,   0, 0,     8,  4},
  {"GlyphRight",                40, 20,  10,  6, 12,  7, blGlyphRight,   2,  3,  28, 0,    13,  7},
  {"GlyphTop",                  20, 40,   6, 10, 12,  7, blGlyphTop,     2,  3,   0, 2,     4, 15},
  {"GlyphBottom",               20, 40,   6, 10, 11,  7, blGlyphBottom,  2,  3,   0, 28,    5, 18},
  // An empty strip drops the spacing as well.
  {"NoGlyph",                   30, 20,   0,  0, 12,  7, blGlyphLeft,   -1,  4,   9, 0,     9,  7},
};
// clang-format on

class GlyphLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GlyphLayoutTable, PlacesGlyphAndCaption) {
  const LayoutCase& c = GetParam();
  const GlyphPlacement p = PlaceGlyph(c.BoxW, c.BoxH, c.GlyphW, c.GlyphH, c.TextW, c.TextH,
                                      c.Layout, c.Margin, c.Spacing);
  EXPECT_EQ(p.GlyphX, c.GlyphX);
  EXPECT_EQ(p.GlyphY, c.GlyphY);
  EXPECT_EQ(p.CaptionX, c.CaptionX);
  EXPECT_EQ(p.CaptionY, c.CaptionY);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlyphLayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace skin
