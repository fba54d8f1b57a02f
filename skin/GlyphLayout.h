#pragma once

#include <cstdint>

namespace skin {

// Where a button's glyph sits relative to its caption. Left and right are the horizontal
// layouts, top and bottom the vertical ones.
enum TButtonLayout : uint8_t {
  blGlyphLeft = 0,
  blGlyphRight = 1,
  blGlyphTop = 2,
  blGlyphBottom = 3,
};

// Offsets of the glyph's top-left corner and of the caption's rectangle inside a box.
struct GlyphPlacement {
  int GlyphX = 0;
  int GlyphY = 0;
  int CaptionX = 0;
  int CaptionY = 0;
};

// Places a glyph of glyphW x glyphH and a caption of textW x textH in a box of boxW x boxH.
// A margin or spacing of -1 is computed from the free length; all divisions truncate toward
// zero, so a box smaller than the glyph gives negative offsets.
GlyphPlacement PlaceGlyph(int boxW, int boxH, int glyphW, int glyphH, int textW, int textH,
                          TButtonLayout layout, int margin, int spacing);

}  // namespace skin
