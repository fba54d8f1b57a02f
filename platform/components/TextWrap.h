#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Width in pixels of one line of text (no line breaks in it).
using LineMeasure = std::function<int(std::string_view line)>;

// `text` in lines no wider than `width`: broken at its own line breaks (CR LF, LF or CR) and
// at spaces, the spaces at a break dropped; a word wider than a line is broken between two
// characters (never inside a UTF-8 sequence; after a path separator or hyphen where one is
// near the line's end), with at least one character on each line. At
// most `maxLines` lines (at least one): when the text needs more, the last one kept ends in
// an ellipsis.
std::vector<std::string> WrapText(std::string_view text, int width, size_t maxLines,
                                  const LineMeasure& measure);

}  // namespace platform
