/*
 * Turns button, glyph and caption sizes into offsets. The caption is first centred across the
 * layout, then a margin or spacing of -1 is resolved along it, and the switch measures from the
 * glyph's edge.
 */
#include "skin/GlyphLayout.h"

namespace skin {

GlyphPlacement PlaceGlyph(int boxW, int boxH, int glyphW, int glyphH, int textW, int textH,
                          TButtonLayout layout, int margin, int spacing) {
  GlyphPlacement p;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  // Across the layout the glyph stays against its edge; only the caption is centred.
  if (horizontal) {
    p.CaptionY = (boxH - textH + 1) / 2;
  } else {
    p.CaptionX = (boxW - textW + 1) / 2;
  }
  if (textW == 0 || glyphW == 0) {
    // Also replaces a spacing of -1, so a lone glyph or caption with automatic margin is centred.
    spacing = 0;
  }
  const int box = horizontal ? boxW : boxH;
  const int glyph = horizontal ? glyphW : glyphH;
  const int text = horizontal ? textW : textH;
  if (margin == -1 && spacing == -1) {
    // Box 100, glyph 16, text 40: 44 / 3 gives 14 for both, leaving 16 at the far end.
    margin = (box - glyph - text) / 3;
    spacing = margin;
  } else if (margin == -1) {
    margin = (box - glyph - spacing - text + 1) / 2;
  } else if (spacing == -1) {
    // Centres the caption in what the glyph leaves: with margin 4, 40 / 2 = 20.
    spacing = (box - margin - glyph - text) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      p.GlyphX = margin;
      p.CaptionX = p.GlyphX + glyphW + spacing;
      break;
    case blGlyphRight:
      p.GlyphX = boxW - margin - glyphW;
      p.CaptionX = p.GlyphX - spacing - textW;
      break;
    case blGlyphTop:
      p.GlyphY = margin;
      p.CaptionY = p.GlyphY + glyphH + spacing;
      break;
    case blGlyphBottom:
      p.GlyphY = boxH - margin - glyphH;
      p.CaptionY = p.GlyphY - spacing - textH;
      break;
  }
  return p;
}

}  // namespace skin
