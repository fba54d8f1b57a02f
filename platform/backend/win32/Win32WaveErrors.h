#pragma once

#include <string>

#include "platform/backend/win32/Win32Api.h"
#include "platform/services/WaveDevice.h"

namespace platform::win32 {

// The seam's code for a winmm result.
WaveResult FromMmResult(MMRESULT result);

// winmm's own words for a result of a playback (capture) call.
std::string MmResultText(bool capture, MMRESULT result);

}  // namespace platform::win32
