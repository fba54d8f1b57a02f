#pragma once

#include <string>

#include "audio/AudioOut.h"
#include "platform/components/Colors.h"

// What the files of the main window share: the text of a failed playback and the trace's
// colours.
namespace app::form1 {

// The texts the user sees when a playback stream cannot run: the prefix, a carriage return,
// then the stream's own text.
inline std::string AudioOutFailure(const audio::TAudioOut& stream) {
  return "Audio Out failed because: \r" + stream.ErrorText();
}

// Trace columns: six rows from TraceY down; the colour band is rows 2 and 3.
inline constexpr platform::TColor kCaptureTraceColor = platform::RGB(0, 255, 0);
inline constexpr platform::TColor kPlaybackTraceColor = platform::PALETTERGB(239, 239, 0);
inline constexpr int kTraceRows = 6;

}  // namespace app::form1
