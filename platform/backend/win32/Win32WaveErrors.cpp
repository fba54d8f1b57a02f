/*
 * Translates winmm results in two forms: a code for callers to act on and a text for people to
 * read. The code merges several causes, so the text is what still tells them apart.
 */
#include "platform/backend/win32/Win32WaveErrors.h"

namespace platform::win32 {

WaveResult FromMmResult(MMRESULT result) {
  switch (result) {
    case MMSYSERR_NOERROR:
      return waveerr::NoError;
    case MMSYSERR_BADDEVICEID:
      return waveerr::BadDeviceId;
    // A disabled driver, a missing one and a failing driver callback all become NoDriver.
    case MMSYSERR_NOTENABLED:
    case MMSYSERR_NODRIVER:
    case MMSYSERR_NODRIVERCB:
      return waveerr::NoDriver;
    case MMSYSERR_ALLOCATED:
    case MMSYSERR_HANDLEBUSY:
      return waveerr::Allocated;
    case MMSYSERR_INVALHANDLE:
      return waveerr::InvalidHandle;
    case MMSYSERR_NOMEM:
      return waveerr::NoMemory;
    case MMSYSERR_INVALFLAG:
    case MMSYSERR_INVALPARAM:
      return waveerr::InvalidParam;
    case WAVERR_BADFORMAT:
      return waveerr::BadFormat;
    case WAVERR_STILLPLAYING:
      return waveerr::StillPlaying;
    case WAVERR_UNPREPARED:
      return waveerr::Unprepared;
    // Results not listed, such as WAVERR_SYNC, end here.
    default:
      return waveerr::Unspecified;
  }
}

std::string MmResultText(bool capture, MMRESULT result) {
  char text[MAXERRORLENGTH] = {};
  MMRESULT known = capture ? waveInGetErrorTextA(result, text, sizeof text)
                           : waveOutGetErrorTextA(result, text, sizeof text);
  // A failed lookup or an empty text falls back to the number, so the message is never blank: 999
  // would read "winmm error 999".
  if (known != MMSYSERR_NOERROR || text[0] == '\0') {
    return "winmm error " + std::to_string(result);
  }
  return text;
}

}  // namespace platform::win32
