#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/FontSpec.h"
#include "platform/services/Types.h"

namespace platform {

// One line of text as a font engine drew it into a pixel buffer, kept so that a display that
// shows the buffer n times larger can draw the line again at n times its size, sharp, instead
// of enlarging its pixels. The line still stands as drawn only while the buffer's pixels in
// Box are still Drawn; Under gives what lies beneath it.
struct TextRun {
  TRect Box;  // the pixels the line may have touched, inside the buffer
  int X = 0;  // where the line starts
  int Y = 0;
  TSize Extent;  // the line's width and height as measured when it was drawn
  FontSpec Font;
  std::string Text;
  uint32_t Bgr = 0;
  std::vector<uint32_t> Under;  // Box's pixels, row by row, before the line was drawn
  std::vector<uint32_t> Drawn;  // and after
};

}  // namespace platform
