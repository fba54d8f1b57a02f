#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/EventLoop.h"

namespace platform {

// Waveform audio devices: a playback and a capture device that exchange caller-owned buffers
// with the sound hardware and report each finished buffer as a posted notification.
//
// Contract, for every device and wave system:
// - Threads: every call is made on the GUI thread. The notifications are Post()ed to the
//   target given at open, so they reach the caller through its event loop, one at a time and
//   never inside one of these calls. A backend may move bytes on a thread of its own, but
//   touches nothing there except its queue of buffers and the buffers themselves.
// - Order: buffers come back in the order they were written (playback) or added (capture),
//   one done/data notification each; the notification's LParam is the header's address.
//   A playback buffer comes back once its sound has been played out, not when the device
//   has merely taken it in.
//   Open posts an open notification, Close a close notification; Reset gives every queued
//   buffer back at once, in queue order.
// - Memory: headers and data buffers belong to the caller. A device reads or writes a buffer
//   only between Write/AddBuffer and the moment it marks the header WHDR_DONE; it keeps the
//   header's address while the header is queued (and uses the header's Next link for that).
// - Errors: every call returns 0 or one of the codes below and changes nothing when it
//   fails. A device that goes away (unplugged, its server gone or hung) gives every queued
//   buffer back at once with DeviceLost as the notification's WParam (0 otherwise): those
//   were not played, or not recorded. From then on its calls that need the device (queueing,
//   pause, restart, start, position) answer DeviceLost.
// - Waiting: no call waits for sound to drain or for the device to close; a device whose
//   server does not answer is taken for gone within a few seconds. Destroying a device closes it in
//   any state: nothing more is posted and no queued buffer is touched afterwards.
// - Lifetime: the notification loop outlives every device posting to it, and a wave system
//   outlives the devices it opened.

// Result of a device call: NoError or one of the failure codes.
using WaveResult = uint32_t;

namespace waveerr {
inline constexpr WaveResult NoError = 0;
inline constexpr WaveResult Unspecified = 1;    // a failure the device could not name
inline constexpr WaveResult BadDeviceId = 2;    // no device has the number asked for
inline constexpr WaveResult NoDriver = 3;       // no sound system could be started
inline constexpr WaveResult NoDevice = 4;       // no device is there, or it cannot be opened
inline constexpr WaveResult Allocated = 5;      // the device is busy with another program
inline constexpr WaveResult InvalidHandle = 6;  // the device is closed
inline constexpr WaveResult NoMemory = 7;
inline constexpr WaveResult InvalidParam = 8;   // a missing header or buffer
inline constexpr WaveResult BadFormat = 9;      // the device refuses the sound format
inline constexpr WaveResult StillPlaying = 10;  // buffers are still queued
inline constexpr WaveResult Unprepared = 11;    // the header was not prepared
inline constexpr WaveResult DeviceLost = 12;    // the device went away while open
}  // namespace waveerr

// The fixed text for a code, without any detail a backend may add.
std::string WaveResultText(WaveResult code);

// Device number that selects the system's default device.
inline constexpr int32_t WAVE_MAPPER = -1;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The sound format. For PCM: BlockAlign = Channels * BitsPerSample / 8 and
// AvgBytesPerSec = BlockAlign * SamplesPerSec.
struct WAVEFORMATEX {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;  // bytes of format data behind the record; 0 for PCM
};

// Header flags.
inline constexpr uint32_t WHDR_DONE = 0x01;       // the device has given the buffer back
inline constexpr uint32_t WHDR_PREPARED = 0x02;   // Prepare succeeded, Unprepare not yet
inline constexpr uint32_t WHDR_BEGINLOOP = 0x04;  // unused: no device loops
inline constexpr uint32_t WHDR_ENDLOOP = 0x08;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;  // queued on a device

// One buffer exchanged with a device.
struct WAVEHDR {
  uint8_t* Data;           // the buffer
  uint32_t BufferLength;   // playback: bytes to play; capture: room in the buffer
  uint32_t BytesRecorded;  // capture: bytes the device wrote
  uintptr_t User;          // free for the caller
  uint32_t Flags;          // WHDR_*
  uint32_t Loops;          // unused
  WAVEHDR* Next;           // the device's link while queued
  uintptr_t Reserved;      // the device's own
};

// Notifications (Message::Msg). Playback:
inline constexpr uint32_t MM_WOM_OPEN = 0x3BB;
inline constexpr uint32_t MM_WOM_CLOSE = 0x3BC;
inline constexpr uint32_t MM_WOM_DONE = 0x3BD;  // a written buffer was played
// Capture:
inline constexpr uint32_t MM_WIM_OPEN = 0x3BE;
inline constexpr uint32_t MM_WIM_CLOSE = 0x3BF;
inline constexpr uint32_t MM_WIM_DATA = 0x3C0;  // an added buffer was filled (or reset)

// Where a device posts its notifications.
struct WaveNotify {
  EventLoop* Loop = nullptr;
  TargetId Target = 0;
};

// A playback device.
class WaveOutDevice {
 public:
  virtual ~WaveOutDevice() = default;

  // Marks the header usable with this device (WHDR_PREPARED). StillPlaying while queued.
  virtual WaveResult Prepare(WAVEHDR* header) = 0;
  // Clears WHDR_PREPARED. StillPlaying while the header is queued.
  virtual WaveResult Unprepare(WAVEHDR* header) = 0;
  // Queues BufferLength bytes from Data (a trailing partial sample frame is not played);
  // MM_WOM_DONE follows once they have been played. Unprepared unless prepared.
  virtual WaveResult Write(WAVEHDR* header) = 0;
  // Halts the sound; the position stands still. Queued buffers wait.
  virtual WaveResult Pause() = 0;
  // Resumes after Pause.
  virtual WaveResult Restart() = 0;
  // Stops the sound and gives every queued buffer back (WHDR_DONE, one MM_WOM_DONE each).
  virtual WaveResult Reset() = 0;
  // Posts MM_WOM_CLOSE; StillPlaying (and stays open) while buffers are queued. Afterwards
  // every call but the destructor answers InvalidHandle.
  virtual WaveResult Close() = 0;
  // Sample frames played since the device was opened.
  virtual WaveResult GetPosition(uint64_t& samples) = 0;
};

// A capture device. It records only after Start, into the added buffers; sound that arrives
// while no buffer is queued is lost.
class WaveInDevice {
 public:
  virtual ~WaveInDevice() = default;

  virtual WaveResult Prepare(WAVEHDR* header) = 0;
  virtual WaveResult Unprepare(WAVEHDR* header) = 0;
  // Queues an empty buffer of BufferLength bytes; MM_WIM_DATA follows once it is full, with
  // BytesRecorded set. Unprepared unless prepared.
  virtual WaveResult AddBuffer(WAVEHDR* header) = 0;
  // Begins recording.
  virtual WaveResult Start() = 0;
  // Stops recording and gives every queued buffer back, partly filled ones with the bytes
  // recorded so far (one MM_WIM_DATA each).
  virtual WaveResult Reset() = 0;
  virtual WaveResult Close() = 0;
  // Sample frames recorded into buffers since the device was opened.
  virtual WaveResult GetPosition(uint64_t& samples) = 0;
};

// The devices of one sound system: a PulseAudio or PipeWire server (backend/pulse), SDL's own
// drivers (backend/sdl), Windows' waveform audio (backend/win32), or scripted devices for
// tests (backend/headless).
class WaveSystem {
 public:
  virtual ~WaveSystem() = default;

  // Opens playback device `deviceId` (WAVE_MAPPER: the default one) with `format`; on success
  // `device` holds it and MM_WOM_OPEN has been posted to `notify`. On failure `device` is
  // left empty.
  virtual WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                             const WAVEFORMATEX& format, WaveNotify notify) = 0;
  virtual WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                            const WAVEFORMATEX& format, WaveNotify notify) = 0;

  // The text for a code returned by a playback (capture) call, with the detail of the last
  // such failure where the system knows one.
  virtual std::string OutErrorText(WaveResult code) = 0;
  virtual std::string InErrorText(WaveResult code) = 0;
};

// The wave system of this process. Until one is installed, every open fails with NoDriver.
WaveSystem& Wave();
// Installs `system` (not owned; nullptr goes back to the failing default).
void SetWaveSystem(WaveSystem* system);

// True for a PCM format whose fields agree with each other (8 or 16 bits, 1 or 2 channels).
bool IsConsistentPcm(const WAVEFORMATEX& format);

}  // namespace platform
