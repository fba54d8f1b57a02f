#include "platform/components/Font.h"

namespace platform {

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
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  bold_ = other.bold_;
  italic_ = other.italic_;
  charset_ = other.charset_;
  Changed();
}

}  // namespace platform
