#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/services/WaveDevice.h"

namespace platform::headless {

// The calls a scripted device can be asked to fail.
enum class WaveCall {
  Open,
  Prepare,
  Unprepare,
  Write,
  AddBuffer,
  Pause,
  Restart,
  Start,
  Reset,
  Close,
  GetPosition
};

const char* WaveCallName(WaveCall call);

// What one opening of a scripted device did and holds. It outlives the device, so a test can
// read what was played after the stream has closed it. The test drives it: nothing moves by
// itself, and notifications are posted to the loop, to be delivered when the test dispatches.
class ScriptedWaveSession {
 public:
  ScriptedWaveSession(bool capture, int32_t deviceId, const WAVEFORMATEX& format, WaveNotify notify)
      : capture_(capture), deviceId_(deviceId), format_(format), notify_(notify) {}

  bool IsCapture() const { return capture_; }
  int32_t DeviceId() const { return deviceId_; }
  const WAVEFORMATEX& Format() const { return format_; }
  bool IsOpen() const { return open_; }
  bool IsPaused() const { return paused_; }
  bool IsStarted() const { return started_; }
  uint64_t Position() const { return position_; }
  const std::deque<WAVEHDR*>& Queue() const { return queue_; }
  // Playback: the bytes of every buffer played, in order.
  const std::vector<uint8_t>& Played() const { return played_; }

  // Playback: plays the oldest queued buffer (its bytes go to Played, the position moves on by
  // its sample frames) and gives it back. False when nothing is queued or the device is
  // paused or closed.
  bool CompleteNext();
  // Capture: records `bytes` (as many as fit) into the oldest queued buffer and gives it back.
  // False when nothing is queued or the device is not started or closed.
  bool FillNext(std::span<const uint8_t> bytes);
  // Gives every queued buffer back as Reset does.
  void ReturnAll();
  // Goes away as a real device does: every queued buffer comes back, and from then on the
  // calls that need the device (queueing, pause, restart, start, position) answer DeviceLost.
  void Lose();
  bool IsLost() const { return lost_; }
  void SetPosition(uint64_t samples) { position_ = samples; }

 private:
  friend class ScriptedDevice;
  friend class ScriptedWaveSystem;

  uint32_t DoneMessage() const { return capture_ ? MM_WIM_DATA : MM_WOM_DONE; }
  void Notify(uint32_t msg, WAVEHDR* header, WaveResult why = waveerr::NoError);
  void GiveBack(WAVEHDR* header);

  bool capture_;
  int32_t deviceId_;
  WAVEFORMATEX format_;
  WaveNotify notify_;
  bool open_ = true;
  bool paused_ = false;
  bool started_ = false;
  bool lost_ = false;
  uint64_t position_ = 0;
  std::deque<WAVEHDR*> queue_;
  std::vector<uint8_t> played_;
};

// A wave system for tests: devices that do only what the test tells them, any call of which
// can be made to fail with a chosen code.
class ScriptedWaveSystem final : public WaveSystem {
 public:
  struct CallRecord {
    bool Capture;
    WaveCall Call;
    const WAVEHDR* Header;  // for header calls, else nullptr
    WaveResult Result;
  };

  // The next `skip` matching calls succeed, then `times` fail with `code` (-1: every one).
  void Fail(bool capture, WaveCall call, WaveResult code, int skip = 0, int times = 1);
  void FailOut(WaveCall call, WaveResult code, int skip = 0, int times = 1) {
    Fail(false, call, code, skip, times);
  }
  void FailIn(WaveCall call, WaveResult code, int skip = 0, int times = 1) {
    Fail(true, call, code, skip, times);
  }
  void ClearFailures() { rules_.clear(); }

  // Added to every error text, as a backend's own detail would be.
  std::string Detail;
  // Devices 0 .. DeviceCount-1 (and WAVE_MAPPER) open; other numbers are BadDeviceId.
  int32_t DeviceCount = 1;

  // Every opening so far, in order; empty until a device was opened.
  const std::vector<std::shared_ptr<ScriptedWaveSession>>& Sessions() const { return sessions_; }
  // The last playback (capture) opening, or nullptr.
  ScriptedWaveSession* LastOut() const { return Last(false); }
  ScriptedWaveSession* LastIn() const { return Last(true); }

  // The notification target of the last open attempt, also a failed one.
  WaveNotify LastNotify() const { return lastNotify_; }

  // Every call made, in order.
  const std::vector<CallRecord>& Calls() const { return calls_; }
  // The calls as "out.write" / "in.start" ..., for comparing orders; `from` skips the first.
  std::vector<std::string> CallNames(size_t from = 0) const;
  void ClearCalls() { calls_.clear(); }

  WaveResult OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                     const WAVEFORMATEX& format, WaveNotify notify) override;
  WaveResult OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                    const WAVEFORMATEX& format, WaveNotify notify) override;
  std::string OutErrorText(WaveResult code) override { return Text(code); }
  std::string InErrorText(WaveResult code) override { return Text(code); }

  // For the devices: logs the call and returns the scripted failure, or NoError.
  WaveResult Script(bool capture, WaveCall call, const WAVEHDR* header);
  // For the devices: replaces the result of the call logged last.
  WaveResult Record(WaveResult result) {
    calls_.back().Result = result;
    return result;
  }

 private:
  struct Rule {
    bool Capture;
    WaveCall Call;
    WaveResult Code;
    int Skip;
    int Times;
  };

  // Opening in either direction.
  template <class Interface>
  WaveResult Open(std::unique_ptr<Interface>& device, int32_t deviceId, const WAVEFORMATEX& format,
                  WaveNotify notify);
  ScriptedWaveSession* Last(bool capture) const;
  std::string Text(WaveResult code) const;

  WaveNotify lastNotify_;
  std::vector<Rule> rules_;
  std::vector<CallRecord> calls_;
  std::vector<std::shared_ptr<ScriptedWaveSession>> sessions_;
};

}  // namespace platform::headless
