/*
 * Resolves colours to plain values and keeps the state of fonts, brushes and a graphic's
 * transparency. Setters compare first and call OnChange only if the stored state changes. The
 * handler runs inside the setter, after the new value is in place, so it can read it from the
 * sender.
 */
#include "platform/components/Graphics.h"

namespace platform {

TColor GetSysColor(int index) {
  // The classic three-dimensional scheme.
  switch (index) {
    case COLOR_WINDOW:
      return clWhite;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return clBlack;
    case COLOR_BTNFACE:
      return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
      return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT:
      return clWhite;
    default:
      return clBlack;
  }
}

TColor ColorToRGB(TColor color) {
  // TColor is signed, hence the cast before testing the top byte: clWindow, 0xFF000005, goes to
  // index 5 and comes back white.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) {
    return GetSysColor(color & 0xFF);
  }
  // clNone and clDefault get no special case: they come out as white and black, so callers must
  // test for them first.
  return color & 0x00FFFFFF;
}

TFont::TFont() = default;

void TFont::Changed() {
  if (OnChange) {
    OnChange(this);
  }
}

void TFont::SetName(const std::string& name) {
  if (name != name_) {
    name_ = name;
    Changed();
  }
}

void TFont::SetHeight(int height) {
  if (height != height_) {
    height_ = height;
    Changed();
  }
}

int TFont::Size() const {
  // Integer division drops the fraction: the default height -11 gives 792 / 96 = 8 points.
  return -height_ * 72 / 96;
}

void TFont::SetSize(int points) {
  SetHeight(-points * 96 / 72);
}

void TFont::SetColor(TColor color) {
  if (color != color_) {
    color_ = color;
    Changed();
  }
}

void TFont::SetBold(bool bold) {
  if (bold != bold_) {
    bold_ = bold;
    Changed();
  }
}

void TFont::SetCharset(uint8_t charset) {
  if (charset != charset_) {
    charset_ = charset;
    Changed();
  }
}

bool TFont::SameAs(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && color_ == other.color_ &&
         bold_ == other.bold_ && italic_ == other.italic_ && charset_ == other.charset_;
}

void TFont::Assign(const TFont& other) {
  if (SameAs(other)) {
    return;
  }
  // Copied field by field so that OnChange stays this font's own and fires once for the whole set.
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  bold_ = other.bold_;
  italic_ = other.italic_;
  charset_ = other.charset_;
  Changed();
}

void TBrush::SetColor(TColor color) {
  // A clear brush given the colour it already holds must still turn solid.
  if (color != color_ || style_ == bsClear) {
    color_ = color;
    style_ = bsSolid;  // a colour makes the brush solid again
    if (OnChange) {
      OnChange(this);
    }
  }
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style != style_) {
    style_ = style;
    if (OnChange) {
      OnChange(this);
    }
  }
}

void TBrush::Assign(const TBrush& other) {
  // Unlike TFont::Assign, this notifies even when nothing differs.
  color_ = other.color_;
  style_ = other.style_;
  if (OnChange) {
    OnChange(this);
  }
}

void TGraphic::SetTransparent(bool transparent) {
  if (transparent != transparent_) {
    transparent_ = transparent;
    Changed();
  }
}

}  // namespace platform
