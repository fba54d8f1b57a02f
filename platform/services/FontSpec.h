#pragma once

#include <string>

namespace platform {

// What a canvas asks of a font: its face name, its height (negative: the character height in
// pixels; positive: the cell height, leading included) and its style.
struct FontSpec {
  std::string Name;
  int Height = -11;
  bool Bold = false;
  bool Italic = false;

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

}  // namespace platform
