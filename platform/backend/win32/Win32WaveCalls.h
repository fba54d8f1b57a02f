#pragma once

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

// winmm's calls for one direction, on the device's handle kept as an HWAVE. The two directions
// differ only in these: one table each, filled from winmm's waveOut and waveIn calls.
struct WaveCalls {
  MMRESULT (*open)(HWAVE& handle, UINT deviceId, const ::WAVEFORMATEX& format, HANDLE event);
  MMRESULT (*prepare)(HWAVE handle, ::WAVEHDR& header);
  MMRESULT (*unprepare)(HWAVE handle, ::WAVEHDR& header);
  MMRESULT (*queue)(HWAVE handle, ::WAVEHDR& header);
  // Playback: restart; capture: start.
  MMRESULT (*run)(HWAVE handle);
  // Playback only: recording has no stop of its own, a reset stops it.
  MMRESULT (*pause)(HWAVE handle);
  MMRESULT (*reset)(HWAVE handle);
  MMRESULT (*close)(HWAVE handle);
  MMRESULT (*position)(HWAVE handle, MMTIME& time);
};

namespace wave_calls {

template <class Handle, auto Open>
MMRESULT OpenOn(HWAVE& handle, UINT deviceId, const ::WAVEFORMATEX& format, HANDLE event) {
  Handle typed = nullptr;
  MMRESULT r =
      Open(&typed, deviceId, &format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
  handle = reinterpret_cast<HWAVE>(typed);
  return r;
}

template <class Handle, auto Call>
MMRESULT WithHeader(HWAVE handle, ::WAVEHDR& header) {
  return Call(reinterpret_cast<Handle>(handle), &header, sizeof header);
}

template <class Handle, auto Call>
MMRESULT Plain(HWAVE handle) {
  return Call(reinterpret_cast<Handle>(handle));
}

template <class Handle, auto Call>
MMRESULT WithTime(HWAVE handle, MMTIME& time) {
  return Call(reinterpret_cast<Handle>(handle), &time, sizeof time);
}

}  // namespace wave_calls

inline constexpr WaveCalls PlaybackCalls{
    wave_calls::OpenOn<HWAVEOUT, waveOutOpen>,
    wave_calls::WithHeader<HWAVEOUT, waveOutPrepareHeader>,
    wave_calls::WithHeader<HWAVEOUT, waveOutUnprepareHeader>,
    wave_calls::WithHeader<HWAVEOUT, waveOutWrite>,
    wave_calls::Plain<HWAVEOUT, waveOutRestart>,
    wave_calls::Plain<HWAVEOUT, waveOutPause>,
    wave_calls::Plain<HWAVEOUT, waveOutReset>,
    wave_calls::Plain<HWAVEOUT, waveOutClose>,
    wave_calls::WithTime<HWAVEOUT, waveOutGetPosition>,
};

inline constexpr WaveCalls CaptureCalls{
    wave_calls::OpenOn<HWAVEIN, waveInOpen>,
    wave_calls::WithHeader<HWAVEIN, waveInPrepareHeader>,
    wave_calls::WithHeader<HWAVEIN, waveInUnprepareHeader>,
    wave_calls::WithHeader<HWAVEIN, waveInAddBuffer>,
    wave_calls::Plain<HWAVEIN, waveInStart>,
    nullptr,
    wave_calls::Plain<HWAVEIN, waveInReset>,
    wave_calls::Plain<HWAVEIN, waveInClose>,
    wave_calls::WithTime<HWAVEIN, waveInGetPosition>,
};

}  // namespace platform::win32
