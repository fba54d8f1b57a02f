// The yardstick for the Windows program's sound figures: a bare winmm program that records (or
// plays) 10 s of 16-bit mono sound at 22050 Hz through the default device, with four 8192-byte
// buffers handed back to a window (CALLBACK_WINDOW), while a 10 ms tick runs as in the bare
// window (the system's timer at 1 ms). It shows one small window for the length of the sound
// and then ends by itself.
//   orlenvo_bench_bare_wave.exe record|play
#include <cstring>
#include <cwchar>

#include "bench/win32/BareWindow.h"

namespace {

constexpr int kBuffers = 4;
constexpr DWORD kBufferBytes = 8192;
constexpr DWORD kRate = 22050;
constexpr DWORD kSoundBytes = 10 * kRate * 2;  // 10 s

bool recording = true;
HWAVEIN waveIn = nullptr;
HWAVEOUT waveOut = nullptr;
WAVEHDR headers[kBuffers];
char buffers[kBuffers][kBufferBytes];
DWORD bytesQueued = 0;  // handed to the device so far
DWORD bytesDone = 0;    // given back by it
int buffersOut = 0;     // with the device now

// Hands one buffer to the device while the 10 s are not all queued; false when they are.
bool Queue(WAVEHDR& header) {
  if (bytesQueued >= kSoundBytes) {
    return false;
  }
  const DWORD bytes =
      kSoundBytes - bytesQueued < kBufferBytes ? kSoundBytes - bytesQueued : kBufferBytes;
  header.dwBufferLength = bytes;
  header.dwFlags &= platform::win32::sys::WHDR_PREPARED;
  const MMRESULT result = recording ? waveInAddBuffer(waveIn, &header, sizeof header)
                                    : waveOutWrite(waveOut, &header, sizeof header);
  if (result != MMSYSERR_NOERROR) {
    return false;
  }
  bytesQueued += bytes;
  ++buffersOut;
  return true;
}

void BufferDone(WAVEHDR* header) {
  --buffersOut;
  bytesDone += recording ? header->dwBytesRecorded : header->dwBufferLength;
  if (!Queue(*header) && buffersOut == 0) {
    PostQuitMessage(0);
  }
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case platform::win32::sys::MM_WIM_DATA:
    case platform::win32::sys::MM_WOM_DONE:
      BufferDone(reinterpret_cast<WAVEHDR*>(lParam));
      return 0;
    default:
      return bare::WindowProcedure(hwnd, msg, wParam, lParam);
  }
}

bool Open(HWND window) {
  WAVEFORMATEX format{};
  format.wFormatTag = platform::win32::sys::WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kRate * 2;
  const auto callback = reinterpret_cast<DWORD_PTR>(window);
  if (recording) {
    return waveInOpen(&waveIn, platform::win32::sys::WAVE_MAPPER, &format, callback, 0,
                      CALLBACK_WINDOW) == MMSYSERR_NOERROR;
  }
  return waveOutOpen(&waveOut, platform::win32::sys::WAVE_MAPPER, &format, callback, 0,
                     CALLBACK_WINDOW) == MMSYSERR_NOERROR;
}

bool Start() {
  for (WAVEHDR& header : headers) {
    header = WAVEHDR{};
    header.lpData = buffers[&header - headers];
    header.dwBufferLength = kBufferBytes;
    const MMRESULT prepared = recording ? waveInPrepareHeader(waveIn, &header, sizeof header)
                                        : waveOutPrepareHeader(waveOut, &header, sizeof header);
    if (prepared != MMSYSERR_NOERROR || !Queue(header)) {
      return false;
    }
  }
  return !recording || waveInStart(waveIn) == MMSYSERR_NOERROR;
}

void Close() {
  if (recording && waveIn != nullptr) {
    waveInReset(waveIn);
    for (WAVEHDR& header : headers) {
      waveInUnprepareHeader(waveIn, &header, sizeof header);
    }
    waveInClose(waveIn);
  } else if (!recording && waveOut != nullptr) {
    waveOutReset(waveOut);
    for (WAVEHDR& header : headers) {
      waveOutUnprepareHeader(waveOut, &header, sizeof header);
    }
    waveOutClose(waveOut);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  if (std::wcscmp(commandLine, L"play") == 0) {
    recording = false;
  } else if (std::wcscmp(commandLine, L"record") != 0) {
    return 2;
  }
  // A soft 441 Hz tone to play; a recording overwrites it.
  for (DWORD i = 0; i < kBuffers * kBufferBytes / 2; ++i) {
    const short sample = (i / 25) % 2 == 0 ? 1000 : -1000;
    std::memcpy(&buffers[0][0] + 2 * i, &sample, 2);
  }
  HWND window = bare::ShowWindowOfClass(instance, L"BareWaveDevice", L"bare wave", &Procedure,
                                        bare::Shape::Rectangle);
  if (window == nullptr) {
    return 1;
  }
  if (!Open(window) || !Start()) {
    Close();
    return 1;
  }
  return bare::RunTicking([] {},  // the tick itself does nothing
                          [] {
                            Close();
                            // Every byte of the 10 s went through the device: 0; else 3.
                            return bytesDone == kSoundBytes ? 0 : 3;
                          });
}
