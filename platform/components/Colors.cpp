/*
 * Resolves colour values to plain RGB, looking system colour indexes up in a fixed table.
 */
#include "platform/components/Colors.h"

#include <cstdint>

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
  // Only a top byte of exactly 0xFF means an index: clBtnFace is 0xFF00000F, so index 15 and grey
  // 192.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) {
    return GetSysColor(color & 0xFF);
  }
  return color & 0x00FFFFFF;
}

}  // namespace platform
